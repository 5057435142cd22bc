/*
 * Checks the pointer lists through small named rows whose destructors can write their name to a
 * log, so that ownership shows as the order of names in that log. Tests fill a list, act on it,
 * then compare the names it holds and, where ownership matters, the log. Owning lists hold
 * std::unique_ptr entries, while reference lists hold plain pointers to rows that live on the
 * stack or in a vector. A log must be declared before the rows and lists that write to it, because
 * their destructors still append to it at the end of the scope.
 */
#include "foundation/objects/ListBase.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Entries that note their destruction.
struct TRow
{
    // The log is borrowed, and without one the row dies silently, which suits tests that look only
    // at order.
    TRow(QString name, QStringList* freed = nullptr) : Name(std::move(name)), Freed(freed) {}
    // Virtual because a THeading is held and deleted through a std::unique_ptr<TRow>.
    virtual ~TRow()
    {
        if (Freed)
            Freed->append(Name);
    }
    QString Name;
    QStringList* Freed;
};
// Adds nothing but a type of its own, so that removal by class has something to tell apart.
struct THeading : TRow
{
    using TRow::TRow;
};

using TOwningList = TListBase<std::unique_ptr<TRow>>;

// A null entry becomes "nil" instead of being dereferenced, which lets a test count the empty
// slots in a range.
QStringList Names(const QList<TRow*>& rows)
{
    QStringList names;
    for (const TRow* row : rows)
        names << (row ? row->Name : QStringLiteral("nil"));
    return names;
}

// Goes through GetRange because that yields plain pointers for owning and reference lists alike. A
// QList argument picks the overload above, since a non-template wins over an equally good
// template.
template <class List> QStringList Names(const List& list)
{
    return Names(list.GetRange(0, list.Count()));
}

// Negative when a sorts before b. Both rows are dereferenced, so lists sorted with it must hold no
// null; the column is ignored.
int CompareNames(TRow* a, TRow* b, int)
{
    return a->Name.compare(b->Name);
}

TEST(ListBase, InsertOutsideTheListAppends)
{
    TOwningList list;
    list.Add(std::make_unique<TRow>("a"));
    list.Add(std::make_unique<TRow>("b"));
    // The result is the index really used: with a and b present, asking for -1 lands at 2.
    EXPECT_EQ(list.Insert(-1, std::make_unique<TRow>("c")), 2);
    EXPECT_EQ(list.Insert(list.Count(), std::make_unique<TRow>("d")), 3);
    EXPECT_EQ(list.Insert(99, std::make_unique<TRow>("e")), 4);
    EXPECT_EQ(list.Insert(1, std::make_unique<TRow>("x")), 1);
    EXPECT_EQ(Names(list), (QStringList{"a", "x", "b", "c", "d", "e"}));
    EXPECT_EQ(list.MaxCount(), 0);
}

TEST(ListBase, IndexErrorsOutsideTheList)
{
    TOwningList list;
    list.Add(std::make_unique<TRow>("a"));
    EXPECT_EQ(list.Items(0)->Name, QStringLiteral("a"));
    // Caught by hand rather than with EXPECT_THROW because the message, which carries the bad
    // index, is checked too.
    try {
        list.Items(1);
        FAIL() << "no exception";
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (1)"));
    }
    EXPECT_THROW(list.Items(-1), EListError);
    EXPECT_THROW(list.Extract(1), EListError);
    EXPECT_THROW(list.SetItem(1, nullptr), EListError);
    // The refused calls above must leave the list as it was.
    EXPECT_EQ(list.Count(), 1);
}

