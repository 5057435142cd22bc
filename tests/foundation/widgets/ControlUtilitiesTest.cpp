/*
 * Exercises helpers for spin boxes, screen rectangles, tree and list items, combo boxes and COM
 * port menus on real Qt widgets. Items are identified by the address kept as their item data,
 * while images and states travel in separate data roles, so copies can be checked piece by piece.
 * Tests that turn a point into a row, or scroll, show the widget first because the positions come
 * from its layout. The COM port tests replace the system's device query and share a registry of
 * ports, which their fixture empties afterwards.
 */
#include "foundation/widgets/ControlUtilities.h"

#include "foundation/settings/ComPorts.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QSpinBox>
#include <QTreeWidget>

namespace {

// Reads the first column from top to bottom, so the order of a whole list can be compared with one
// literal.
QStringList Captions(const QTreeWidget& list)
{
    QStringList captions;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        captions << list.topLevelItem(i)->text(0);
    return captions;
}

// A flat list view with rows "0", "1", ...
void FillRows(QTreeWidget& list, int count)
{
    // Clearing deletes the old items, so pointers to rows of an earlier filling must not be used
    // after this call.
    list.clear();
    for (int i = 0; i < count; ++i)
        list.addTopLevelItem(new QTreeWidgetItem(QStringList{QString::number(i)}));
}

TEST(SpinEdits, RangesAndValues)
{
    QSpinBox box;
    // The three numbers are minimum, maximum and value, in this order.
    SetSpinEditRangeAndValue(&box, TIntRange{5, 50, 20});
    EXPECT_EQ(box.minimum(), 5);
    EXPECT_EQ(box.maximum(), 50);
    EXPECT_EQ(box.value(), 20);
    EXPECT_TRUE(box.isEnabled());
    EXPECT_TRUE(SpinEditValueInRange(&box));
    EXPECT_EQ(SpinEditClampedValue(&box), 20);
    SpinEditSetToMin(&box);
    EXPECT_EQ(box.value(), 5);
    // A range of one value leaves nothing to choose.
    SetSpinEditRange(&box, TIntRange{7, 7, 7});
    EXPECT_FALSE(box.isEnabled());
    SetSpinEditRange(&box, TIntRange{9, 3, 9});
    EXPECT_FALSE(box.isEnabled());
    // For the reversed range 9 to 3 the lower bound is kept and the box is disabled, just as for a
    // range of one value.
    EXPECT_EQ(box.minimum(), 9);
}

TEST(ScreensAndRectangles, CentringAndFitting)
{
    const QRect workArea(100, 0, 1000, 700); // right edge 1100, bottom 700
    // The work area's own left edge counts: 100 + (1000 − 400) / 2 = 400.
    EXPECT_EQ(CentredLeftOnMonitor(workArea, 400), 400);
    EXPECT_EQ(CentredTopOnMonitor(workArea, 301), 200); // 199.5 to the even 200
    // A form that fits keeps its size but not its position, which is replaced by the centred one.
    // A form that is too large is cut to the work area: 1500 × 900 becomes 1000 × 700 at (100, 0).
    struct
    {
        const char* Case;
        QRect Form;
        QRect Expected;
    } const cases[] = {
        {"fits: centred", QRect(0, 0, 400, 300), QRect(400, 200, 400, 300)},
        {"too wide and too high", QRect(-50, -50, 1500, 900), QRect(100, 0, 1000, 700)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitRectToWorkArea(c.Form, workArea), c.Expected) << c.Case;

    // The right edge is taken as 10 + 30 = 40 and the bottom as 20 + 40 = 60, and both count as
    // inside. QRect::contains would already refuse x = 40, since QRect::right() is 39 here.
    const QRect r(10, 20, 30, 40);
    for (const auto& [x, y, inside] : {std::tuple{10, 20, true}, std::tuple{40, 60, true}, std::tuple{41, 60, false},
                                       std::tuple{9, 30, false}, std::tuple{25, 61, false}})
        EXPECT_EQ(PointInRect(x, y, r), inside) << x << "," << y;
    // The insets are given as left, right, top, bottom. The left goes to 10 + 1 and the top to 20
    // + 3, the width shrinks by 1 + 2 to 27 and the height by 3 + 4 to 33.
    EXPECT_EQ(InsetRectBy(r, 1, 2, 3, 4), QRect(11, 23, 27, 33));
    EXPECT_EQ(InsetRectEvenly(r, 5), QRect(15, 25, 20, 30));
}

// ---------------------------------------------------------------------------

class TreeNodes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // a (a1 (a1x), a2), b
        FA = new QTreeWidgetItem(&FTree, QStringList{QStringLiteral("a")});
        FA1 = new QTreeWidgetItem(FA, QStringList{QStringLiteral("a1")});
        FA1x = new QTreeWidgetItem(FA1, QStringList{QStringLiteral("a1x")});
        FA2 = new QTreeWidgetItem(FA, QStringList{QStringLiteral("a2")});
        FB = new QTreeWidgetItem(&FTree, QStringList{QStringLiteral("b")});
        // Only the address of FData matters, as an identity to look for in a copy. The data and
        // the two image indexes sit on a1 because that is the node the copy test duplicates
        // together with its child.
        SetItemData(FA1, &FData);
        FA1->setData(0, ItemImageIndexRole, 7);
        FA1->setData(0, ItemSelectedIndexRole, 8);
    }
    // The tree owns its items; the pointers below become invalid once an item is deleted from it.
    QTreeWidget FTree;
    QTreeWidgetItem* FA = nullptr;
    QTreeWidgetItem* FA1 = nullptr;
    QTreeWidgetItem* FA1x = nullptr;
    QTreeWidgetItem* FA2 = nullptr;
    QTreeWidgetItem* FB = nullptr;
    int FData = 0;
};

