// List rows: the field shown in a column, field widths, comparison,
// construction and forwarding of notifications.
#include "PumpTableSupport.h"

#include "views/tables/ListViewItemObject.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace tarvix::test;

// A row with the given layouts and current layout.
class TLayoutRow : public TListViewItem
{
public:
    using TListViewItem::TListViewItem;
    // Replaces the layouts the row was built with. An empty inner list adds no field, so that
    // layout exists only as a gap before the next one.
    void Define(const TIntegerArrayArray& layouts, int current)
    {
        ClearLayouts();
        for (int layout = 0; layout < layouts.size(); ++layout)
            for (int field : layouts.at(layout))
                AddColumnField(layout, field);
        // The index is not limited to the layouts defined: the tests pass 3 with a single layout
        // to reach the last fallback.
        SetCurrentLayout(current);
    }
};

TEST(ListViewItemTest, FieldAtFallsBackFromLayoutToCurrentLayoutToColumn)
{
    struct TCase
    {
        const char* Name;
        TIntegerArrayArray Layouts;
        int Current;
        int Layout;
        QList<int> Expected; // columns 0..4
    };
    // Only a layout index outside the range falls back; a column past the end of a valid layout
    // gives -1. In the third case layout 5 does not exist, so current layout 1 answers with field
    // 4 and then -1 four times. In the last, neither -1 nor 3 is a layout, so the column number
    // itself is the field.
    const TCase cases[] = {
        {"no layouts: the column is the field", {}, 0, 0, {0, 1, 2, 3, 4}},
        {"three fields in five columns", {{7, 8, 9}}, 0, 0, {7, 8, 9, -1, -1}},
        {"a layout outside: the current one", {{7, 8, 9}, {4}}, 1, 5, {4, -1, -1, -1, -1}},
        {"the current layout outside too: the column", {{7, 8, 9}}, 3, -1, {0, 1, 2, 3, 4}},
    };
    for (const TCase& each : cases) {
        auto row = TListViewItem::CreateUnindexed<TLayoutRow>(nullptr, nullptr);
        row->Define(each.Layouts, each.Current);
        QList<int> fields;
        for (int column = 0; column < 5; ++column)
            fields.append(row->FieldAt(each.Layout, column));
        EXPECT_EQ(fields, each.Expected) << each.Name;
    }
    // The layouts' sizes, 0 outside them; the current layout copied.
    auto row = TListViewItem::CreateUnindexed<TLayoutRow>(nullptr, nullptr);
    row->Define({{7, 8, 9}, {}, {4}}, 2);
    EXPECT_EQ(row->ColumnCountOfRow(0), 3);
    EXPECT_EQ(row->ColumnCountOfRow(3), 0);
    EXPECT_EQ(row->ColumnCountOfRow(-1), 0);
    // Counts the current layout, number 2, which holds the single field 4. The empty layout before
    // it has kept its place.
    EXPECT_EQ(row->ColumnCount(), 1);
    EXPECT_EQ(row->CurrentLayoutFields(), TIntegerArray({4}));
    // An index outside is accepted, and the row then reports no fields and no columns, although
    // FieldAt would still answer with the column number.
    row->SetCurrentLayout(9);
    EXPECT_TRUE(row->CurrentLayoutFields().isEmpty());
    EXPECT_EQ(row->ColumnCount(), 0);
    // A field -1 beyond a layout has no text.
    EXPECT_EQ(row->CellText(1, 4, 0), QString());
}

TEST(ListViewItemTest, FieldWidthsStaySortedAndAreUpdatedInPlace)
{
    auto row = TListViewItem::CreateUnindexed<TListViewItem>(nullptr, nullptr);
    // Set in the order 5, 2, 9 so that sorting by field ID has something to do.
    row->SetFieldColumnWidth(5, 50);
    row->SetFieldColumnWidth(2, 20);
    row->SetFieldColumnWidth(9, 90);
    // The second width for field 5 overwrites the first: three records remain, not four.
    row->SetFieldColumnWidth(5, 55);
    QList<QPair<int, int>> records;
    for (const TFieldPropertyRecord& record : row->GetFieldProperties())
        records.append({record.FieldID, record.ColumnWidth});
    EXPECT_EQ(records, (QList<QPair<int, int>>{{2, 20}, {5, 55}, {9, 90}}));
    EXPECT_EQ(row->GetFieldColumnWidth(5), 55);
    // -1 means that no width was set for the field.
    EXPECT_EQ(row->GetFieldColumnWidth(3), -1);
    row->ClearFieldProperties();
    EXPECT_EQ(row->GetFieldColumnWidth(2), -1);
}

