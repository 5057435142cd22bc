/*
 * Qt table models that answer a view's questions by asking row objects. The shared base turns an
 * index into a row and cell through the virtual CellAt and then gets text, hint, colour, image or
 * check state from that row. One model owns a heading and one row per object, follows a list
 * through its notifications and sorts its rows; the other shows a single item spread over many
 * grid rows. In the first, list index 0 is the heading, which Qt sees only through headerData, so
 * list indexes and model rows must not be mixed. Structural changes are bracketed by Qt's begin
 * and end calls, which keeps attached views in step.
 */
#include "views/tables/ObjectTableModel.h"

#include "foundation/objects/ObjectBase.h"
#include "views/tables/ProgramImages.h"

#include <QBrush>

#include <algorithm>

// ---- TRowItemModelBase ---------------------------------------------------------------------

TRowItemModelBase::TRowItemModelBase(QObject* parent) : QAbstractTableModel(parent) {}

void TRowItemModelBase::SetLayoutRow(int layout)
{
    // A reset makes views drop their selection and current cell, so setting the same layout again
    // must not cause one.
    if (layout == FLayoutRow)
        return;
    // The layout decides which field each column shows, and in the grid model it can also decide
    // the column count, so a full reset is needed rather than dataChanged.
    beginResetModel();
    FLayoutRow = layout;
    endResetModel();
}

TDisplayProperties TRowItemModelBase::ColumnDisplayProperties(int column) const
{
    // Columns without an entry of their own fall back to the default style, so ColumnProperties
    // may be shorter than the column count.
    return column >= 0 && column < ColumnProperties.size() ? ColumnProperties.at(column) : DefaultProperties;
}

QVariant TRowItemModelBase::data(const QModelIndex& index, int role) const
{
    // An index that CellAt rejects comes back with a null Row, and every role then yields an empty
    // value.
    const TRowCell cell = CellAt(index);
    if (!cell.Row)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return cell.Row->CellText(cell.ListIndex, cell.Column, cell.Layout);
    case Qt::ToolTipRole: {
        const QString hint = cell.Row->GetCellHint(cell.ListIndex, cell.Layout, 0, cell.Column);
        // An empty QVariant rather than an empty string means that the cell has no tooltip.
        return hint.isEmpty() ? QVariant() : QVariant(hint);
    }
    case Qt::ForegroundRole: {
        // The row starts from the column's style and may change it for the cell's state; without
        // UseColour the view keeps its own text colour.
        const TDisplayProperties properties = cell.Row->DataDisplayProperties(
            cell.ListIndex, cell.Row->FieldAt(cell.Layout, cell.Column), cell.Properties);
        return properties.UseColour ? QVariant(QBrush(properties.Colour)) : QVariant();
    }
    case Qt::DecorationRole: {
        const int image = cell.Row->DataImageIndex(cell.ListIndex, cell.Row->FieldAt(cell.Layout, cell.Column));
        return image < 0 ? QVariant() : QVariant(ProgramImageIcon(image));
    }
    case Qt::CheckStateRole: {
        const int state = cell.Row->DataCheckState(cell.ListIndex, cell.Row->FieldAt(cell.Layout, cell.Column));
        return state < 0 ? QVariant() : QVariant(state ? Qt::Checked : Qt::Unchecked);
    }
    default:
        return QVariant();
    }
}

Qt::ItemFlags TRowItemModelBase::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Editable lets a view open an editor on the cell. Qt::ItemIsUserCheckable is left out, so
    // Qt's standard delegate draws a check box but does not toggle it on a click.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool TRowItemModelBase::setData(const QModelIndex&, const QVariant&, int)
{
    // Values are not written through the model: a row's in-place editor reports to the row itself.
    // Returning false tells a delegate that nothing was stored.
    return false;
}

void TRowItemModelBase::RefreshRow(int modelRow)
{
    // Callers may pass the result of a failed lookup, so rows out of range are ignored. Without
    // columns there is no last cell to name in the signal.
    if (modelRow < 0 || modelRow >= rowCount() || columnCount() == 0)
        return;
    emit dataChanged(index(modelRow, 0), index(modelRow, columnCount() - 1));
}

