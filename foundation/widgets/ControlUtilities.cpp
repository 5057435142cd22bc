/*
 * Helpers for spin boxes, window placement, trees and lists, combo boxes and serial port menus.
 * Tree and list items carry a caller's pointer through SetItemData and ItemData, which the
 * searches compare. Moving a tree node means copying it with its subtree and deleting the
 * original, while moving a list row keeps the same item. The port menus share one filler that
 * reuses existing actions, and the port combo boxes find their entries by the text of ComPortName.
 */
#include "foundation/widgets/ControlUtilities.h"

#include "foundation/core/Rescale.h"
#include "foundation/settings/ComPorts.h"

#include <QAction>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Counts the nodes before `target` in display order; true when found.
bool CountNodesBefore(const QTreeWidgetItem* item, const QTreeWidgetItem* target, int& count)
{
    // Walks a node before its children, with one count shared by the whole recursion. For A with
    // children A1 and A2, followed by B, the index of B is 3. Collapsed nodes count as well.
    if (item == target)
        return true;
    ++count;
    for (int i = 0; i < item->childCount(); ++i)
        if (CountNodesBefore(item->child(i), target, count))
            return true;
    return false;
}

bool IsSelfOrBelow(const QTreeWidgetItem* candidate, const QTreeWidgetItem* node)
{
    // A null candidate is below nothing, so a copy to the top level passes this test.
    for (const QTreeWidgetItem* item = candidate; item; item = item->parent())
        if (item == node)
            return true;
    return false;
}

void CopyChildren(const QTreeWidgetItem* from, QTreeWidgetItem* to)
{
    for (int i = 0; i < from->childCount(); ++i) {
        // The constructor appends the child to its new parent. The assignment brings only data and
        // flags, so the recursion has to fetch the next level.
        auto* child = new QTreeWidgetItem(to);
        *child = *from->child(i);
        CopyChildren(from->child(i), child);
    }
}

void FillMenuWithComPorts(const QList<int>& ports, QMenu* menu, int currentPort, const TComPortClick& onClick)
{
    if (!menu)
        return;
    for (int i = 0; i < ports.size(); ++i) {
        // Read again on each pass, since addAction lengthens the list.
        const QList<QAction*> actions = menu->actions();
        QAction* item = i < actions.size() ? actions[i] : menu->addAction(QString());
        const int port = ports[i];
        // Checked while no click handler is attached.
        QObject::disconnect(item, &QAction::triggered, nullptr, nullptr);
        item->setText(ComPortName(port));
        item->setData(port);
        item->setCheckable(true);
        item->setChecked(port == currentPort);
        // Old handlers were dropped above, so refilling the menu never makes one click call the
        // handler several times. The lambda holds its own copies of handler and port, and the
        // connection ends with the action.
        if (onClick)
            QObject::connect(item, &QAction::triggered, item, [onClick, port] { onClick(port); });
        item->setVisible(true);
    }
    const QList<QAction*> actions = menu->actions();
    // Surplus actions are hidden, not deleted, and come back on a later fill: five actions and
    // three ports leave two hidden.
    for (qsizetype i = ports.size(); i < actions.size(); ++i)
        actions[i]->setVisible(false);
}

} // namespace

void* ItemData(const QTreeWidgetItem* item)
{
    // The item holds the address as a number and does not own what it points to. An item without
    // stored data gives null.
    return item ? reinterpret_cast<void*>(item->data(0, ItemDataRole).value<quintptr>()) : nullptr;
}

void SetItemData(QTreeWidgetItem* item, const void* data)
{
    if (item)
        item->setData(0, ItemDataRole, QVariant::fromValue(reinterpret_cast<quintptr>(data)));
}

// ---- Spin boxes --------------------------------------------------------------

int SpinEditClampedValue(const QSpinBox* spinEdit)
{
    return qBound(spinEdit->minimum(), spinEdit->value(), spinEdit->maximum());
}

bool SpinEditValueInRange(const QSpinBox* spinEdit)
{
    return spinEdit->minimum() <= spinEdit->value() && spinEdit->value() <= spinEdit->maximum();
}

void SpinEditSetToMin(QSpinBox* spinEdit)
{
    spinEdit->setValue(spinEdit->minimum());
}