TEST_F(TreeNodes, AbsoluteIndexCountsCollapsedNodes)
{
    // Nodes are counted parent first, then children, then the next sibling: a 0, a1 1, a1x 2, a2
    // 3, b 4. No node has been expanded here, so the count does not depend on what is visible.
    EXPECT_EQ(TreeNodeAbsoluteIndex(FA), 0);
    EXPECT_EQ(TreeNodeAbsoluteIndex(FA1x), 2);
    EXPECT_EQ(TreeNodeAbsoluteIndex(FB), 4);
    EXPECT_EQ(TreeNodeAbsoluteIndex(nullptr), -1);

    FTree.resize(300, 300);
    FTree.show();
    const QPoint atB = FTree.visualItemRect(FB).center();
    // With a collapsed, b is the second row on the screen, yet the result is its absolute index 4
    // and not 1.
    EXPECT_EQ(TreeNodeIndexAt(&FTree, atB.x(), atB.y()), 4);
    // This point lies below the two visible rows, and a place without a node gives -1.
    EXPECT_EQ(TreeNodeIndexAt(&FTree, 5, 290), -1);
}

TEST_F(TreeNodes, CopyTakesEverythingAndTheChildren)
{
    QTreeWidgetItem* copy = CopyTreeNode(&FTree, FA1, FB, 5); // index outside: appended
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->parent(), FB);
    EXPECT_EQ(copy->text(0), QStringLiteral("a1"));
    // The copy holds the same pointer as the source; the object behind it is not duplicated.
    EXPECT_EQ(ItemData(copy), &FData);
    EXPECT_EQ(copy->data(0, ItemImageIndexRole).toInt(), 7);
    EXPECT_EQ(copy->data(0, ItemSelectedIndexRole).toInt(), 8);
    ASSERT_EQ(copy->childCount(), 1);
    EXPECT_EQ(copy->child(0)->text(0), QStringLiteral("a1x"));
    EXPECT_EQ(FA->childCount(), 2); // the source stays

    // Before the parent's child at the index; nullptr parent is the top level.
    QTreeWidgetItem* top = CopyTreeNode(&FTree, FA2, nullptr, 1);
    ASSERT_NE(top, nullptr);
    // The top level held a and b, so the copy of a2 at index 1 stands between them.
    EXPECT_EQ(FTree.indexOfTopLevelItem(top), 1);

    // Not into itself or below itself.
    EXPECT_EQ(CopyTreeNode(&FTree, FA, FA1x, 0), nullptr);
    EXPECT_EQ(MoveTreeNode(&FTree, FA, FA, -1), nullptr);
    // A refused move must also leave the source alone; deleting it after a failed copy would lose
    // the whole branch.
    EXPECT_EQ(FTree.topLevelItem(0), FA);
}

TEST_F(TreeNodes, MoveDeletesTheSource)
{
    // The move deletes the source, so FA1 and FA1x are dangling from here on and the checks go
    // through the returned item.
    QTreeWidgetItem* moved = MoveTreeNode(&FTree, FA1, FB, -1);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(FA->childCount(), 1);
    EXPECT_EQ(FA->child(0)->text(0), QStringLiteral("a2"));
    EXPECT_EQ(FB->child(0), moved);
    EXPECT_EQ(moved->child(0)->text(0), QStringLiteral("a1x"));
}

// ---------------------------------------------------------------------------

