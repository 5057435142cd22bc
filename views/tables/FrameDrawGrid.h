// The one table control of the newer views: a frame holding a table whose
// cells the row objects answer (ListViewItemObject.h).
//
// In list mode the frame's TObjectTableModel owns one row object per model
// object and the heading row (list index 0, whose captions make the header);
// in single-item mode one grid row object (not owned) answers every cell.
// The frame turns the table's keys, clicks and cell selection into input for
// the rows, opens in-place editors through its item delegate (F2, a double
// click, or a click on the current cell), sorts the rows on a click on a
// column heading when asked, and pops menus up at the selected cell or at
// the mouse. Its columns fit their texts whenever the rows or their texts
// change, never narrower than the widths given to them (ColumnFitter.h).
#pragma once

#include "views/frames/FrameBase.h"
#include "views/tables/ObjectTableModel.h"

#include <QPoint>
#include <QTableView>

#include <functional>

class QMenu;
class TColumnFitter;
class TFrame_DrawGrid;
class TRowItemDelegate;

// The table of the frame; it hands its keys and mouse to the frame.
class TDrawGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TDrawGrid(TFrame_DrawGrid* frame);

    // Typed letters go to the row as key input; they never move the
    // current cell to a row whose text starts with them.
    void keyboardSearch(const QString& search) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    TFrame_DrawGrid* FFrame = nullptr;
};

class TFrame_DrawGrid : public TFrame_Base
{
    Q_OBJECT
public:
    explicit TFrame_DrawGrid(QWidget* parent = nullptr);
    ~TFrame_DrawGrid() override;

    TDrawGrid* DrawGrid = nullptr;
    TObjectTableModel* Model() const { return FModel; }
    TGridItemModel* GridModel() const { return FGridModel; }
    TRowItemDelegate* Delegate() const { return FDelegate; }
    TColumnFitter* ColumnFitter() const { return FColumnFitter; }

    // A click on a column heading sorts the rows by that column.
    bool SortOnHeaderClick = false;
    // A mouse release is passed to the row as a click.
    bool ClickEvents = false;

    // Handlers that replace the frame's own (a table frame binds them); a
    // key handler answers whether it took the key.
    std::function<bool(QKeyEvent* event)> OnKeyDown;
    std::function<void(QMouseEvent* event)> OnMouseDown;
    std::function<void()> OnDblClick;

    // ---- Virtual operations ---------------------------------------------------------
    // Whether the menu may open at the current cell (at the mouse-down
    // cell); true here. Subclasses may prepare the menu for that cell.
    virtual bool CanPopupAtCurrentCell();
    virtual bool CanPopupAtMouseCell();
    // Single-item mode with the item (nil: list mode); columns from the
    // item's layout.
    virtual void SetGridItem(TGridViewItem* item);

    // ---- Rows (list mode) -----------------------------------------------------------
    // Position 0: the heading row; -1 (or outside): at the end.
    void AddRow(TListViewItemPtr row, int position = -1);
    // A row the model handed over as an observer (nil: nothing).
    void AddRow(IObjectObserver* row, int position = -1) { AddRow(TakeListViewItem(row), position); }
    void DeleteRowsFrom(int index);
    void DeleteRowOfObject(const TObjectBasic* object);
    void DeleteRow(int index);
    void ClearRows();
    // Rows including the heading.
    int RowCount() const;
    TListViewItem* RowAt(int index) const;
    // The row of the current cell; nil without one (the heading is never
    // current).
    TListViewItem* CurrentRow() const;

    // ---- Single-item mode ---------------------------------------------------------------
    // Columns from the item's GetColumnCount.
    void SetGridItemByCounts(TGridViewItem* item);
    void ClearGridItem();
    TGridViewItem* GetGridItem() const;
    // Repaints the table (its columns fit the texts shown now); in
    // single-item mode after taking the item's row count again.
    void Invalidate();
    bool InSingleItemMode() const { return GetGridItem() != nullptr; }

    // ---- Geometry ----------------------------------------------------------------------
    void SetColumnCount(int count);
    int ColumnCount() const;
    // The width the heading row (or the grid item) keeps for the field of the
    // column; -1 without one.
    int ColumnWidthOfColumn(int column) const;
    // Gives each column the width that is known for it: the column shows at
    // it and never narrower.
    void ApplyColumnWidths();
    void SetGivenColumnWidth(int column, int width);
    int GetLayoutRow() const;
    void SetLayoutRow(int layout);
    TDisplayProperties ColumnDisplayProperties(int column) const;

    // ---- Mouse and menus ----------------------------------------------------------------
    QPoint MouseDownPosition() const { return FMouseDownPosition; }
    QModelIndex MouseDownCell() const { return FMouseDownCell; }
    // The last mouse-down was on a data cell.
    bool MouseDownOnDataCell() const { return FMouseDownCell.isValid(); }
    // The menu beside the selected cell: 10 scaled pixels right of its left
    // edge, at its vertical middle (menus opened from the keyboard).
    void PopupAtSelection(QMenu* menu);
    QPoint SelectionPopupPosition() const;
    // The menu at the last mouse-down.
    void PopupAtMouse(QMenu* menu);

    // ---- Sorting ------------------------------------------------------------------------
    // 0 never sorted; c + 1 after column c was sorted ascending, -(c + 1)
    // after descending.
    int SortState() const { return FSortState; }
    // What a click on the heading of the column does.
    void SortByHeaderClick(int column);

    // ---- The table's events (the grid calls them) ------------------------------------
    void DrawGridKeyDown(QKeyEvent* event);
    void DrawGridKeyUp(QKeyEvent* event);
    void DrawGridMouseDown(QMouseEvent* event);
    void DrawGridMouseUp(QMouseEvent* event);
    void DrawGridDblClick();
    void DrawGridSelectCell(const QModelIndex& cell);

private:
    // The grid shows the model; its columns fit the model's texts.
    void ShowModel(QAbstractItemModel* model);
    // Hands the event to the row of the cell (nothing without one).
    void CellInput(const QModelIndex& cell, const TCellInputEvent& event);
    TRowItemModelBase* ActiveModel() const;

    TObjectTableModel* FModel = nullptr;
    TGridItemModel* FGridModel = nullptr;
    TRowItemDelegate* FDelegate = nullptr;
    TColumnFitter* FColumnFitter = nullptr;
    QPoint FMouseDownPosition;
    QPersistentModelIndex FMouseDownCell;
    int FSortState = 0;
};

// The widget as a draw-grid frame, or nil.
TFrame_DrawGrid* AsDrawGrid(QObject* object);
