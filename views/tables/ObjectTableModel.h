// Item models over rows (ListViewItemObject.h).
//
// TObjectTableModel shows a list of model objects, one row object per
// object, under the captions of a heading row (list mode). It owns its rows
// and follows its model list by the list's notifications: an added item
// (1525) gets a row at the end, a changed item (1527, or 1125 from an item)
// repaints its row, a deleted item (1528) loses its row, found by pointer
// compare only (the item is already freed). No notification rebuilds the
// table.
//
// TGridItemModel shows one grid row object that answers for every cell
// (single-item mode); it does not own it.
//
// Both answer the display, tool-tip, foreground, decoration and check-state
// roles from the rows; the item delegate (RowItemDelegate.h) asks them for
// the row of a cell to open its editor.
#pragma once

#include "foundation/objects/ObjectListBase.h"
#include "views/frames/ModelObservation.h"
#include "views/tables/ListViewItemObject.h"

#include <QAbstractTableModel>

#include <vector>

// A cell as the rows see it.
struct TRowCell
{
    TListViewItem* Row = nullptr;
    int ListIndex = -1; // the index the row is asked with
    int Column = -1;    // the logical column
    int Layout = 0;
    TDisplayProperties Properties;
};

class TRowItemModelBase : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TRowItemModelBase(QObject* parent = nullptr);

    // The row answering for the cell; Row nil when there is none.
    virtual TRowCell CellAt(const QModelIndex& index) const = 0;

    // The layout of the rows used to map columns to fields.
    int GetLayoutRow() const { return FLayoutRow; }
    void SetLayoutRow(int layout);
    // Per logical column; a column without an entry uses the default (no
    // colour).
    TDisplayPropertiesArray ColumnProperties;
    TDisplayProperties DefaultProperties;
    TDisplayProperties ColumnDisplayProperties(int column) const;

    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Values are written by the rows' editors as the user types.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Repaints the row (all rows for -1).
    void RefreshRow(int modelRow);
    void RefreshAll();

private:
    int FLayoutRow = 0;
};

class TObjectTableModel : public TRowItemModelBase, public IObjectObserver
{
    Q_OBJECT
public:
    explicit TObjectTableModel(QObject* parent = nullptr);
    ~TObjectTableModel() override;

    // ---- Rows: list index 0 is the heading row, data rows from 1 --------------------
    // Nothing for nil. Position 0 makes the row the heading (its captions
    // become the header); any other position inserts a data row there, at
    // the end when the position lies outside.
    void AddRow(TListViewItemPtr row, int position = -1);
    // The row at the list index; nothing outside.
    void DeleteRow(int listIndex);
    void DeleteRowOfObject(const TObjectBasic* object);
    // Every row from the list index to the end.
    void DeleteRowsFrom(int listIndex);
    void ClearRows();
    // Rows including the heading.
    int RowCount() const;
    // Nil outside.
    TListViewItem* RowAt(int listIndex) const;
    TListViewItem* HeadingRow() const { return FHeading.get(); }
    // The first row bound to the object (pointer compare), -1 when none.
    int IndexOfViewForObject(const TObjectBasic* object) const;
    // Model row <-> list index.
    static int ListIndexOfModelRow(int modelRow) { return modelRow + 1; }
    static int ModelRowOfListIndex(int listIndex) { return listIndex - 1; }

    void SetColumnCount(int count);
    int GetColumnCount() const { return FColumnCount; }

    // The owner given to rows made for new items.
    QObject* RowOwner = nullptr;

    // ---- Following a list -------------------------------------------------------------
    TObjectListBase* GetList() const { return FList; }
    // The list whose items the rows show; with `observe` the model joins its
    // observer list (otherwise its frame passes the list's messages on to
    // HandleListNotification).
    void SetList(TObjectListBase* list, bool observe);
    // Follows one message of the list (see the head of this file); answers
    // whether it concerned the table.
    bool HandleListNotification(const TObjectMessage& message);

    // ---- Sorting -------------------------------------------------------------------------
    // Stable sort of the data rows by the rows' CompareByField of the field
    // shown in the column.
    void SortByColumn(int column, bool ascending);
    void sort(int column, Qt::SortOrder order) override;

    // ---- Qt model ------------------------------------------------------------------------
    TRowCell CellAt(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // ---- IObjectObserver: the messages of the observed list ----------------------------
    bool CanLeaveView() override { return true; }
    TNotifyFromHandler GetNotifyFromHandler() override;
    void NotifyFrom(IObjectObserver*, TObjectMessage) override {}
    void Notify(TObjectMessage message) override;
    TNotifyHandler GetNotifyHandler() override;
    void AttachToModel() override;
    void DetachFromModel() override;
    void LoadView() override {}
    void RefreshView() override { RefreshAll(); }

signals:
    // After a message of the list changed the table (1525, 1527, 1528).
    void ListFollowed(int code);

private:
    TListViewItemPtr FHeading;
    std::vector<TListViewItemPtr> FRows;
    int FColumnCount = 0;
    TObjectListBase* FList = nullptr;
    TModelObservation FObservation{this};
};

// A grid whose cells one grid row object answers (not owned): grid rows
// below its heading row count make the header; the model's rows are the
// others.
class TGridItemModel : public TRowItemModelBase
{
    Q_OBJECT
public:
    explicit TGridItemModel(QObject* parent = nullptr);

    TGridViewItem* GetGridItem() const { return FItem; }
    // Columns from the item's layout (ColumnCountOfRow of the layout row).
    void SetGridItem(TGridViewItem* item);
    // Columns from the item's GetColumnCount.
    void SetGridItemByCounts(TGridViewItem* item);
    void ClearGridItem() { SetGridItem(nullptr); }
    // After the item's counts changed.
    void Reload();

    TRowCell CellAt(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TGridViewItem* FItem = nullptr;
    bool FByCounts = false;
};