void SetSpinEditRange(QSpinBox* spinEdit, const TIntRange& range)
{
    // A maximum below the minimum collapses to it: 5 to 2 becomes 5 to 5. With a single possible
    // value the box is then disabled.
    spinEdit->setRange(range.Minimum, std::max(range.Minimum, range.Maximum));
    spinEdit->setEnabled(range.Minimum < range.Maximum);
}

void SetSpinEditRangeAndValue(QSpinBox* spinEdit, const TIntRange& range)
{
    // The range goes first because setValue clamps to the current one: a default of 50 would end
    // as 10 under an old range of 0 to 10.
    SetSpinEditRange(spinEdit, range);
    spinEdit->setValue(range.Default);
}

// ---- Screens and rectangles ----------------------------------------------------

int TextLineHeight(const QFontMetrics& metrics)
{
    // Measured as drawText lays a line out; letters with ascenders and
    // descenders, though the line's height does not depend on them.
    const QRect drawn =
        metrics.boundingRect(QRect(0, 0, 1 << 16, 1 << 16), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Xg"));
    return std::max(metrics.height(), drawn.height());
}

int TextLineHeight(const QFont& font)
{
    return TextLineHeight(QFontMetrics(font));
}

int CentredLeftOnMonitor(const QRect& workArea, int width)
{
    // Uses left plus width because QRect::right() is one pixel less. A width of 300 in an area
    // from 100 that is 1000 wide gives (100 + 1100 - 300) / 2 = 450.
    return RoundHalfEven((workArea.left() + (workArea.left() + workArea.width()) - width) / 2.0);
}

int CentredTopOnMonitor(const QRect& workArea, int height)
{
    return RoundHalfEven((workArea.top() + (workArea.top() + workArea.height()) - height) / 2.0);
}

int CentredLeftOnMonitor(const QScreen* monitor, int width)
{
    // No monitor means an empty area at 0, so a width of 300 gives -150.
    return CentredLeftOnMonitor(monitor ? monitor->availableGeometry() : QRect(), width);
}

int CentredTopOnMonitor(const QScreen* monitor, int height)
{
    return CentredTopOnMonitor(monitor ? monitor->availableGeometry() : QRect(), height);
}

QRect FitRectToWorkArea(const QRect& form, const QRect& workArea)
{
    // Only the size of the form counts, its old position is dropped. A form of 1200 by 700 in an
    // area of 1000 by 800 at 0, 0 becomes 1000 by 700 at 0, 50.
    const int width = std::min(form.width(), workArea.width());
    const int height = std::min(form.height(), workArea.height());
    const int left = std::max(CentredLeftOnMonitor(workArea, width), workArea.left());
    const int top = std::max(CentredTopOnMonitor(workArea, height), workArea.top());
    return QRect(left, top, width, height);
}

void SetFrameGeometry(QWidget* window, const QRect& frame)
{
    // setGeometry places the client area, so the border and title bar widths are measured and
    // taken off the wanted outer rectangle. While both rectangles are equal the margins are 0.
    const QRect client = window->geometry();
    const QRect outer = window->frameGeometry();
    const QMargins margins(client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
                           outer.bottom() - client.bottom());
    window->setGeometry(frame.marginsRemoved(margins));
}

void FitFormToMonitor(QWidget* form, const QScreen* monitor)
{
    if (!form || !monitor)
        return;
    SetFrameGeometry(form, FitRectToWorkArea(form->frameGeometry(), monitor->availableGeometry()));
}

bool PointInRect(int x, int y, const QRect& rect)
{
    // Both far edges count as inside: in a rectangle at 0 with width 10, x = 10 still matches.
    return x >= rect.left() && x <= rect.left() + rect.width() && y >= rect.top() && y <= rect.top() + rect.height();
}

QRect InsetRectBy(const QRect& rect, int left, int right, int top, int bottom)
{
    // The parameters run left, right, top, bottom, unlike those of adjusted. Negative margins
    // enlarge the rectangle.
    return rect.adjusted(left, top, -right, -bottom);
}

QRect InsetRectEvenly(const QRect& rect, int margin)
{
    return InsetRectBy(rect, margin, margin, margin, margin);
}

// ---- Tree and list views -------------------------------------------------------

int TreeNodeAbsoluteIndex(const QTreeWidgetItem* node)
{
    if (!node || !node->treeWidget())
        return -1;
    const QTreeWidget* tree = node->treeWidget();
    int count = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (CountNodesBefore(tree->topLevelItem(i), node, count))
            return count;
    return -1;
}

int TreeNodeIndexAt(const QTreeWidget* treeView, int x, int y)
{
    return treeView ? TreeNodeAbsoluteIndex(treeView->itemAt(x, y)) : -1;
}

int ListItemIndexAt(const QTreeWidget* listView, int x, int y)
{
    if (!listView)
        return -1;
    const QTreeWidgetItem* item = listView->itemAt(x, y);
    // A child node under the point gives -1, as only top-level items have an index here. The cast
    // only satisfies the signature; the item is not changed.
    return item ? listView->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
}

QTreeWidgetItem* CopyTreeNode(QTreeWidget* treeView, QTreeWidgetItem* node, QTreeWidgetItem* parent, int index)
{
    // A node cannot be copied into itself or its own subtree: CopyChildren would keep meeting the
    // copy it is filling, and MoveTreeNode would delete the copy with the original.
    if (!treeView || !node || IsSelfOrBelow(parent, node))
        return nullptr;
    auto* copy = new QTreeWidgetItem;
    *copy = *node;
    const int count = parent ? parent->childCount() : treeView->topLevelItemCount();
    // Any index outside the existing children, such as -1, appends.
    const int at = index >= 0 && index < count ? index : count;
    if (parent)
        parent->insertChild(at, copy);
    else
        treeView->insertTopLevelItem(at, copy);
    CopyChildren(node, copy);
    return copy;
}

QTreeWidgetItem* MoveTreeNode(QTreeWidget* treeView, QTreeWidgetItem* node, QTreeWidgetItem* newParent, int index)
{
    // The original goes only once a copy exists, and pointers to it or its children end with it;
    // use the returned item. The index counts with the original still in place: moving A to 2 in
    // A, B, C gives B, A, C.
    QTreeWidgetItem* copy = CopyTreeNode(treeView, node, newParent, index);
    if (copy)
        delete node;
    return copy;
}

void CopyListItem(const QTreeWidget* sourceView, int sourceIndex, QTreeWidget* targetView, int targetIndex)
{
    const QTreeWidgetItem* source = sourceView ? sourceView->topLevelItem(sourceIndex) : nullptr;
    QTreeWidgetItem* target = targetView ? targetView->topLevelItem(targetIndex) : nullptr;
    // Data and flags are copied onto the existing target, whose children stay. An index out of
    // range yields no item and changes nothing.
    if (source && target && source != target)
        *target = *source;
}

void MoveListItem(QTreeWidget* listView, int from, int to)
{
    const int count = listView ? listView->topLevelItemCount() : 0;
    if (from < 0 || from >= count || to == from || to >= count || to < -1)
        return;
    QTreeWidgetItem* item = listView->takeTopLevelItem(from);
    // The item lands before the row that stood at `to`. Taking it out shifts later rows down by
    // one, hence the minus 1: in A, B, C, D, moving 0 to 2 gives B, A, C, D. Only -1 reaches the
    // end.
    if (to == -1)
        listView->addTopLevelItem(item);
    else
        listView->insertTopLevelItem(to < from ? to : to - 1, item);
}

QTreeWidgetItem* FindListItemByData(const QTreeWidget* listView, const void* data)
{
    int index = -1;
    return FindListItemByDataFrom(listView, 0, data, index);
}

QTreeWidgetItem* FindListItemByDataFrom(const QTreeWidget* listView, int start, const void* data, int& index)
{
    // Stays -1 when nothing matches. To find the next match, call again with the found index plus
    // 1.
    index = -1;
    if (!listView)
        return nullptr;
    for (int i = std::max(start, 0); i < listView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = listView->topLevelItem(i);
        if (ItemData(item) == data) {
            index = i;
            return item;
        }
    }
    return nullptr;
}

void ScrollSelectedListItemIntoView(QTreeWidget* listView)
{
    if (!listView)
        return;
    const QList<QTreeWidgetItem*> selected = listView->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* item = selected.front();
    const QRect shown = listView->visualItemRect(item);
    const QRect viewport = listView->viewport()->rect();
    // A row already in full view is not moved, and a viewport without area has nothing to scroll.
    // Among several selected items only the first is considered.
    if (viewport.isEmpty() || (shown.isValid() && viewport.contains(shown)))
        return;
    // The scroll range keeps the last row from rising above the bottom.
    listView->scrollToItem(item, QAbstractItemView::PositionAtTop);
}

// ---- Combo boxes and menus -----------------------------------------------------

void FillComboFromIntArray(QComboBox* comboBox, const QList<int>& values, const TIntFormatter& formatter)
{
    comboBox->clear();
    for (int i = 0; i < values.size(); ++i) {
        QString text;
        // Without a formatter the entries are blank, but there is still one per value, so combo
        // index and array index agree.
        if (formatter)
            formatter(values[i], text, i);
        comboBox->addItem(text);
    }
}

int ComboSelectByText(QComboBox* comboBox)
{
    // In an editable box this is the typed text, which may differ from the selected entry. Without
    // an exact match the selection stays as it was.
    const QString text = comboBox->currentText();
    for (int i = 0; i < comboBox->count(); ++i)
        if (comboBox->itemText(i) == text) {
            comboBox->setCurrentIndex(i);
            return i;
        }
    return -1;
}

int CountVisibleMenuItems(const QMenu* popupMenu)
{
    int count = 0;
    if (popupMenu)
        for (const QAction* action : popupMenu->actions())
            if (action->isVisible())
                ++count;
    return count;
}

// ---- Serial ports ----------------------------------------------------------------

void FillComboWithComPorts(const QList<int>& ports, QComboBox* comboBox)
{
    // Remembered before clear() drops it. The selection is set explicitly at the end, because a
    // box that was empty may select its first new entry by itself; a port that has gone leaves
    // none selected.
    const QString selected = comboBox->currentIndex() >= 0 ? comboBox->itemText(comboBox->currentIndex()) : QString();
    comboBox->clear();
    for (int port : ports)
        comboBox->addItem(ComPortName(port), port);
    comboBox->setCurrentIndex(selected.isEmpty() ? -1 : comboBox->findText(selected, Qt::MatchExactly));
}

void FillComboWithPresentComPorts(QComboBox* comboBox)
{
    FillComboWithComPorts(ListPresentComPorts(), comboBox);
}

int ComboSelectComPort(QComboBox* comboBox, int port)
{
    // An unlisted port leaves the selection alone and returns -1.
    const int index = comboBox->findText(ComPortName(port), Qt::MatchExactly);
    if (index >= 0)
        comboBox->setCurrentIndex(index);
    return index;
}

int ComboSelectedComPort(const QComboBox* comboBox)
{
    if (comboBox->currentIndex() < 0)
        return 0;
    bool ok = false;
    // Skips a prefix of three characters, so "COM7" gives 7; an entry without a number after it
    // gives 0, like no selection.
    const int port = comboBox->itemText(comboBox->currentIndex()).mid(3).toInt(&ok);
    return ok ? port : 0;
}

void FillPopupMenuWithComPorts(const QList<int>& ports, QMenu* popupMenu, int currentPort, const TComPortClick& onClick)
{
    FillMenuWithComPorts(ports, popupMenu, currentPort, onClick);
}

void FillMenuItemWithComPorts(const QList<int>& ports, QMenu* menuItem, int currentPort, const TComPortClick& onClick)
{
    FillMenuWithComPorts(ports, menuItem, currentPort, onClick);
}

void FillPopupMenuWithPresentComPorts(QMenu* popupMenu, int currentPort, const TComPortClick& onClick)
{
    // The ports are listed anew on each call, so a refill picks up ports that came or went.
    FillMenuWithComPorts(ListPresentComPorts(), popupMenu, currentPort, onClick);
}

void FillMenuItemWithPresentComPorts(QMenu* menuItem, int currentPort, const TComPortClick& onClick)
{
    FillMenuWithComPorts(ListPresentComPorts(), menuItem, currentPort, onClick);
}