void TRowItemModelBase::RefreshAll()
{
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    // Captions come from headerData, which dataChanged does not cover, so the header needs its own
    // signal, even when there are no data rows.
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// ---- TObjectTableModel ---------------------------------------------------------------------

TObjectTableModel::TObjectTableModel(QObject* parent) : TRowItemModelBase(parent), RowOwner(parent) {}

TObjectTableModel::~TObjectTableModel()
{
    // Observation ends before the members are destroyed, so no list message can reach a model
    // whose rows are already gone.
    FObservation.DetachAll();
}

void TObjectTableModel::AddRow(TListViewItemPtr row, int position)
{
    if (!row)
        return;
    // Position 0 replaces the heading, freeing the old one. It is no model row, so a header signal
    // is sent instead of an insertion.
    if (position == 0) {
        FHeading = std::move(row);
        if (FColumnCount > 0)
            emit headerDataChanged(Qt::Horizontal, 0, FColumnCount - 1);
        return;
    }
    const int count = int(FRows.size());
    // Positions from 1 up to the row count insert before that data row; others append. With 5
    // rows, position 3 gives index 2, while -1 and 9 both give 5.
    const int at = position >= 1 && position - 1 < count ? position - 1 : count;
    beginInsertRows(QModelIndex(), at, at);
    FRows.insert(FRows.begin() + at, std::move(row));
    endInsertRows();
}

void TObjectTableModel::DeleteRow(int listIndex)
{
    if (listIndex == 0) {
        FHeading.reset();
        if (FColumnCount > 0)
            emit headerDataChanged(Qt::Horizontal, 0, FColumnCount - 1);
        return;
    }
    const int at = ModelRowOfListIndex(listIndex);
    if (at < 0 || at >= int(FRows.size()))
        return;
    beginRemoveRows(QModelIndex(), at, at);
    // The row is taken out of the vector first and freed only after endRemoveRows, because its
    // deleter runs DetachFromModel, which should find the model's row count already settled.
    TListViewItemPtr removed = std::move(FRows[std::size_t(at)]);
    FRows.erase(FRows.begin() + at);
    endRemoveRows();
    removed.reset();
}

void TObjectTableModel::DeleteRowOfObject(const TObjectBasic* object)
{
    const int index = IndexOfViewForObject(object);
    if (index >= 0)
        DeleteRow(index);
}

void TObjectTableModel::DeleteRowsFrom(int listIndex)
{
    // Negative indexes count as 0, and both 0 and 1 start at the first data row; 0 and below also
    // remove the heading at the end.
    const int first = std::max(ModelRowOfListIndex(std::max(listIndex, 0)), 0);
    if (first < int(FRows.size())) {
        beginRemoveRows(QModelIndex(), first, int(FRows.size()) - 1);
        // Holds the rows until this block ends, so they too are freed after endRemoveRows.
        std::vector<TListViewItemPtr> removed;
        std::move(FRows.begin() + first, FRows.end(), std::back_inserter(removed));
        FRows.erase(FRows.begin() + first, FRows.end());
        endRemoveRows();
    }
    if (listIndex <= 0)
        DeleteRow(0);
}

void TObjectTableModel::ClearRows()
{
    beginResetModel();
    // With the rows moved out, the model already reports no rows while they are being freed; the
    // heading goes last.
    std::vector<TListViewItemPtr> removed = std::move(FRows);
    FRows.clear();
    // Last first.
    while (!removed.empty())
        removed.pop_back();
    FHeading.reset();
    endResetModel();
}

int TObjectTableModel::RowCount() const
{
    // Counts the heading, unlike Qt's rowCount: a heading and 5 data rows give 6 here and 5 there.
    return (FHeading ? 1 : 0) + int(FRows.size());
}

TListViewItem* TObjectTableModel::RowAt(int listIndex) const
{
    if (listIndex == 0)
        return FHeading.get();
    const int at = ModelRowOfListIndex(listIndex);
    return at >= 0 && at < int(FRows.size()) ? FRows[std::size_t(at)].get() : nullptr;
}

int TObjectTableModel::IndexOfViewForObject(const TObjectBasic* object) const
{
    // The search compares pointers without following them, so it also works for an object that has
    // been freed. If several rows show the same object, the first one is found.
    if (FHeading && FHeading->GetBoundObject() == object)
        return 0;
    for (std::size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i]->GetBoundObject() == object)
            return ListIndexOfModelRow(int(i));
    return -1;
}

