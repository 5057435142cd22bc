// The table model, the draw-grid frame and the table frames over a real
// model list: following the list's notifications row by row, the roles the
// rows answer, header sorting, and the table page's commands and keys.
#include "PumpTableSupport.h"

#include "common/ScriptedPrompt.h"
#include "views/tables/ColumnFitter.h"
#include "views/tables/FrameDrawGrid.h"
#include "views/tables/FrameViewTableManager.h"
#include "views/tables/ObjectTableModel.h"
#include "views/tables/ProgramImages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

namespace {

using namespace tarvix::test;

// The add dialog of the pump list: confirmed, it adds one pump.
class TAddPumpForm : public IViewForm
{
public:
    explicit TAddPumpForm(TPumpList* list) : FList(list) {}
    int ShowModal() override
    {
        FList->AddItem(std::make_unique<TPumpItem>(FList, 9, QStringLiteral("new")), QString(), nullptr, false);
        return 1;
    }

private:
    TPumpList* FList;
};

class TAddPumpFormClass : public TFormViewClass
{
public:
    std::unique_ptr<IViewForm> CreateForObject(QObject*, TObjectBasic*) const override { return nullptr; }
    std::unique_ptr<IViewForm> CreateForListItem(QObject*, TObjectBase*, TObjectListBase* list) const override
    {
        return std::make_unique<TAddPumpForm>(static_cast<TPumpList*>(list));
    }
};

// The names shown in the table, top to bottom.
QStringList NamesOf(const QAbstractItemModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(model.index(row, 1).data().toString());
    return names;
}

// A table page over a list of pumps, built from the list and attached.
class TableFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        List.SetItemEditFormClass(&FormClass);
        Window.resize(500, 400);
    }
    void Fill(const QList<QPair<int, QString>>& pumps)
    {
        for (const auto& [number, name] : pumps)
            List.Append(number, name);
    }
    TFrame_ViewTableManager& Show()
    {
        Frame = new TFrame_ViewTableManager(&Window, &List);
        Frame->PrepareShow();
        Frame->BuildTableFromList();
        Frame->AttachToModel();
        Window.show();
        QApplication::setActiveWindow(&Window);
        return *Frame;
    }
    TObjectTableModel& Model() const { return *Frame->Frame_Table->Model(); }
    QTableView& Grid() const { return *Frame->Frame_Table->DrawGrid; }
    void Select(int modelRow) { Grid().setCurrentIndex(Model().index(modelRow, 0)); }

    TAddPumpFormClass FormClass;
    TPumpList List;
    QWidget Window;
    TFrame_ViewTableManager* Frame = nullptr;
};