TEST(ListBase, DeletingFreesOwnedEntriesAndExtractHandsThemBack)
{
    QStringList freed;
    {
        TOwningList list;
        for (const char* name : {"a", "b", "c", "d"})
            list.Add(std::make_unique<TRow>(name, &freed));
        list.DeleteAndFree(1);
        list.DeleteAndFree(-1); // outside: nothing
        // Removing b left a, c and d, so 3 is now one past the end and this call frees nothing
        // either.
        list.DeleteAndFree(3);
        EXPECT_EQ(freed, QStringList{"b"});

        // Extract passes ownership out, so the log does not grow; c and d remain.
        std::unique_ptr<TRow> kept = list.Extract(0);
        EXPECT_EQ(kept->Name, QStringLiteral("a"));
        EXPECT_EQ(freed, QStringList{"b"});
        // The replaced entry comes back instead of being freed: c moves to old and a returns to
        // slot 0. At the closing brace old dies before the list, which puts c ahead of a and d in
        // the log.
        std::unique_ptr<TRow> old = list.SetItem(0, std::move(kept));
        EXPECT_EQ(old->Name, QStringLiteral("c"));
        EXPECT_EQ(Names(list), (QStringList{"a", "d"}));
    }
    // The rest go with the list; the extracted ones with their new owners.
    EXPECT_EQ(freed, (QStringList{"b", "c", "a", "d"}));
}

TEST(ListBase, FreeAllOfClassFreesOnlyThatClass)
{
    QStringList freed;
    TOwningList list;
    list.Add(std::make_unique<THeading>("h1", &freed));
    list.Add(std::make_unique<TRow>("r1", &freed));
    list.Add(nullptr);
    list.Add(std::make_unique<THeading>("h2", &freed));
    list.Add(std::make_unique<TRow>("r2", &freed));

    // Headings are freed, the other rows pass to the caller in their old order, and the list ends
    // up empty. Of the five entries the null one turns up in neither group.
    std::vector<std::unique_ptr<TRow>> others = list.FreeAllOfClass<THeading>();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(freed, (QStringList{"h1", "h2"}));
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(others[0]->Name, QStringLiteral("r1"));
    EXPECT_EQ(others[1]->Name, QStringLiteral("r2"));

    list.Add(std::make_unique<TRow>("r3", &freed));
    EXPECT_EQ(list.DeleteAndFreeIfClass<THeading>(5), nullptr); // outside: nothing
    EXPECT_EQ(list.Count(), 1);
    list.FreeAll();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(freed.last(), QStringLiteral("r3"));
}

TEST(ListBase, GetRangeStopsAtTheEnd)
{
    TOwningList list;
    for (const char* name : {"a", "b", "c", "d"})
        list.Add(std::make_unique<TRow>(name));
    // Five entries from index 2 would reach index 6, so the range is cut to the two that exist. A
    // start equal to the count gives an empty range, not an error.
    EXPECT_EQ(Names(list.GetRange(2, 5)), (QStringList{"c", "d"}));
    EXPECT_EQ(Names(list.GetRange(1, 2)), (QStringList{"b", "c"}));
    EXPECT_TRUE(list.GetRange(4, 3).isEmpty());
    EXPECT_TRUE(list.GetRange(0, 0).isEmpty());
}

TEST(ListBase, SortKeepsTheHeadingAndReachesTheLastEntry)
{
    struct Case
    {
        QStringList rows;
        int first;
        bool ascending;
        QStringList sorted;
    };
    // With first at 1 the heading stays on top although its name would sort after "c". A negative
    // first sorts from the beginning, and a first past the end leaves the rows alone.
    const Case cases[] = {
        {{"heading", "c", "a", "b"}, 1, true, {"heading", "a", "b", "c"}},
        {{"c", "b", "d", "a"}, 0, true, {"a", "b", "c", "d"}}, // the last entry takes part
        {{"c", "b", "d", "a"}, -5, false, {"d", "c", "b", "a"}},
        {{"only"}, 0, true, {"only"}},
        {{"b", "a"}, 2, true, {"b", "a"}},
        {{}, 0, true, {}},
    };
    for (const Case& c : cases) {
        TOwningList list;
        for (const QString& name : c.rows)
            list.Add(std::make_unique<TRow>(name));
        list.Sort(c.first, CompareNames, c.ascending);
        EXPECT_EQ(Names(list), c.sorted) << c.rows.join(',').toStdString();
    }
}