TEST(ListViewItemTest, RowsCompareByTheFieldOfTheColumnAndNeverWithOtherObjects)
{
    // Declared before the rows, so the rows bound to them are destroyed first.
    TPumpItem first(nullptr, 3, QStringLiteral("b")), second(nullptr, 7, QStringLiteral("a"));
    auto a = TListViewItem::CreateWithIndex<TPumpRow>(nullptr, &first, 1);
    auto b = TListViewItem::CreateWithIndex<TPumpRow>(nullptr, &second, 2);
    // The last two arguments are layout and column; the field found there decides what is
    // compared. The data is chosen so that the two columns order the rows in opposite ways.
    EXPECT_LT(TListViewItem::CompareRows(a.get(), b.get(), 0, 0), 0); // numbers 3 < 7
    EXPECT_GT(TListViewItem::CompareRows(a.get(), b.get(), 0, 1), 0); // names b > a
    // A column beyond the layout compares as equal; so does a non-row.
    EXPECT_EQ(TListViewItem::CompareRows(a.get(), b.get(), 0, 4), 0);
    // The second argument is the pump itself, not a row showing it.
    EXPECT_EQ(TListViewItem::CompareRows(a.get(), &second, 0, 0), 0);
    EXPECT_EQ(TListViewItem::CompareRows(nullptr, b.get(), 0, 0), 0);
    // The base row answers equal for every field.
    auto plain = TListViewItem::CreateUnindexed<TListViewItem>(nullptr, nullptr);
    EXPECT_EQ(plain->CompareByField(a.get(), 1), 0);
}

// Records the order in which the construction steps reach the subclass.
class TTracedRow : public TListViewItem
{
public:
    TTracedRow(QObject* owner, TObjectBasic* object) : TListViewItem(owner, object) {}
    // Static because the deleter's detach has to be recorded after the test has let go of the row.
    // All rows of this class share it, so a test clears it first.
    static inline QStringList Trace;
    static inline bool FailDetach = false;
    void SetDefaultColours() override
    {
        TListViewItem::SetDefaultColours();
        Trace.append(QStringLiteral("colours"));
    }
    void SetListMode() override { Trace.append(QStringLiteral("mode")); }
    void ClearColumnMap() override
    {
        // The base clears the map first; field 4 is added afterwards, or it would be lost.
        TListViewItem::ClearColumnMap();
        AddColumnField(0, 4);
        Trace.append(QStringLiteral("layouts"));
    }
    void AttachToModel() override { Trace.append(QStringLiteral("attach")); }
    void DetachFromModel() override
    {
        // Recorded before the throw, so a failing detach is traced as well.
        Trace.append(QStringLiteral("detach"));
        if (FailDetach)
            throw std::runtime_error("detach failed");
    }
};