TEST_F(TableFrameTest, BuiltFromTheListTheTableShowsTheHeadingAndOneRowPerItem)
{
    Fill({{5, "a"}, {150, "b"}});
    List.Pump(1)->Stage = 3;
    Show();
    EXPECT_EQ(Frame->Frame_Table->RowCount(), 3);
    EXPECT_EQ(Model().columnCount(), 2);
    EXPECT_EQ(Model().headerData(0, Qt::Horizontal, Qt::DisplayRole), "Number");
    EXPECT_EQ(Model().headerData(1, Qt::Horizontal, Qt::DisplayRole), "Name");
    EXPECT_EQ(NamesOf(Model()), QStringList({"a", "b"}));
    EXPECT_EQ(Model().index(1, 0).data(), "150");
    EXPECT_EQ(Model().index(1, 1).data(Qt::ToolTipRole), "Pump b");
    EXPECT_FALSE(Model().index(1, 0).data(Qt::ToolTipRole).isValid());
    // An invalid number in red, a plain one in the table's colour.
    EXPECT_EQ(Model().index(1, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_FALSE(Model().index(0, 0).data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(Model().index(1, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_FALSE(Model().index(0, 1).data(Qt::DecorationRole).isValid());
    // An empty table shows its heading and no rows.
    TPumpList empty;
    TFrame_ViewTableManager emptyFrame(&Window, &empty);
    emptyFrame.BuildTableFromList();
    EXPECT_EQ(emptyFrame.Frame_Table->Model()->rowCount(), 0);
    EXPECT_EQ(emptyFrame.Frame_Table->Model()->headerData(1, Qt::Horizontal, Qt::DisplayRole), "Name");
    // The move commands never show.
    EXPECT_TRUE(Frame->BitBtn_MoveUp->isHidden());
    EXPECT_TRUE(Frame->BitBtn_MoveDown->isHidden());
    EXPECT_FALSE(Frame->pum_MoveUp->isVisible());
    EXPECT_FALSE(Frame->pum_MoveDown->isVisible());
    EXPECT_FALSE(Frame->BitBtn_Add->isHidden());
}

TEST_F(TableFrameTest, AddingThroughTheDialogAddsExactlyOneRowAtTheEndWithoutARebuild)
{
    Fill({{5, "a"}, {7, "b"}});
    Show();
    QSignalSpy inserted(&Model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&Model(), &QAbstractItemModel::modelReset);
    TListViewItem* first = Frame->Frame_Table->RowAt(1);
    Frame->BitBtn_Add->click();
    EXPECT_EQ(List.GetCount(), 3);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 2);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(NamesOf(Model()), QStringList({"a", "b", "new"}));
    EXPECT_EQ(Frame->Frame_Table->RowAt(1), first); // the other rows stay as they were
}

TEST_F(TableFrameTest, AFullListRefusesAddThroughTheErrorHandler)
{
    List.SetMaxCount(2);
    Fill({{5, "a"}, {7, "b"}});
    Show();
    TScriptedPrompt prompt;
    prompt.Answer(mrOk);
    Frame->pum_Add->trigger();
    EXPECT_EQ(prompt.Texts(), QStringList({"Maximum of (2) items reached."}));
    EXPECT_EQ(List.GetCount(), 2);
    EXPECT_EQ(Model().rowCount(), 2);
}

TEST_F(TableFrameTest, DeleteAsksFirstAndCancelKeepsItemAndRow)
{
    Fill({{5, "a"}, {7, "b"}, {9, "c"}});
    Show();
    Select(1);
    TScriptedPrompt prompt;
    prompt.Answer(mrCancel).Answer(mrOk);
    QTest::keyClick(&Grid(), Qt::Key_Delete);
    EXPECT_EQ(prompt.Texts(), QStringList({"Delete the selected item?"}));
    EXPECT_EQ(List.GetCount(), 3);
    EXPECT_EQ(NamesOf(Model()), QStringList({"a", "b", "c"}));
    // Confirmed: the list's 1528 removes the row of the freed item.
    Frame->BitBtn_Delete->click();
    EXPECT_EQ(List.GetCount(), 2);
    EXPECT_EQ(NamesOf(Model()), QStringList({"a", "c"}));
    EXPECT_TRUE(prompt.ScriptUsedUp());
}

TEST_F(TableFrameTest, EditAndDeleteDoNothingWithoutACurrentDataRow)
{
    Show();
    TScriptedPrompt prompt; // any question would fail the test
    Frame->BitBtn_Delete->click();
    Frame->BitBtn_Edit->click();
    QTest::keyClick(&Grid(), Qt::Key_F2);
    QTest::keyClick(&Grid(), Qt::Key_Delete);
    EXPECT_TRUE(prompt.Records().empty());
    EXPECT_EQ(Frame->Frame_Table->CurrentRow(), nullptr);
}

TEST_F(TableFrameTest, AChangeOfAnItemRepaintsItsRowOnlyAndOthersAreIgnored)
{
    Fill({{5, "a"}, {7, "b"}, {9, "c"}});
    Show();
    QSignalSpy changed(&Model(), &QAbstractItemModel::dataChanged);
    List.Pump(1)->Label = QStringLiteral("B");
    List.Pump(1)->Notify(List.Pump(1), omValueChanged, nullptr, true);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 1);
    EXPECT_EQ(Model().index(1, 1).data(), "B");

    // From an object that is no item of the list: nothing.
    changed.clear();
    TPumpItem outsider(nullptr, 1, QStringLiteral("x"));
    TObjectMessage message = InitObjectMessage(omValueChanged, &outsider);
    List.BroadcastMessage(message, nullptr);
    List.BroadcastMessage(InitObjectMessage(omRefresh, &List), nullptr);
    EXPECT_EQ(changed.count(), 0);

    // 1527 from the list repaints the item's row.
    List.NotifyItemChange(List.Pump(2), nullptr, 2, omItemChanged);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 2);
}

TEST_F(TableFrameTest, RowsGoByObjectAndDeleteRowsFromLeavesTheHeading)
{
    Fill({{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}});
    Show();
    TFrame_DrawGrid& grid = *Frame->Frame_Table;
    ASSERT_EQ(grid.RowCount(), 5);
    QSignalSpy removed(&Model(), &QAbstractItemModel::rowsRemoved);
    TPumpItem stranger;
    grid.DeleteRowOfObject(&stranger);
    grid.DeleteRow(9);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(grid.RowCount(), 5);

    grid.DeleteRowOfObject(List.Pump(1));
    EXPECT_EQ(NamesOf(Model()), QStringList({"a", "c", "d"}));
    grid.DeleteRowsFrom(1);
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(Model().rowCount(), 0);
    EXPECT_NE(grid.RowAt(0), nullptr);
    EXPECT_EQ(grid.RowAt(1), nullptr);
    EXPECT_EQ(Model().headerData(0, Qt::Horizontal, Qt::DisplayRole), "Number");
}

// A click on the heading of a column (or a drag of its right border).
void ClickHeading(QHeaderView& header, int section)
{
    const QPoint centre(header.sectionViewportPosition(section) + header.sectionSize(section) / 2, header.height() / 2);
    QTest::mouseClick(header.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

void DragBorder(QHeaderView& header, int section, int by)
{
    const QPoint border(header.sectionViewportPosition(section) + header.sectionSize(section) - 1, header.height() / 2);
    QWidget* target = header.viewport();
    QMouseEvent press(QEvent::MouseButtonPress, border, target->mapToGlobal(border), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    const QPoint to = border + QPoint(by, 0);
    QMouseEvent move(QEvent::MouseMove, to, target->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, target->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

TEST_F(TableFrameTest, AHeadingClickSortsStablyAndAlternatesAndABorderDragNeverSorts)
{
    // Equal numbers keep their order in both directions.
    Fill({{2, "p"}, {1, "q"}, {2, "r"}, {1, "s"}, {3, "t"}});
    Show();
    Frame->Frame_Table->SortOnHeaderClick = true;
    QHeaderView& header = *Grid().horizontalHeader();

    const int before = header.sectionSize(0);
    DragBorder(header, 0, 40);
    EXPECT_NE(header.sectionSize(0), before); // the drag resized the column
    EXPECT_EQ(Frame->Frame_Table->SortState(), 0);
    EXPECT_EQ(NamesOf(Model()), QStringList({"p", "q", "r", "s", "t"}));

    struct TStep
    {
        int Column;
        QStringList Names;
        int State;
    };
    const TStep steps[] = {
        {0, {"q", "s", "p", "r", "t"}, 1},  // ascending
        {0, {"t", "p", "r", "q", "s"}, -1}, // descending
        {0, {"q", "s", "p", "r", "t"}, 1},  // ascending again
        {1, {"p", "q", "r", "s", "t"}, 2},  // another column starts ascending
        {1, {"t", "s", "r", "q", "p"}, -2},
        {0, {"s", "q", "r", "p", "t"}, 1}, // equal numbers in the order they were shown
    };
    for (const TStep& step : steps) {
        ClickHeading(header, step.Column);
        EXPECT_EQ(NamesOf(Model()), step.Names) << step.Column << " " << step.State;
        EXPECT_EQ(Frame->Frame_Table->SortState(), step.State);
    }
    // Without SortOnHeaderClick a click does nothing.
    Frame->Frame_Table->SortOnHeaderClick = false;
    ClickHeading(header, 1);
    EXPECT_EQ(Frame->Frame_Table->SortState(), 1);
}

TEST_F(TableFrameTest, SpaceAndTheMenuKeyOpenTheMenuBesideTheSelectedRow)
{
    Fill({{5, "a"}, {7, "b"}});
    Show();
    Select(1);
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Menu}) {
        QTest::keyClick(&Grid(), key);
        ASSERT_TRUE(WaitUntil([this] { return Frame->PopupMenu_DrawGrid->isVisible(); })) << key;
        const QRect cell = Grid().visualRect(Model().index(1, 0));
        const QPoint expected =
            Grid().viewport()->mapToGlobal(QPoint(cell.left() + 10, (cell.top() + cell.bottom()) / 2));
        EXPECT_EQ(Frame->Frame_Table->SelectionPopupPosition(), expected);
        EXPECT_LE((Frame->PopupMenu_DrawGrid->pos() - expected).manhattanLength(), 2) << key;
        Frame->PopupMenu_DrawGrid->hide();
    }
}

TEST_F(TableFrameTest, ARightClickOpensTheMenuOnlyOnTheSelectedRow)
{
    Fill({{5, "a"}, {7, "b"}});
    Show();
    Select(0);
    const QPoint onSecond = Grid().visualRect(Model().index(1, 1)).center();
    QTest::mousePress(Grid().viewport(), Qt::RightButton, Qt::NoModifier, onSecond);
    QTest::mouseRelease(Grid().viewport(), Qt::RightButton, Qt::NoModifier, onSecond);
    EXPECT_FALSE(Frame->PopupMenu_DrawGrid->isVisible());
    // Now the second row is selected: the menu opens at the mouse.
    Select(1);
    QTest::mousePress(Grid().viewport(), Qt::RightButton, Qt::NoModifier, onSecond);
    ASSERT_TRUE(WaitUntil([this] { return Frame->PopupMenu_DrawGrid->isVisible(); }));
    EXPECT_LE((Frame->PopupMenu_DrawGrid->pos() - Grid().viewport()->mapToGlobal(onSecond)).manhattanLength(), 2);
    Frame->PopupMenu_DrawGrid->hide();
    QTest::mouseRelease(Grid().viewport(), Qt::RightButton, Qt::NoModifier, onSecond);
}

// A double click on the right border of a column's heading.
void DoubleClickBorder(QHeaderView& header, int section)
{
    const QPoint border(header.sectionViewportPosition(section) + header.sectionSize(section) - 1, header.height() / 2);
    QTest::mouseDClick(header.viewport(), Qt::LeftButton, Qt::NoModifier, border);
}

// The table's columns follow its texts: a row added with a longer name, a
// name typed into its cell, a row deleted; never below the width given to a
// column. A column the user dragged keeps the user's width whatever comes,
// until a double click on its border gives it back.
TEST_F(TableFrameTest, TheColumnsFitTheirTextsNeverBelowTheGivenWidthAndKeepTheWidthTheUserDragged)
{
    Fill({{5, "a"}});
    Show();
    Frame->Frame_Table->SetGivenColumnWidth(0, 90);
    QHeaderView& header = *Grid().horizontalHeader();
    const auto needs = [this](const QString& text) {
        return Grid().fontMetrics().horizontalAdvance(text) +
               2 * (Grid().style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &Grid()) + 1);
    };
    const auto settle = [] { QCoreApplication::processEvents(); };
    settle();
    EXPECT_EQ(header.sectionSize(0), 90);
    const int fitted = header.sectionSize(1);
    EXPECT_LT(fitted, needs(QStringLiteral("a name longer than the column was")));

    const QString added = QStringLiteral("a name longer than the column was");
    List.AddItem(std::make_unique<TPumpItem>(&List, 7, added), QString(), nullptr, false);
    settle();
    EXPECT_GE(header.sectionSize(1), needs(added));
    EXPECT_EQ(header.sectionSize(0), 90);

    // Typed into the first row's cell: the row tells no one, the closed
    // editor does.
    const QString typed = QStringLiteral("a name typed in place, longer than any before it");
    Grid().setFocus();
    Grid().setCurrentIndex(Model().index(0, 1));
    Grid().edit(Model().index(0, 1));
    auto* editor = Grid().viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    ASSERT_EQ(List.Pump(0)->Label, typed);
    EXPECT_GE(header.sectionSize(1), needs(typed));

    // Both long names deleted: the column narrows again, the given one not.
    List.DeleteObject(List.Pump(1), false, true, nullptr);
    List.DeleteObject(List.Pump(0), false, true, nullptr);
    List.AddItem(std::make_unique<TPumpItem>(&List, 8, QStringLiteral("b")), QString(), nullptr, false);
    settle();
    EXPECT_EQ(header.sectionSize(1), fitted);
    EXPECT_EQ(header.sectionSize(0), 90);

    // Dragged narrower than its heading: it stays so after a longer name.
    DragBorder(header, 1, -(header.sectionSize(1) / 2));
    const int dragged = header.sectionSize(1);
    EXPECT_LT(dragged, fitted);
    List.AddItem(std::make_unique<TPumpItem>(&List, 9, added), QString(), nullptr, false);
    settle();
    EXPECT_EQ(header.sectionSize(1), dragged);
    EXPECT_TRUE(Frame->Frame_Table->ColumnFitter()->HeldByUser(1));
    // A double click on its border: it fits its texts again, and goes on.
    DoubleClickBorder(header, 1);
    settle();
    EXPECT_FALSE(Frame->Frame_Table->ColumnFitter()->HeldByUser(1));
    EXPECT_GE(header.sectionSize(1), needs(added));
    List.DeleteObject(List.Pump(List.GetCount() - 1), false, true, nullptr);
    settle();
    EXPECT_EQ(header.sectionSize(1), fitted);
}

TEST(DrawGridTest, KeysClicksAndTheSelectionOfACellReachItsRow)
{
    TPumpList list;
    list.Append(5, QStringLiteral("a"));
    list.Append(7, QStringLiteral("b"));
    QWidget window;
    auto* grid = new TFrame_DrawGrid(&window);
    grid->resize(400, 300);
    grid->SetColumnCount(2);
    grid->AddRow(list.CreateListItem(nullptr, 0), 0);
    for (int i = 0; i < list.GetCount(); ++i)
        grid->AddRow(list.Pump(i)->CreateListDataItem(nullptr, i));
    window.resize(400, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    QTableView& view = *grid->DrawGrid;
    auto* first = static_cast<TPumpRow*>(grid->RowAt(1));
    auto* second = static_cast<TPumpRow*>(grid->RowAt(2));
    // Where the window gets the focus, the view makes the first cell current
    // by itself; only what follows is under test.
    QCoreApplication::processEvents();
    first->Inputs.clear();
    second->Inputs.clear();

    // Selecting a cell, then keys on it; F2 is no input but opens the editor.
    view.setCurrentIndex(grid->Model()->index(1, 1));
    QTest::keyClick(&view, Qt::Key_A);
    QTest::keyClick(&view, Qt::Key_F2);
    EXPECT_EQ(second->Inputs,
              (QList<QList<int>>{{ciClick, 0, pfName}, {ciKeyDown, Qt::Key_A, pfName}, {ciKeyUp, Qt::Key_A, pfName}}));
    QWidget* editor = view.viewport()->findChild<TEditTemp*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(grid->CurrentRow(), second);

    // A click selects (always input); the release is input only with
    // ClickEvents.
    const QPoint onFirst = view.visualRect(grid->Model()->index(0, 0)).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, onFirst);
    EXPECT_EQ(first->Inputs, (QList<QList<int>>{{ciClick, 0, pfNumber}}));
    EXPECT_TRUE(grid->MouseDownOnDataCell());
    grid->ClickEvents = true;
    const QPoint onSecond = view.visualRect(grid->Model()->index(1, 0)).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, onSecond, 0);
    EXPECT_EQ(second->Inputs.mid(3), (QList<QList<int>>{{ciClick, 0, pfNumber}, {ciClick, 0, pfNumber}}));
    EXPECT_EQ(first->Inputs.size(), 1);
}

TEST(TableModelTest, AModelThatObservesItsListFollowsAddsAndDeletesWithoutAFrame)
{
    TPumpList list;
    list.Append(1, QStringLiteral("a"));
    TObjectTableModel model;
    model.SetColumnCount(2);
    model.AddRow(TakeListViewItem(list.CreateListItem(nullptr, 0)), 0);
    model.AddRow(TakeListViewItem(list.Pump(0)->CreateListDataItem(nullptr, 0)));
    model.SetList(&list, true);
    EXPECT_TRUE(list.HasObserver(&model));
    list.AddItem(std::make_unique<TPumpItem>(&list, 2, QStringLiteral("b")), QString(), nullptr, false);
    EXPECT_EQ(NamesOf(model), QStringList({"a", "b"}));
    list.DeleteObject(list.Pump(0), false, true, nullptr);
    EXPECT_EQ(NamesOf(model), QStringList({"b"}));
    // Rows at positions: the heading replaced, a data row inserted first.
    model.AddRow(TakeListViewItem(list.Pump(0)->CreateListDataItem(nullptr, 0)), 1);
    EXPECT_EQ(model.rowCount(), 2);
    model.SetList(nullptr, true);
    EXPECT_FALSE(list.HasObserver(&model));
}

TEST(TableModelTest, AGridItemAnswersEveryCellBelowItsHeadingRows)
{
    class TMatrix : public TGridViewItem
    {
    public:
        using TGridViewItem::TGridViewItem;
        void ClearColumnMap() override
        {
            TGridViewItem::ClearColumnMap();
            AddColumnField(0, 10);
            AddColumnField(0, 11);
            AddColumnField(0, 12);
        }
        QString GetFieldText(int fieldId, int) const override { return QStringLiteral("F%1").arg(fieldId); }
        QString GetRowText(int row, int, int column) const override
        {
            return QStringLiteral("%1:%2").arg(row).arg(column);
        }
    };
    auto item = TListViewItem::CreateUnindexed<TMatrix>(nullptr, nullptr);
    item->HeadingRowCount = 1;
    item->SetRowCount(4);
    item->SetColumnCount(5);
    TFrame_DrawGrid grid;
    grid.SetGridItem(item.get());
    ASSERT_TRUE(grid.InSingleItemMode());
    QAbstractItemModel& model = *grid.DrawGrid->model();
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal, Qt::DisplayRole), "F12");
    EXPECT_EQ(model.index(2, 1).data(), "2:1");
    // The item's rows change: the frame takes the count again when it
    // repaints.
    item->SetRowCount(6);
    grid.Invalidate();
    EXPECT_EQ(model.rowCount(), 5);
    grid.SetGridItemByCounts(item.get());
    EXPECT_EQ(grid.DrawGrid->model()->columnCount(), 5);
    EXPECT_EQ(grid.CurrentRow(), nullptr);
    // Column widths the item keeps are applied only when asked.
    item->SetFieldColumnWidth(11, 77);
    EXPECT_EQ(grid.ColumnWidthOfColumn(1), 77);
    EXPECT_EQ(grid.ColumnWidthOfColumn(0), -1);
    EXPECT_NE(grid.DrawGrid->columnWidth(1), 77);
    grid.SetGridItem(item.get());
    grid.ApplyColumnWidths();
    EXPECT_EQ(grid.DrawGrid->columnWidth(1), 77);
    grid.ClearGridItem();
    EXPECT_EQ(grid.DrawGrid->model(), grid.Model());
}

} // namespace