TEST(ListBase, SortRangeIsStableAndPassesTheColumn)
{
    // Rows "key:tag"; compare by key only, in the given column.
    TOwningList list;
    for (const char* name : {"2:a", "1:b", "2:c", "0:d", "1:e", "9:f"})
        list.Add(std::make_unique<TRow>(name));
    // Starts at a value that is never passed as a column, so a comparator that was not called
    // would be noticed.
    int seenColumn = -1;
    auto byKey = [&seenColumn](TRow* a, TRow* b, int column) {
        seenColumn = column;
        return a->Name.left(1).compare(b->Name.left(1));
    };
    // Keys 2, 1, 2, 0, 1 become 0, 1, 1, 2, 2. Rows with equal keys keep their earlier order, so
    // 1:b stays before 1:e and 2:a before 2:c.
    list.SortRange(0, 5, byKey, true, 3); // the last row stays out
    EXPECT_EQ(seenColumn, 3);
    EXPECT_EQ(Names(list), (QStringList{"0:d", "1:b", "1:e", "2:a", "2:c", "9:f"}));
}

TEST(ListBase, ReferenceListsNeverFree)
{
    QStringList freed;
    TRow a("a", &freed), b("b", &freed);
    {
        TListBase<TRow*> list;
        list.Add(&a);
        list.Add(&b);
        // This kind of list accepts the same pointer twice. After Delete(0) it holds b and a,
        // which is why Extract(0) gives b.
        list.Add(&a);
        EXPECT_EQ(list.IndexOf(&b), 1);
        list.Delete(0);
        EXPECT_EQ(list.Extract(0), &b);
        list.Clear();
    }
    // Has to be checked here, while a and b are still alive, since they write to the log
    // themselves when the function ends.
    EXPECT_TRUE(freed.isEmpty());
}

// Entries given room of their own lie there until they outgrow it; then they
// move to the heap whole, and the room is never freed by the list.
TEST(ListBase, EntriesGivenRoomOutgrowItWhole)
{
    TRow a("a"), b("b"), c("c");
    TRow* room[2] = {nullptr, nullptr};
    TListBase<TRow*, TEntryRoomAllocator<TRow*>> list;
    list.UseRoom(room, 2);
    list.Add(&a);
    list.Add(&b);
    // Equal addresses show that the entries lie in the caller's array itself; two of them fill it.
    EXPECT_EQ(list.Entries().data(), room);
    EXPECT_EQ(room[1], &b);
    list.Insert(0, &c);
    EXPECT_NE(list.Entries().data(), room);
    EXPECT_EQ(Names(list), QStringList({"c", "a", "b"}));
    // Room given after the first entry is not taken.
    list.UseRoom(room, 2);
    EXPECT_NE(list.Entries().data(), room);
    EXPECT_EQ(list.Count(), 3);

    // A list with no room is an ordinary vector, copies included.
    TListBase<TRow*, TEntryRoomAllocator<TRow*>> plain;
    plain.Add(&a);
    const std::vector<TRow*, TEntryRoomAllocator<TRow*>> copy = list.Entries();
    EXPECT_EQ(copy.size(), 3u);
    EXPECT_NE(copy.data(), list.Entries().data());
}

TEST(ObjectBaseList, NeverHoldsAnEntryTwice)
{
    TRow rows[5] = {TRow("0"), TRow("1"), TRow("2"), TRow("3"), TRow("4")};
    TObjectBaseList<TRow*> list;
    for (TRow& row : rows)
        list.Add(&row);
    // Returns the index the entry already has, 3, not the requested 0, and does not move it.
    EXPECT_EQ(list.Insert(0, &rows[3]), 3);
    EXPECT_EQ(list.Add(&rows[3]), 3);
    EXPECT_EQ(Names(list), (QStringList{"0", "1", "2", "3", "4"}));

    // Owned entries: handing the list an object it owns already changes
    // nothing and frees nothing.
    QStringList freed;
    {
        TObjectBaseList<std::unique_ptr<TRow>> owning;
        owning.Add(std::make_unique<TRow>("x", &freed));
        owning.Add(std::make_unique<TRow>("y", &freed));
        // For a moment the temporary and the list both own "y". The list has to let go of the
        // duplicate without deleting it, or the row would be freed twice.
        EXPECT_EQ(owning.Insert(0, std::unique_ptr<TRow>(owning.Items(1))), 1);
        EXPECT_EQ(owning.Count(), 2);
        EXPECT_TRUE(freed.isEmpty());
    }
    EXPECT_EQ(freed, (QStringList{"x", "y"}));
}