TEST(ListViewItemTest, ConstructorsRunTheStepsInOrderAndTheDeleterDetachesFirst)
{
    TTracedRow::Trace.clear();
    {
        // The inner scope ends the row's life, which puts "detach" into the trace before it is
        // compared.
        auto tagged = TListViewItem::CreateWithTag<TTracedRow>(nullptr, nullptr, 42);
        EXPECT_EQ(tagged->Tag, 42);
        // A row created with a tag has index 0, an unindexed one -1, and only CreateWithIndex
        // takes the index from the caller.
        EXPECT_EQ(tagged->GetListIndex(), 0);
        EXPECT_EQ(tagged->FieldAt(0, 0), 4);
    }
    EXPECT_EQ(TTracedRow::Trace, QStringList({"colours", "mode", "layouts", "attach", "detach"}));
    EXPECT_EQ(TListViewItem::CreateWithIndex<TTracedRow>(nullptr, nullptr, 6)->GetListIndex(), 6);
    EXPECT_EQ(TListViewItem::CreateUnindexed<TTracedRow>(nullptr, nullptr)->GetListIndex(), -1);
    // A row that fails to detach is freed all the same.
    TTracedRow::FailDetach = true;
    // reset() runs the deleter inside the macro, so an exception escaping from it would be caught
    // there and fail the test.
    EXPECT_NO_THROW(TListViewItem::CreateUnindexed<TTracedRow>(nullptr, nullptr).reset());
    // The flag is static and would make each later row of this class fail to detach.
    TTracedRow::FailDetach = false;
    // Heading mode is the base's; data rows clear it.
    EXPECT_TRUE(TListViewItem::CreateUnindexed<TPumpHeadingRow>(nullptr, nullptr)->GetHeadingMode());
    TPumpItem pump;
    EXPECT_FALSE(TListViewItem::CreateUnindexed<TPumpRow>(nullptr, &pump)->GetHeadingMode());
    EXPECT_FALSE(TListViewItem::CreateUnindexed<TGridViewItem>(nullptr, nullptr)->GetHeadingMode());
}

// An observer that counts its messages, or raises on them.
class TRecordingView : public IObjectObserver
{
public:
    // Only the code of a message is kept, in the order of arrival.
    QList<int> Codes;
    bool Fail = false;
    bool CanLeaveView() override { return true; }
    TNotifyFromHandler GetNotifyFromHandler() override { return nullptr; }
    void NotifyFrom(IObjectObserver*, TObjectMessage) override {}
    void Notify(TObjectMessage message) override
    {
        // Throws before the code is stored, so a failed message leaves no record.
        if (Fail)
            throw std::runtime_error("view failed");
        Codes.append(message.Code);
    }
    TNotifyHandler GetNotifyHandler() override
    {
        // Delivers to the observer passed in, not to the view that supplied the handler.
        return [](IObjectObserver* observer, TObjectMessage message) { observer->Notify(message); };
    }
    void AttachToModel() override {}
    void DetachFromModel() override {}
    void LoadView() override {}
    void RefreshView() override {}
};

TEST(ListViewItemTest, NotificationsGoUpToTheOwnerViewAndListenerAndTheirFailuresStayThere)
{
    auto row = TListViewItem::CreateUnindexed<TListViewItem>(nullptr, nullptr);
    TRecordingView owner, listener, other;
    row->SetOwnerView(&owner);
    row->SetChangeListener(&listener);
    // The two messages carry different codes, so one sent to the wrong receiver would show in the
    // lists.
    row->NotifyOwnerView(InitObjectMessage(1125, nullptr));
    row->NotifyChangeListener(InitObjectMessage(1527, nullptr));
    EXPECT_EQ(owner.Codes, QList<int>({1125}));
    EXPECT_EQ(listener.Codes, QList<int>({1527}));
    // Only the listener itself clears it.
    row->ClearChangeListener(&other);
    EXPECT_EQ(row->GetChangeListener(), &listener);
    row->ClearChangeListener(&listener);
    EXPECT_EQ(row->GetChangeListener(), nullptr);
    // With no listener set, sending has to be harmless.
    row->NotifyChangeListener(InitObjectMessage(1527, nullptr));
    // A view that raises does not disturb the sender.
    owner.Fail = true;
    // The exception raised in the view's Notify must end inside the row and not reach the code
    // that sent the message.
    EXPECT_NO_THROW(row->NotifyOwnerView(InitObjectMessage(1125, nullptr)));
    // The row's own handler delivers only to rows.
    EXPECT_NO_THROW(row->GetNotifyHandler()(&other, InitObjectMessage(1125, nullptr)));
    // The view is an observer but not a row, so the handler drops the message without raising.
    EXPECT_TRUE(other.Codes.isEmpty());
}