TEST(ListRows, MoveListItem)
{
    // To names the row before which the item is put, counted before the item is taken out: moving
    // 0 to 2 puts it before "2", so it ends at index 1. A target of -1 appends. A target of 5, one
    // past the last row, changes nothing, and neither does a source outside the list.
    struct
    {
        int From;
        int To;
        QStringList After;
    } const cases[] = {
        {3, 0, {"3", "0", "1", "2", "4"}}, {0, -1, {"1", "2", "3", "4", "0"}}, {0, 2, {"1", "0", "2", "3", "4"}},
        {4, 1, {"0", "4", "1", "2", "3"}}, {1, 1, {"0", "1", "2", "3", "4"}},  {1, 5, {"0", "1", "2", "3", "4"}},
        {7, 0, {"0", "1", "2", "3", "4"}}, {-1, 2, {"0", "1", "2", "3", "4"}},
    };
    QTreeWidget list;
    for (const auto& c : cases) {
        // A fresh list per case keeps the result of one move from becoming the input of the next.
        FillRows(list, 5);
        MoveListItem(&list, c.From, c.To);
        EXPECT_EQ(Captions(list), c.After) << c.From << " -> " << c.To;
    }
}

TEST(ListRows, CopyAndFindByData)
{
    QTreeWidget source;
    QTreeWidget target;
    source.setColumnCount(3);
    target.setColumnCount(3);
    FillRows(source, 2);
    FillRows(target, 3);
    // The two integers serve only as distinct addresses; their values are not read.
    int first = 0;
    int second = 0;
    QTreeWidgetItem* row = source.topLevelItem(1);
    row->setText(1, QStringLiteral("sub 1"));
    row->setText(2, QStringLiteral("sub 2"));
    row->setCheckState(0, Qt::Checked);
    row->setData(0, ItemStateImageIndexRole, 3);
    row->setData(0, ItemImageIndexRole, 4);
    SetItemData(row, &first);
    SetItemData(source.topLevelItem(0), &second);

    CopyListItem(&source, 1, &target, 2);
    const QTreeWidgetItem* copied = target.topLevelItem(2);
    EXPECT_EQ(copied->text(0), QStringLiteral("1"));
    EXPECT_EQ(copied->text(2), QStringLiteral("sub 2"));
    EXPECT_EQ(copied->checkState(0), Qt::Checked);
    EXPECT_EQ(copied->data(0, ItemStateImageIndexRole).toInt(), 3);
    EXPECT_EQ(copied->data(0, ItemImageIndexRole).toInt(), 4);
    EXPECT_EQ(ItemData(copied), &first);
    CopyListItem(&source, 9, &target, 0); // no such row: nothing
    EXPECT_EQ(target.topLevelItem(0)->text(0), QStringLiteral("0"));

    EXPECT_EQ(FindListItemByData(&target, &first), copied);
    // The address of second is attached only to row 0 of the source, which was not copied.
    EXPECT_EQ(FindListItemByData(&target, &second), nullptr);
    // A start value that no search could return shows that a failed search writes -1 itself.
    int index = 99;
    // The search begins at the given row and includes it: from row 1 it misses the match in row 0,
    // from row 0 it finds it.
    EXPECT_EQ(FindListItemByDataFrom(&source, 1, &second, index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(FindListItemByDataFrom(&source, 0, &second, index), source.topLevelItem(0));
    EXPECT_EQ(index, 0);
}

TEST(ListRows, PointsAndScrolling)
{
    QTreeWidget list;
    FillRows(list, 100);
    // The height must be too small for 100 rows, or nothing would have to scroll.
    list.resize(200, 150);
    list.show();
    const QPoint atRow2 = list.visualItemRect(list.topLevelItem(2)).center();
    EXPECT_EQ(ListItemIndexAt(&list, atRow2.x(), atRow2.y()), 2);

    // A row counts as visible only when its whole rectangle lies in the viewport, so one cut off
    // at the edge fails.
    const auto visible = [&](int row) {
        return list.viewport()->rect().contains(list.visualItemRect(list.topLevelItem(row)));
    };
    ScrollSelectedListItemIntoView(&list); // no selection: nothing
    EXPECT_TRUE(visible(0));
    list.topLevelItem(60)->setSelected(true);
    ScrollSelectedListItemIntoView(&list);
    EXPECT_TRUE(visible(60));
    EXPECT_EQ(list.itemAt(5, 5), list.topLevelItem(60)); // it became the top row
    // Near the end the list scrolls only as far as it can.
    list.clearSelection();
    list.topLevelItem(99)->setSelected(true);
    ScrollSelectedListItemIntoView(&list);
    EXPECT_TRUE(visible(99));
    EXPECT_NE(list.itemAt(5, 5), list.topLevelItem(99));
}

// ---------------------------------------------------------------------------

TEST(Combos, FillFromIntegersAndSelectByText)
{
    QComboBox box;
    // The callback writes the caption through its reference and gets the zero-based position, so
    // 300 at position 2 becomes "2: 300".
    FillComboFromIntArray(&box, {100, 200, 300}, [](int value, QString& text, int position) {
        text = QString::number(position) + QStringLiteral(": ") + QString::number(value);
    });
    ASSERT_EQ(box.count(), 3);
    EXPECT_EQ(box.itemText(2), QStringLiteral("2: 300"));

    box.setEditable(true);
    box.setEditText(QStringLiteral("1: 200"));
    EXPECT_EQ(ComboSelectByText(&box), 1);
    EXPECT_EQ(box.currentIndex(), 1);
    // "1: 20" is only the beginning of "1: 200"; the whole text has to match.
    box.setEditText(QStringLiteral("1: 20"));
    EXPECT_EQ(ComboSelectByText(&box), -1);
}

class ComPortLists : public ::testing::Test
{
protected:
    // Registered ports outlive a test, and one left behind could turn up in the lists of the next.
    void TearDown() override { ClearRegisteredComPorts(); }
};

TEST_F(ComPortLists, ComboKeepsTheSelectedPortWhileItIsPresent)
{
    QComboBox box;
    FillComboWithComPorts({1, 4, 7}, &box);
    EXPECT_EQ(box.currentIndex(), -1);
    // 0 stands for no port, since nothing is selected after the first filling.
    EXPECT_EQ(ComboSelectedComPort(&box), 0);
    EXPECT_EQ(ComboSelectComPort(&box, 4), 1);
    EXPECT_EQ(box.itemData(1).toInt(), 4);
    EXPECT_EQ(ComboSelectComPort(&box, 5), -1);
    // Asking for a port that is not in the list returns -1 and keeps the earlier selection.
    EXPECT_EQ(ComboSelectedComPort(&box), 4);

    FillComboWithComPorts({2, 4}, &box);
    EXPECT_EQ(box.currentText(), QStringLiteral("COM4"));
    FillComboWithComPorts({2, 3}, &box);
    EXPECT_EQ(box.currentIndex(), -1);
    ComboSelectComPort(&box, 3);

    // The system's device list: port 10, then 3, then 3 again.
    const TScopedInstall query(ComPortQuerySeam(), [] {
        return QStringList{QStringLiteral("/dev/ttyS9"), QStringLiteral("/dev/ttyS2"), QStringLiteral("/dev/ttyS2")};
    });
    FillComboWithPresentComPorts(&box);
    // Duplicates are merged and the ports are sorted by number; sorted as text, COM10 would come
    // before COM3.
    ASSERT_EQ(box.count(), 2);
    EXPECT_EQ(box.itemText(0), QStringLiteral("COM3"));
    EXPECT_EQ(box.itemText(1), QStringLiteral("COM10"));
    EXPECT_EQ(box.currentText(), QStringLiteral("COM3")); // selected before, still present

    box.addItem(QStringLiteral("COMX"));
    box.setCurrentIndex(2);
    // The current item carries no port number, so the answer is 0 although an item is selected.
    EXPECT_EQ(ComboSelectedComPort(&box), 0);
}

TEST_F(ComPortLists, MenusReuseTheirItemsAndHideTheRest)
{
    QMenu menu;
    QList<int> clicked;
    const TComPortClick onClick = [&](int port) { clicked << port; };
    FillPopupMenuWithComPorts({1, 3, 5}, &menu, 3, onClick);
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_EQ(CountVisibleMenuItems(&menu), 3);
    QAction* second = menu.actions()[1];
    EXPECT_EQ(second->text(), QStringLiteral("COM3"));
    EXPECT_EQ(second->data().toInt(), 3);
    EXPECT_TRUE(second->isChecked());
    EXPECT_FALSE(menu.actions()[0]->isChecked());
    EXPECT_TRUE(clicked.isEmpty()); // checking is no click

    FillPopupMenuWithComPorts({6}, &menu, 3, onClick);
    ASSERT_EQ(menu.actions().size(), 3);
    // The first action is reused for port 6 and the two left over are hidden, not removed, so the
    // action count stays at 3. Port 3 is still asked for but no longer listed, so nothing is
    // checked.
    EXPECT_EQ(CountVisibleMenuItems(&menu), 1);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("COM6"));
    EXPECT_FALSE(menu.actions()[0]->isChecked());
    menu.actions()[0]->trigger();
    EXPECT_EQ(clicked, QList<int>{6}); // one handler, not one per filling

    // This device is missing from the query result below, yet its port is listed as COM12:
    // registered ports are added to those the system reports. The USB device appears as COM101.
    RegisterComPort(12, QStringLiteral("/dev/pts/9"));
    const TScopedInstall query(ComPortQuerySeam(), [] { return QStringList{QStringLiteral("/dev/ttyUSB0")}; });
    QMenu item;
    FillMenuItemWithPresentComPorts(&item, 12, onClick);
    ASSERT_EQ(item.actions().size(), 2);
    EXPECT_EQ(item.actions()[0]->text(), QStringLiteral("COM12"));
    EXPECT_TRUE(item.actions()[0]->isChecked());
    EXPECT_EQ(item.actions()[1]->text(), QStringLiteral("COM101"));
}

} // namespace