void TObjectTableModel::SetColumnCount(int count)
{
    count = std::max(count, 0);
    if (count == FColumnCount)
        return;
    // The count is set from outside and not taken from the rows' layouts; a change affects every
    // row, hence the reset.
    beginResetModel();
    FColumnCount = count;
    endResetModel();
}

void TObjectTableModel::SetList(TObjectListBase* list, bool observe)
{
    // The old list is let go before the new one is stored. Existing rows are left alone, so the
    // caller has to clear or fill them.
    if (FList)
        FObservation.Detach(FList);
    FList = list;
    if (FList && observe)
        FObservation.Attach(FList);
}

bool TObjectTableModel::HandleListNotification(const TObjectMessage& message)
{
    // True means that the list itself gained, changed or lost an item and the rows followed; a
    // changed value of a single item repaints its row but still returns false.
    if (!FList)
        return false;
    if (message.Sender != FList) {
        // A value of one of the list's items changed: its row only.
        const TObjectBase* item = AsObjectBase(message.Sender);
        if (message.Code == omValueChanged && item && item->GetOwner() == FList)
            RefreshRow(ModelRowOfListIndex(IndexOfViewForObject(message.Sender)));
        return false;
    }
    switch (message.Code) {
    case omItemAdded:
        if (TObjectBase* item = AsObjectBase(message.Item)) {
            // The item makes its own row, which is appended whatever the item's place in the list.
            // ListFollowed comes after the change, so its receivers see the new row.
            AddRow(TakeListViewItem(item->CreateListDataItem(RowOwner, -1)), -1);
            emit ListFollowed(message.Code);
            return true;
        }
        return false;
    case omItemChanged:
        if (AsObjectBase(message.Item)) {
            RefreshRow(ModelRowOfListIndex(IndexOfViewForObject(message.Item)));
            emit ListFollowed(message.Code);
            return true;
        }
        return false;
    case omItemDeleted:
        // The item is freed already: its pointer is only compared.
        DeleteRowOfObject(message.Item);
        emit ListFollowed(message.Code);
        return true;
    default:
        return false;
    }
}

void TObjectTableModel::SortByColumn(int column, bool ascending)
{
    const int layout = GetLayoutRow();
    // Emitted before the persistent indexes are read, since receivers may still create some in
    // response.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Remembers which row object stood at each old position; after the sort this is the only way
    // to tell where an index pointed.
    std::vector<TListViewItem*> oldOrder;
    oldOrder.reserve(FRows.size());
    for (const TListViewItemPtr& row : FRows)
        oldOrder.push_back(row.get());
    std::stable_sort(FRows.begin(), FRows.end(),
                     [layout, column, ascending](const TListViewItemPtr& a, const TListViewItemPtr& b) {
                         // Descending swaps the operands instead of negating the result, so the
                         // comparison stays strict and equal rows keep their order in both
                         // directions.
                         return ascending ? TListViewItem::CompareRows(a.get(), b.get(), layout, column) < 0
                                          : TListViewItem::CompareRows(b.get(), a.get(), layout, column) < 0;
                     });
    if (!before.isEmpty()) {
        QHash<const TListViewItem*, int> newRow;
        for (std::size_t i = 0; i < FRows.size(); ++i)
            newRow.insert(FRows[i].get(), int(i));
        QModelIndexList after;
        after.reserve(before.size());
        // Moves each persistent index along with its row, so selection and current cell stay on
        // the same object. If row A goes from 0 to 2, an index (0, 1) becomes (2, 1).
        for (const QModelIndex& index : before)
            after.append(index.isValid() ? this->index(newRow.value(oldOrder[std::size_t(index.row())]), index.column())
                                         : QModelIndex());
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TObjectTableModel::sort(int column, Qt::SortOrder order)
{
    SortByColumn(column, order == Qt::AscendingOrder);
}

TRowCell TObjectTableModel::CellAt(const QModelIndex& index) const
{
    TRowCell cell;
    // Rejects indexes of another model, such as a proxy, and rows beyond the current end.
    if (!index.isValid() || index.model() != this || index.row() >= int(FRows.size()))
        return cell;
    cell.Row = FRows[std::size_t(index.row())].get();
    cell.ListIndex = ListIndexOfModelRow(index.row());
    cell.Column = index.column();
    cell.Layout = GetLayoutRow();
    cell.Properties = ColumnDisplayProperties(index.column());
    return cell;
}

int TObjectTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FRows.size());
}

int TObjectTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FColumnCount;
}

QVariant TObjectTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || !FHeading)
        return QVariant();
    if (role == Qt::DisplayRole)
        return FHeading->CellText(0, section, GetLayoutRow());
    if (role == Qt::ToolTipRole) {
        const QString hint = FHeading->GetCellHint(0, GetLayoutRow(), 0, section);
        return hint.isEmpty() ? QVariant() : QVariant(hint);
    }
    return QVariant();
}

IObjectObserver::TNotifyFromHandler TObjectTableModel::GetNotifyFromHandler()
{
    return &TModelObservation::DispatchNotifyFrom;
}

void TObjectTableModel::Notify(TObjectMessage message)
{
    HandleListNotification(message);
}

IObjectObserver::TNotifyHandler TObjectTableModel::GetNotifyHandler()
{
    return &TModelObservation::DispatchNotify;
}

void TObjectTableModel::AttachToModel()
{
    // Attaches even when SetList was told not to observe. DetachFromModel keeps FList, so the two
    // can be called in turn.
    if (FList)
        FObservation.Attach(FList);
}

void TObjectTableModel::DetachFromModel()
{
    FObservation.DetachAll();
}

// ---- TGridItemModel -------------------------------------------------------------------------

TGridItemModel::TGridItemModel(QObject* parent) : TRowItemModelBase(parent) {}

void TGridItemModel::SetGridItem(TGridViewItem* item)
{
    beginResetModel();
    // Nothing here frees the item, so it must stay alive until another item or null is set; null
    // leaves the model empty.
    FItem = item;
    FByCounts = false;
    endResetModel();
}

void TGridItemModel::SetGridItemByCounts(TGridViewItem* item)
{
    beginResetModel();
    FItem = item;
    // Takes the column count from the item's own count instead of the layout's number of fields.
    FByCounts = true;
    endResetModel();
}

void TGridItemModel::Reload()
{
    // Row and column counts are read from the item at each call, so views learn of changed counts
    // only through this reset.
    beginResetModel();
    endResetModel();
}

TRowCell TGridItemModel::CellAt(const QModelIndex& index) const
{
    TRowCell cell;
    if (!FItem || !index.isValid() || index.model() != this)
        return cell;
    cell.Row = FItem;
    // List indexes here are grid rows that include the headings. With 2 heading rows, model row 3
    // becomes grid row 5, which the item's CellText turns back into data row 3.
    cell.ListIndex = index.row() + FItem->HeadingRowCount;
    cell.Column = index.column();
    cell.Layout = GetLayoutRow();
    cell.Properties = ColumnDisplayProperties(index.column());
    return cell;
}

int TGridItemModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !FItem)
        return 0;
    // Heading rows are not model rows: 10 grid rows with 2 headings give 8. The result is kept
    // from going negative when the item has fewer rows than headings.
    return std::max(FItem->GetRowCount() - FItem->HeadingRowCount, 0);
}

int TGridItemModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !FItem)
        return 0;
    return std::max(FByCounts ? FItem->GetColumnCount() : FItem->ColumnCountOfRow(GetLayoutRow()), 0);
}

QVariant TGridItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || !FItem || FItem->HeadingRowCount <= 0 || role != Qt::DisplayRole)
        return QVariant();
    // Only the last heading row is shown in the header: with 2 heading rows it is grid row 1,
    // still below the heading count, so CellText returns a field caption.
    return FItem->CellText(FItem->HeadingRowCount - 1, section, GetLayoutRow());
}