TEST(ListViewItemTest, ColumnCaptionsAndStyles)
{
    // Several fields share a caption, such as 3 and 15, so a caption does not identify its field.
    // A field without a caption, -1 included, gives an empty text.
    const QList<QPair<int, QString>> captions = {
        {2, "Name"},
        {3, "IP Address"},
        {15, "IP Address"},
        {4, "Subnet Mask"},
        {16, "Network Address"},
        {14, "Device Type"},
        {7, "Address"},
        {8, "RadioIP"},
        {11, "Eth0"},
        {18, ""},
        {20, "Name"},
        {21, "Address"},
        {22, "RBX Address"},
        {9, ""},
        {-1, ""},
    };
    for (const auto& [field, caption] : captions)
        EXPECT_EQ(ColumnCaptionOfField(field), caption) << field;

    const TDisplayProperties plain;
    // Without the error flag the style keeps no colour of its own; AlwaysErrorTextStyle takes no
    // flag and is red in any case.
    EXPECT_FALSE(ErrorTextStyle(plain, false).UseColour);
    EXPECT_EQ(ErrorTextStyle(plain, true).Colour, QColor(Qt::red));
    EXPECT_EQ(AlwaysErrorTextStyle(plain).Colour, QColor(Qt::red));
    EXPECT_EQ(HighlightTextStyle(plain, true).Colour, QColor(Qt::blue));
    EXPECT_TRUE(DerivedTextStyle(plain, true).UseColour);
    // The text rectangle is 5 pixels in from each edge: 40 by 20 becomes 30 by 10, starting at (5,
    // 5).
    EXPECT_EQ(TListViewItem::CreateUnindexed<TListViewItem>(nullptr, nullptr)->GetTextRect(QRect(0, 0, 40, 20)),
              QRect(5, 5, 30, 10));
}

TEST(ListViewItemTest, AGridItemShowsCaptionsAboveItsHeadingRowCountAndRowTextsBelow)
{
    class TMatrix : public TGridViewItem
    {
    public:
        using TGridViewItem::TGridViewItem;
        // The two overrides return different patterns, so the cell text tells which one was asked
        // and with what numbers.
        QString GetFieldText(int fieldId, int) const override { return QStringLiteral("F%1").arg(fieldId); }
        QString GetRowText(int row, int, int column) const override
        {
            return QStringLiteral("%1:%2").arg(row).arg(column);
        }
    };
    auto grid = TListViewItem::CreateUnindexed<TMatrix>(nullptr, nullptr);
    grid->HeadingRowCount = 1;
    // Row 0 lies within the one heading row, so the cell shows the text of field 2, the field in
    // column 2.
    EXPECT_EQ(grid->CellText(0, 2, 0), "F2");
    // Below the headings the rows are counted anew from 0: grid row 3 minus one heading row is row
    // 2.
    EXPECT_EQ(grid->CellText(3, 1, 0), "2:1");
}

} // namespace

namespace {

using namespace tarvix::test;

TEST(RowClassRegistrationTest, OneLineRegistersTheRowClassByNameAndInItsN8SlotUntilTheScopeEnds)
{
    // Remembered so that the end can check for the earlier entry and not merely for an empty slot.
    const TListViewItemClass* before = N8ViewClasses().MappingRow;
    {
        // Declared first in this block and so destroyed last: the row and the pump are gone before
        // the registration ends.
        TServiceScope services;
        RegisterRowClass<TPumpRow>(services, QStringLiteral("TListViewPump"), &TN8ViewClasses::MappingRow);
        const TListViewItemClass* rowClass = FindViewClass<TListViewItemClass>(QStringLiteral("TListViewPump"));
        ASSERT_NE(rowClass, nullptr);
        EXPECT_EQ(N8ViewClasses().MappingRow, rowClass);
        TPumpItem pump(nullptr, 4, QStringLiteral("p"));
        // The registered class takes the index before the object, unlike the CreateWithIndex
        // template, which takes the object first. TakeListViewItem wraps the plain pointer, so the
        // row is freed at the end of the block.
        TListViewItemPtr row = TakeListViewItem(rowClass->CreateWithIndex(nullptr, 3, &pump));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->GetListIndex(), 3);
        EXPECT_EQ(row->GetBoundObject(), &pump);
        EXPECT_EQ(row->CellText(1, 0, 0), "4");
    }
    // Leaving the block removes the name and puts the earlier class back into the slot, so
    // rowClass must not be used beyond it.
    EXPECT_EQ(FindViewClass<TListViewItemClass>(QStringLiteral("TListViewPump")), nullptr);
    EXPECT_EQ(N8ViewClasses().MappingRow, before);
}

} // namespace