TEST(ErrorListObject, FreesItsExceptionsLastFirst)
{
    std::vector<QString> order;
    struct ETracked : Exception
    {
        ETracked(const QString& message, std::vector<QString>* order) : Exception(message), Order(order) {}
        // The base part still exists while this body runs, so the message can be read.
        ~ETracked() override { Order->push_back(Message()); }
        std::vector<QString>* Order;
    };
    {
        TErrorListObject errors;
        errors.Add(std::make_unique<ETracked>("first", &order));
        errors.Add(std::make_unique<ETracked>("second", &order));
        EXPECT_EQ(errors.Items(1)->Message(), QStringLiteral("second"));
        EXPECT_THROW(errors.Items(2), EListError);
        // Frees from the end, so "second" is logged before "first". The list stays usable, and its
        // destructor frees what is added afterwards.
        errors.Clear();
        EXPECT_EQ(errors.Count(), 0);
        EXPECT_EQ(order, (std::vector<QString>{"second", "first"}));
        errors.Add(std::make_unique<ETracked>("third", &order));
    }
    EXPECT_EQ(order.back(), QStringLiteral("third"));
}

TEST(ObjectList, MostRecentFirstWithALimit)
{
    TRow a("a"), b("b"), c("c");
    TObjectList<TRow> list;
    EXPECT_EQ(list.Limit(), 10);
    EXPECT_EQ(list.Last(), nullptr);
    list.Add(&a);
    list.Add(&b);
    list.Add(&a);
    list.Add(&c);
    // From a, b, a, c both occurrences of a are taken out and one is put in front, giving a, b, c.
    list.MoveToFront(&a); // listed twice: one occurrence left, in front
    EXPECT_EQ(Names(list.ToArray()), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(list.Last(), &c);
    list.RemoveAll(&b);
    EXPECT_EQ(Names(list.ToArray()), (QStringList{"a", "c"}));
    EXPECT_THROW(list.Items(2), EListError);
}

TEST(ObjectList, GetRangeGivesExactlyTheSlotsAskedFor)
{
    TRow rows[4] = {TRow("0"), TRow("1"), TRow("2"), TRow("3")};
    TObjectList<TRow> list;
    for (TRow& row : rows)
        list.Add(&row);
    // Unlike TListBase, this list pads: five slots from index 2 give two rows and three nulls. A
    // start past the end still yields the full number of nulls, while a zero or negative count
    // yields none.
    EXPECT_EQ(Names(list.GetRange(2, 5)), (QStringList{"2", "3", "nil", "nil", "nil"}));
    EXPECT_TRUE(list.GetRange(1, 0).isEmpty());
    EXPECT_TRUE(list.GetRange(1, -2).isEmpty());
    EXPECT_EQ(Names(list.GetRange(6, 2)), (QStringList{"nil", "nil"}));
}

TEST(ObjectList, OverLimitOnlyAboveAPositiveLimit)
{
    std::vector<TRow> rows;
    // The list keeps pointers into this vector, so it must not reallocate while it grows; room for
    // all 11 rows is taken first.
    rows.reserve(11);
    TObjectList<TRow> list;
    for (int i = 0; i < 11; ++i) {
        rows.emplace_back(QString::number(i));
        list.Add(&rows.back());
        // The default limit is 10, so ten rows are still within it and only the eleventh goes
        // over.
        EXPECT_EQ(list.IsOverLimit(), i == 10) << i;
    }
    // Trimming as the navigator does.
    list.SetLimit(3);
    // Each row is listed once here, so each pass drops exactly one from the end until three are
    // left.
    while (list.IsOverLimit())
        list.RemoveAll(list.Last());
    EXPECT_EQ(Names(list.ToArray()), (QStringList{"0", "1", "2"}));
    // Zero means no limit: 14 entries are held below and the list is still not over.
    list.SetLimit(0);
    for (TRow& row : rows)
        list.Add(&row);
    EXPECT_FALSE(list.IsOverLimit());
}

} // namespace
