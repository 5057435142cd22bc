// Helpers for spin boxes, screens, rectangles, tree and list views, combo
// boxes, menus and the lists of the PC's serial ports.
//
// List views are flat QTreeWidgets (one row per top-level item, one column
// per sub-item); tree views are QTreeWidgets. The object a row or node
// stands for is kept in column 0 under ItemDataRole, its image indexes under
// the roles below, so that copying an item copies all of it.
#pragma once

#include "foundation/core/Globals.h"

#include <QList>
#include <QRect>
#include <QString>

#include <functional>

class QAction;
class QComboBox;
class QFont;
class QFontMetrics;
class QMenu;
class QScreen;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// Roles of column 0 of a list row or tree node.
enum TItemRole : int
{
    ItemDataRole = 0x0100,            // Qt::UserRole: the object (a pointer)
    ItemImageIndexRole = 0x0101,      // index into the view's image list
    ItemSelectedIndexRole = 0x0102,   // image index when selected
    ItemStateImageIndexRole = 0x0103, // state image index
};

// The object kept with an item (nullptr when none).
void* ItemData(const QTreeWidgetItem* item);
void SetItemData(QTreeWidgetItem* item, const void* data);

// ---- Spin boxes --------------------------------------------------------------

// The value limited to the box's minimum and maximum.
int SpinEditClampedValue(const QSpinBox* spinEdit);
bool SpinEditValueInRange(const QSpinBox* spinEdit);
void SpinEditSetToMin(QSpinBox* spinEdit);
// Minimum and maximum from the range; the box is enabled only when the
// minimum lies below the maximum.
void SetSpinEditRange(QSpinBox* spinEdit, const TIntRange& range);
// SetSpinEditRange, then the value becomes the range's default.
void SetSpinEditRangeAndValue(QSpinBox* spinEdit, const TIntRange& range);

// ---- Screens and rectangles ----------------------------------------------------

// round((work area left + right - width) / 2), the right edge being
// left + width of the work area.
// The height a line of text takes where it is drawn in that font: a line is
// laid out at its fractional height and rounded up, which may be a pixel
// more than the metrics' rounded height (DejaVu Sans at 13 pixels: 15.1, drawn
// in 16). What a control or a row that holds one line of text needs.
int TextLineHeight(const QFontMetrics& metrics);
int TextLineHeight(const QFont& font);

int CentredLeftOnMonitor(const QRect& workArea, int width);
int CentredTopOnMonitor(const QRect& workArea, int height);
int CentredLeftOnMonitor(const QScreen* monitor, int width);
int CentredTopOnMonitor(const QScreen* monitor, int height);
// A form larger than the work area gets its height or width; it is then
// centred, and an edge above or left of the work area is moved onto it.
QRect FitRectToWorkArea(const QRect& form, const QRect& workArea);
// Places a window so that its frame, not only its client area, takes the
// rectangle (a monitor's work area is meant for the whole window).
void SetFrameGeometry(QWidget* window, const QRect& frame);
// FitRectToWorkArea of the form's frame on the monitor's work area.
void FitFormToMonitor(QWidget* form, const QScreen* monitor);

// True when the point lies inside, edges included; the right and bottom
// edges are left + width and top + height.
bool PointInRect(int x, int y, const QRect& rect);
// Left and top edges moved inwards by their margins, right and bottom by theirs.
QRect InsetRectBy(const QRect& rect, int left, int right, int top, int bottom);
QRect InsetRectEvenly(const QRect& rect, int margin);

// ---- Tree and list views -------------------------------------------------------

// Index of the node among all nodes of the tree, in display order with
// collapsed children counted; -1 for none.
int TreeNodeAbsoluteIndex(const QTreeWidgetItem* node);
// The absolute index of the node shown at the point (viewport
// coordinates); -1 when none.
int TreeNodeIndexAt(const QTreeWidget* treeView, int x, int y);
// The row shown at the point; -1 when none.
int ListItemIndexAt(const QTreeWidget* listView, int x, int y);

// Copies the node with its texts, data and image indexes and, in order,
// all its children, under `parent` (nullptr: the top level) before the
// parent's child at `index`, or at the end when `index` is no child's. A
// node cannot be copied into itself or below itself: nullptr then.
QTreeWidgetItem* CopyTreeNode(QTreeWidget* treeView, QTreeWidgetItem* node, QTreeWidgetItem* parent, int index);
// The copy; the node is deleted only when the copy succeeded.
QTreeWidgetItem* MoveTreeNode(QTreeWidget* treeView, QTreeWidgetItem* node, QTreeWidgetItem* newParent, int index);

// Copies data, image indexes, caption, check mark and every sub-item of one
// row onto another.
void CopyListItem(const QTreeWidget* sourceView, int sourceIndex, QTreeWidget* targetView, int targetIndex);
// Moves a row: `to` = -1 moves it to the end; a target past the last row,
// or `to` = `from`, does nothing. The row ends at `to` when that lies before
// `from`, else at `to` - 1 (it is inserted before the row that was at `to`).
void MoveListItem(QTreeWidget* listView, int from, int to);
// The first row whose data is `data`, or nullptr.
QTreeWidgetItem* FindListItemByData(const QTreeWidget* listView, const void* data);
// The same from row `start` on, with the row's index (-1 when absent).
QTreeWidgetItem* FindListItemByDataFrom(const QTreeWidget* listView, int start, const void* data, int& index);
// When the selected row lies outside the visible rows, scrolls it to the
// top as far as the list can scroll; nothing without a selection or when it
// is visible already.
void ScrollSelectedListItemIntoView(QTreeWidget* listView);

// ---- Combo boxes and menus -----------------------------------------------------

using TIntFormatter = std::function<void(int value, QString& text, int position)>;
// Clears the box and adds one item per integer, its text made by the formatter.
void FillComboFromIntArray(QComboBox* comboBox, const QList<int>& values, const TIntFormatter& formatter);
// Selects the first item equal (case-sensitive) to the box's text and
// answers its index; -1 when none.
int ComboSelectByText(QComboBox* comboBox);
int CountVisibleMenuItems(const QMenu* popupMenu);

// ---- Serial ports ----------------------------------------------------------------

// Refills the box with one item "COM" + number per port (the number as the
// item's data) and selects the item of the text selected before, or none.
void FillComboWithComPorts(const QList<int>& ports, QComboBox* comboBox);
void FillComboWithPresentComPorts(QComboBox* comboBox);
// Selects the item "COM" + number and answers its index; -1 leaves the
// selection.
int ComboSelectComPort(QComboBox* comboBox, int port);
// The number after "COM" of the selected item; 0 without a selection or
// when the rest is no number.
int ComboSelectedComPort(const QComboBox* comboBox);

using TComPortClick = std::function<void(int port)>;
// Item i (created when missing) becomes "COM" + number with the number as
// its data, checked when it is the current port, tied to the click handler
// and visible; items beyond the ports are hidden, not deleted.
void FillPopupMenuWithComPorts(const QList<int>& ports, QMenu* popupMenu, int currentPort,
                               const TComPortClick& onClick);
// The same on the sub-items of a menu item (its sub-menu).
void FillMenuItemWithComPorts(const QList<int>& ports, QMenu* menuItem, int currentPort, const TComPortClick& onClick);
void FillPopupMenuWithPresentComPorts(QMenu* popupMenu, int currentPort, const TComPortClick& onClick);
void FillMenuItemWithPresentComPorts(QMenu* menuItem, int currentPort, const TComPortClick& onClick);
