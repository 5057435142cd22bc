// The list model behind the model's list views: the same cases run against
// the in-memory rows the legacy model's tests use (TLegacyListRows) and
// against TRowListModel, so the view behaves as those tests expect; then
// the other list-view interfaces and the selection of the view that shows
// the model.
#include "legacy/LegacyTestSupport.h"

#include "views/tables/ColumnFitter.h"
#include "views/tables/RowListModel.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QListView>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QStyle>

namespace {

using namespace tarvix::test;

// Caption and sub-items joined by '|' (as TLegacyListRows::RowText).
QString RowText(const ILegacyListView& view, int row)
{
    QStringList parts{view.Caption(row)};
    for (int i = 0; i < view.SubItemCount(row); ++i)
        parts.append(view.SubItem(row, i));
    return parts.join(QLatin1Char('|'));
}

template <class TView> class LegacyListViewTest : public TLegacyUnitsTest
{
protected:
    TMaps& Maps() { return MapsOfUnit(Source); }
    TMap* Map(TMappingKind kind, const QString& sourceIO, const QString& destination, const QString& destinationIO,
              const QStringList& repeaters = {})
    {
        return Maps().AddMappingFromValues(kind, sourceIO, repeaters, {}, destination, destinationIO, false, false);
    }
    TMap* NewMapping() { return Maps().AddNewMapping(Maps().Count(), Source->GetUnitID()); }
};

using TViews = ::testing::Types<TLegacyListRows, TRowListModel>;
TYPED_TEST_SUITE(LegacyListViewTest, TViews);

TYPED_TEST(LegacyListViewTest, RowsKeepCaptionImageSubItemsAndData)
{
    TypeParam view(9);
    EXPECT_EQ(view.ColumnCount(), 9);
    EXPECT_EQ(TypeParam().ColumnCount(), 8);
    EXPECT_EQ(view.AddRow(this->Source, QStringLiteral("first"), 2), 0);
    EXPECT_EQ(view.AddRow(nullptr, QStringLiteral("second"), -1), 1);
    view.AddSubItem(0, QStringLiteral("a"));
    view.AddSubItem(0, QStringLiteral("b"));
    EXPECT_EQ(view.Count(), 2);
    EXPECT_EQ(view.RowData(0), this->Source);
    EXPECT_EQ(view.RowData(1), nullptr);
    EXPECT_EQ(view.SubItemCount(0), 2);
    EXPECT_EQ(view.SubItem(0, 1), "b");
    EXPECT_EQ(view.SubItem(0, 5), ""); // an index the row does not have
    EXPECT_EQ(view.SubItem(1, 0), "");
    view.SetCaption(1, QStringLiteral("Second"));
    view.SetImageIndex(1, 4);
    EXPECT_EQ(RowText(view, 1), "Second");
    EXPECT_EQ(view.ImageIndex(1), 4);
    view.ClearSubItems(0);
    EXPECT_EQ(view.SubItemCount(0), 0);
    view.SetColumnCaption(8, QStringLiteral("Last"));
    view.SetColumnCaption(9, QStringLiteral("Beyond"));
    EXPECT_EQ(view.ColumnCaption(8), "Last");
    EXPECT_EQ(view.ColumnCount(), 9);
    view.Clear();
    EXPECT_EQ(view.Count(), 0);
}

TYPED_TEST(LegacyListViewTest, ListViewsFilterAndSort)
{
    this->Map(TMappingKind::IO, QStringLiteral("DIN"), this->Target->GetUnitID(), QStringLiteral("DOT2")); // hidden
    this->Map(TMappingKind::IO, QStringLiteral("DIN2"), this->Relay->GetUnitID(), QStringLiteral("#2"));
    this->Map(TMappingKind::IO, QStringLiteral("DIN1"), this->Target->GetUnitID(), QStringLiteral("DOT3"));
    this->Map(TMappingKind::IO, QStringLiteral("DIN3"), this->Target->GetUnitID(), QStringLiteral("DOT1"));
    TypeParam view(9);
    this->Maps().FillListView(view);
    EXPECT_EQ(view.Count(), 3);
    this->Maps().SortListViewColumn(2, view);
    QStringList order;
    for (int row = 0; row < view.Count(); ++row)
        order.append(view.SubItem(row, 1) + QLatin1Char('>') + view.SubItem(row, 3));
    EXPECT_EQ(order, QStringList({"DIN3>Pump 1", "DIN1>Pump 3", "DIN2>#1"}));
    this->Maps().SortListViewColumn(99, view);
    EXPECT_EQ(view.SubItem(0, 1), "DIN2"); // list order again
    EXPECT_EQ(TMappings::FindListItem(view, this->Maps().Item(1)), 0);
}

TYPED_TEST(LegacyListViewTest, ListRowsOfEveryKind)
{
    TMap* io = this->NewMapping();
    io->AssignValues(TMappingKind::IO, {}, QStringLiteral("SETPOINT2"),
                     {this->Relay->GetUnitID(), QStringLiteral("#12")}, {}, this->Target->GetUnitID(),
                     QStringLiteral("DOT2"), true, false);
    TMap* all = this->NewMapping();
    all->AssignValues(TMappingKind::CommsFail, {}, QStringLiteral("None"), {}, {}, QStringLiteral("0"),
                      QStringLiteral("DOT1"), false, false);
    for (int twin = 0; twin < 2; ++twin)
        this->NewMapping()->AssignValues(TMappingKind::CommsFail, {}, QStringLiteral("None"), {}, {},
                                         this->Target->GetUnitID(), QStringLiteral("DOT1"), false, false);
    this->NewMapping()->AssignValues(TMappingKind::Startup, {}, QStringLiteral("None"), {}, {}, QStringLiteral("#30"),
                                     QStringLiteral("None"), false, false);

    TypeParam view(9);
    this->Maps().FillListView(view);
    QStringList rows;
    for (int row = 0; row < view.Count(); ++row)
        rows.append(RowText(view, row) + QLatin1Char('@') + QString::number(view.ImageIndex(row)));
    EXPECT_EQ(rows,
              QStringList({"|Y|LOWVOLTS|ALL#6|Pump 2|PLAIN#9|#12| | | @2", "|N|Comms Fail|All Units|DOT1| | | | | @0",
                           "|N|Comms Fail|ALL#6|Pump 1| | | | | @0", "|N|Start up|#30|None| | | | | @1"}));
    EXPECT_EQ(view.RowData(0), io);

    // A changed mapping updates its own row in place.
    io->SetDestinationIO(QStringLiteral("DOT3"));
    io->UpdateListRow(view);
    EXPECT_EQ(view.SubItem(0, 3), "Pump 3");
    EXPECT_EQ(view.Count(), 4);
}

TYPED_TEST(LegacyListViewTest, ANewMappingGetsItsRow)
{
    TypeParam view(9);
    EXPECT_EQ(this->Maps().AddNewMappingToView(view, this->Source->GetUnitID()), 0);
    EXPECT_EQ(view.SubItem(0, 1), "None");
    EXPECT_EQ(this->Maps().Count(), 1);
}

TEST(RowListModelTest, TheModelShowsItsRowsAndTellsItsViews)
{
    TRowListView host(nullptr, 3);
    TRowListModel& model = *host.Model();
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.SetColumnCaption(1, QStringLiteral("Value"));
    model.AddRow(nullptr, QStringLiteral("first"), 3);
    model.AddSubItem(0, QStringLiteral("one"));
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.index(0, 0).data(), "first");
    EXPECT_EQ(model.index(0, 1).data(), "one");
    EXPECT_EQ(model.index(0, 2).data(), "");
    EXPECT_FALSE(model.index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_FALSE(model.index(0, 1).data(Qt::DecorationRole).isValid());
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole), "Value");

    // A unit detail row and a configuration entry row.
    IUnitDetailListView& details = model;
    details.AddRow(QStringLiteral("Address"), 1, {QStringLiteral("5"), QStringLiteral("1..255")}, nullptr);
    EXPECT_EQ(model.index(1, 2).data(), "1..255");
    IUserConfigListView& entries = model;
    TListItem* entry = entries.AddRow(static_cast<TUserConfigEntry*>(nullptr));
    entries.SetRowTexts(entry, {QStringLiteral("E1"), QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(model.RowOf(entry), 2);
    EXPECT_EQ(model.index(2, 2).data(), "b");
    EXPECT_EQ(entries.RowEntry(entry), nullptr);
    // A handle the model does not hold is left alone.
    TListItem stranger;
    entries.SetRowTexts(&stranger, {QStringLiteral("x")});
    entries.DeleteRow(&stranger);
    EXPECT_EQ(model.Count(), 3);
    entries.DeleteRow(entry);
    EXPECT_EQ(model.Count(), 2);
}

TEST(RowListModelTest, SelectionIsThatOfTheViewShowingTheModel)
{
    TRowListView host;
    TRowListModel& model = *host.Model();
    for (const char* caption : {"a", "b", "c", "d"})
        model.AddRow(nullptr, QString::fromLatin1(caption), -1);
    IUnitIOListView& io = model;
    EXPECT_TRUE(io.SelectedRows().isEmpty());
    EXPECT_EQ(model.FirstSelectedRow(), nullptr);
    io.SelectAndShow(2);
    EXPECT_EQ(io.SelectedRows(), QList<int>({2}));
    EXPECT_EQ(model.FirstSelectedRow(), model.Item(2));

    io.SetMultiSelect(true);
    EXPECT_EQ(host.selectionMode(), QAbstractItemView::ExtendedSelection);
    host.selectionModel()->select(model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(io.SelectedRows(), QList<int>({0, 2}));
    // Selecting alone clears the others.
    io.SelectAndShow(3);
    EXPECT_EQ(io.SelectedRows(), QList<int>({3}));
    io.SelectAndShow(7);
    EXPECT_EQ(io.SelectedRows(), QList<int>({3}));
    io.SetMultiSelect(false);
    EXPECT_EQ(host.selectionMode(), QAbstractItemView::SingleSelection);

    // Without a view nothing is selected.
    TRowListModel alone;
    alone.AddRow(nullptr, QStringLiteral("x"), -1);
    alone.SelectAndShow(0);
    EXPECT_TRUE(alone.SelectedRows().isEmpty());
}

// The columns follow the texts: each refill fits them once the window loop
// runs, never below the width the owner gave a column (by resizing it or as
// its given width), and a hidden column stays hidden.
TEST(RowListModelTest, TheViewsColumnsFitEachFillingNeverBelowTheWidthGiven)
{
    TRowListView host(nullptr, 4);
    TRowListModel& model = *host.Model();
    for (int column = 0; column < 4; ++column)
        model.SetColumnCaption(column, QStringLiteral("C%1").arg(column));
    host.SetGivenColumnWidth(0, 85);
    host.header()->resizeSection(1, 120);
    host.setColumnHidden(3, true);
    host.resize(400, 200);
    host.show();
    const auto fill = [&model](const QString& second, const QString& third) {
        model.Clear();
        for (int row = 0; row < 3; ++row) {
            const int added = model.AddRow(nullptr, QStringLiteral("r%1").arg(row), -1);
            model.AddSubItem(added, second);
            model.AddSubItem(added, third);
            model.AddSubItem(added, third);
        }
    };
    const auto width = [&host](int column) { return host.header()->sectionSize(column); };
    const auto needs = [&host](const QString& text) {
        return host.fontMetrics().horizontalAdvance(text) +
               2 * (host.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &host) + 1);
    };
    const QString longText = QStringLiteral("a text far wider than any column was given at the start");
    fill(QStringLiteral("x"), longText);
    ASSERT_TRUE(host.ColumnFitter()->FitPending());
    QCoreApplication::processEvents();
    EXPECT_EQ(width(0), 85);
    EXPECT_EQ(width(1), 120);
    EXPECT_GE(width(2), needs(longText));
    EXPECT_TRUE(host.isColumnHidden(3));

    // Filled again: the long text moved to the column given 120, the other
    // narrows again to fit what it holds now.
    fill(longText, QStringLiteral("y"));
    QCoreApplication::processEvents();
    EXPECT_GE(width(1), needs(longText));
    EXPECT_LT(width(2), needs(longText));
    EXPECT_TRUE(host.isColumnHidden(3));

    // A text changed in place widens its column too.
    fill(QStringLiteral("x"), QStringLiteral("y"));
    QCoreApplication::processEvents();
    EXPECT_EQ(width(1), 120);
    model.SetCaption(1, longText);
    QCoreApplication::processEvents();
    EXPECT_GE(width(0), needs(longText));
}

// The lines of a list whose lines share one height (a log, a terminal)
// shown whole: as wide as the widest line measured, at least as wide as the
// list; a longer line added or changed widens them, lines dropped from the
// top leave them as they are, and only a refill lets them narrow.
TEST(RowListModelTest, TheLinesOfALogListAreAsWideAsItsWidestLine)
{
    QStringListModel model;
    QListView list;
    list.setUniformItemSizes(true);
    list.setModel(&model);
    new TColumnFitter(&list);
    list.resize(300, 200);
    list.show();
    const auto settle = [] { QCoreApplication::processEvents(); };
    const auto needs = [&list](const QString& text) { return list.fontMetrics().horizontalAdvance(text); };
    const auto shownWidth = [&](int row) { return list.visualRect(model.index(row)).width(); };
    const auto append = [&](const QString& line) {
        const int row = model.rowCount();
        model.insertRows(row, 1);
        model.setData(model.index(row), line);
        settle();
    };
    append(QStringLiteral("short"));
    EXPECT_EQ(shownWidth(0), list.viewport()->width());
    const QString longLine =
        QStringLiteral("Rx: 00 05 83 02 81 00 84 00 %1 04 00 01 00 02").arg(QStringLiteral("00 ").repeated(20));
    for (const QString& line : {QStringLiteral("short again"), longLine, QStringLiteral("short")})
        append(line);
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_GE(shownWidth(row), needs(model.index(row).data().toString())) << row;
    EXPECT_GT(list.horizontalScrollBar()->maximum(), 0);
    const int wide = shownWidth(0);

    // A line changed to a longer one.
    const QString longer = longLine + QStringLiteral(" 03 00 04 00 05 00 06");
    model.setData(model.index(3), longer);
    settle();
    EXPECT_GE(shownWidth(0), needs(longer));
    const int wider = shownWidth(0);
    EXPECT_GT(wider, wide);
    // The oldest lines dropped, as a full log drops them: nothing narrows.
    model.removeRows(0, 3);
    settle();
    EXPECT_EQ(shownWidth(0), wider);
    // Filled anew with short lines: as wide as the list again.
    model.setStringList({QStringLiteral("a"), QStringLiteral("b")});
    settle();
    EXPECT_EQ(shownWidth(1), list.viewport()->width());
    EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0);
}

} // namespace
