/*
 * Keeps a flat list of rows, shows it through Qt's item model calls and sets up the tree view that
 * displays it. Each row sits on the heap behind a unique_ptr, so a TListItem pointer works as a
 * handle that survives adding, sorting and removing other rows; RowOf turns it back into a row
 * number. Changes are announced through Append, Changed or a begin/end pair, which is how attached
 * views follow. The selection is not stored here but read from the view given to SetView.
 */
#include "views/tables/RowListModel.h"

#include "views/tables/ColumnFitter.h"
#include "views/tables/ProgramImages.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QStyle>

#include <algorithm>

TRowListModel::TRowListModel(int columnCount, QObject* parent) : QAbstractTableModel(parent)
{
    for (int i = 0; i < columnCount; ++i)
        FColumnCaptions.append(QString());
}

TRowListModel::~TRowListModel() = default;

void TRowListModel::SetColumnCount(int count)
{
    // A negative count means no columns. Going from 8 to 5 announces the removal of columns 5 to
    // 7, going back the insertion of 5 to 7. The rows' sub-items are left alone, so texts of a
    // removed column show again when it returns.
    count = std::max(count, 0);
    const int now = ColumnCount();
    if (count > now) {
        beginInsertColumns(QModelIndex(), now, count - 1);
        while (FColumnCaptions.size() < count)
            FColumnCaptions.append(QString());
        endInsertColumns();
    } else if (count < now) {
        beginRemoveColumns(QModelIndex(), count, now - 1);
        FColumnCaptions.resize(count);
        endRemoveColumns();
    }
}

void TRowListModel::SetView(QAbstractItemView* view)
{
    FView = view;
}

TListItem* TRowListModel::Item(int row) const
{
    return row >= 0 && row < Count() ? FRows[std::size_t(row)].get() : nullptr;
}

// Compares addresses in a linear search and never reads through the pointer, so callers use it to
// test a handle before they dereference it.
int TRowListModel::RowOf(const TListItem* item) const
{
    for (std::size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i].get() == item)
            return int(i);
    return -1;
}

const TListItem& TRowListModel::At(int row) const
{
    // Unlike Item, which answers nil, this throws std::out_of_range for a bad row; a negative row
    // turns into a huge std::size_t and throws as well.
    return *FRows.at(std::size_t(row));
}

TListItem& TRowListModel::At(int row)
{
    return *FRows.at(std::size_t(row));
}

int TRowListModel::Append(std::unique_ptr<TListItem> item)
{
    const int row = Count();
    beginInsertRows(QModelIndex(), row, row);
    FRows.push_back(std::move(item));
    endInsertRows();
    return row;
}

void TRowListModel::Changed(int row)
{
    // Without columns there is no valid index to name in the signal, so nothing is sent.
    if (row >= 0 && row < Count() && columnCount() > 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TRowListModel::SortRows(const std::function<bool(const TListItem& a, const TListItem& b)>& less)
{
    emit layoutAboutToBeChanged();
    // Views hold their selection in persistent indexes, which know row numbers and not items. The
    // items are therefore noted before the sort and looked up afterwards: with rows A, B, C and B
    // selected at 1, a sort to C, A, B moves that index to 2.
    const QModelIndexList before = persistentIndexList();
    QList<const TListItem*> items;
    for (const QModelIndex& index : before)
        items.append(Item(index.row()));
    // Only the owning pointers change places; the items stay where they are, so handles and the
    // noted pointers remain good.
    std::stable_sort(FRows.begin(), FRows.end(), [&less](const auto& a, const auto& b) { return less(*a, *b); });
    QModelIndexList after;
    for (int i = 0; i < before.size(); ++i) {
        const int row = RowOf(items.at(i));
        after.append(row >= 0 ? index(row, before.at(i).column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

// ---- ILegacyListView ------------------------------------------------------------------------

void TRowListModel::Clear()
{
    beginResetModel();
    FRows.clear();
    endResetModel();
}

int TRowListModel::AddRow(TObjectBasic* data, const QString& caption, int imageIndex)
{
    auto item = std::make_unique<TListItem>();
    item->Object = data;
    item->Caption = caption;
    item->ImageIndex = imageIndex;
    return Append(std::move(item));
}

TObjectBasic* TRowListModel::RowData(int row) const
{
    // A row never hands out an object that has gone meanwhile (a command on
    // another unit may free what a row shows before the page reads its rows
    // again): the pointer is only compared with the live objects.
    TObjectBasic* object = At(row).Object;
    return object && TObjectBasic::IsValidObject(object) ? object : nullptr;
}

QString TRowListModel::Caption(int row) const
{
    return At(row).Caption;
}

void TRowListModel::SetCaption(int row, const QString& caption)
{
    At(row).Caption = caption;
    Changed(row);
}

int TRowListModel::ImageIndex(int row) const
{
    return At(row).ImageIndex;
}

void TRowListModel::SetImageIndex(int row, int imageIndex)
{
    At(row).ImageIndex = imageIndex;
    Changed(row);
}

int TRowListModel::SubItemCount(int row) const
{
    return int(At(row).SubItems.size());
}

QString TRowListModel::SubItem(int row, int index) const
{
    // An index outside the sub-items gives an empty text; only the row itself has to exist.
    return At(row).SubItems.value(index);
}

void TRowListModel::AddSubItem(int row, const QString& text)
{
    At(row).SubItems.append(text);
    Changed(row);
}

void TRowListModel::ClearSubItems(int row)
{
    At(row).SubItems.clear();
    Changed(row);
}

void TRowListModel::SetColumnCaption(int column, const QString& caption)
{
    if (column < 0 || column >= FColumnCaptions.size())
        return;
    FColumnCaptions[column] = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

// ---- IUserConfigListView ------------------------------------------------------------------------

TListItem* TRowListModel::AddRow(TUserConfigEntry* entry)
{
    auto item = std::make_unique<TListItem>();
    item->Entry = entry;
    // Taken before the move empties `item`. The model owns the row, so the handle is good until
    // DeleteRow, Clear or the end of the model.
    TListItem* handle = item.get();
    Append(std::move(item));
    return handle;
}

void TRowListModel::DeleteRow(TListItem* row)
{
    const int at = RowOf(row);
    if (at < 0)
        return;
    beginRemoveRows(QModelIndex(), at, at);
    FRows.erase(FRows.begin() + at);
    endRemoveRows();
}

void TRowListModel::SetRowTexts(TListItem* row, const QStringList& texts)
{
    const int at = RowOf(row);
    if (at < 0)
        return;
    // The texts A, B, C give the caption A and the sub-items B and C; an empty list blanks the
    // row.
    row->Caption = texts.value(0);
    row->SubItems = texts.mid(1);
    Changed(at);
}

TListItem* TRowListModel::FirstSelectedRow() const
{
    const QList<int> rows = SelectedRows();
    return rows.isEmpty() ? nullptr : Item(rows.first());
}

QList<TListItem*> TRowListModel::SelectedRowItems() const
{
    QList<TListItem*> items;
    for (int row : SelectedRows())
        items.append(Item(row));
    return items;
}

TUserConfigEntry* TRowListModel::RowEntry(TListItem* row) const
{
    // The lookup runs before the dereference, so nil or a handle the list does not hold gives nil.
    return RowOf(row) >= 0 ? row->Entry : nullptr;
}

// ---- IUnitIOListView ------------------------------------------------------------------------------

void TRowListModel::SetMultiSelect(bool multiSelect)
{
    if (FView)
        FView->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection
                                            : QAbstractItemView::SingleSelection);
}

QList<int> TRowListModel::SelectedRows() const
{
    QList<int> rows;
    // A view that shows another model would report that model's row numbers, so it counts as
    // having no selection.
    if (!FView || !FView->selectionModel() || FView->model() != this)
        return rows;
    // The selection lists cells, so a selected row of 8 columns turns up 8 times and is taken
    // once.
    for (const QModelIndex& index : FView->selectionModel()->selectedIndexes())
        if (!rows.contains(index.row()))
            rows.append(index.row());
    // Selection order follows the user's clicks; sorting makes FirstSelectedRow the topmost row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TRowListModel::SelectAndShow(int row)
{
    if (!FView || !FView->selectionModel() || FView->model() != this || row < 0 || row >= Count())
        return;
    const QModelIndex cell = index(row, 0);
    // ClearAndSelect with Rows replaces the old selection by the whole row, and the cell also
    // becomes the current one for the keyboard.
    FView->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    FView->scrollTo(cell);
}

// ---- IUnitDetailListView ------------------------------------------------------------------------------

void TRowListModel::AddRow(const QString& caption, int imageIndex, const QStringList& subItems, TUnitDetail* detail)
{
    auto item = std::make_unique<TListItem>();
    item->Caption = caption;
    item->ImageIndex = imageIndex;
    item->SubItems = subItems;
    item->Detail = detail;
    Append(std::move(item));
}

// ---- Qt model ------------------------------------------------------------------------------------------

int TRowListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a row, and rows have no children; otherwise the tree view would find the
    // whole list again under each row.
    return parent.isValid() ? 0 : Count();
}

int TRowListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount();
}

QVariant TRowListModel::data(const QModelIndex& index, int role) const
{
    const TListItem* item = index.isValid() ? Item(index.row()) : nullptr;
    if (!item)
        return QVariant();
    // Column 0 is the caption and column n is sub-item n - 1, so column 3 reads SubItems[2]. A row
    // with fewer sub-items shows an empty cell.
    if (role == Qt::DisplayRole)
        return index.column() == 0 ? item->Caption : item->SubItems.value(index.column() - 1);
    if (role == Qt::DecorationRole && index.column() == 0 && item->ImageIndex >= 0)
        return ProgramImageIcon(item->ImageIndex);
    return QVariant();
}

QVariant TRowListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return ColumnCaption(section);
    return QVariant();
}

// ---- TRowListView ---------------------------------------------------------------------------------------

TRowListView::TRowListView(QWidget* parent, int columnCount)
    : QTreeView(parent), FModel(new TRowListModel(columnCount, this))
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setModel(FModel);
    // SelectedRows and SelectAndShow need both steps: the view must show this model and be
    // registered with it.
    FModel->SetView(this);
    FFitter = new TColumnFitter(this);
    // A new fitting changes the width the size hints ask for, so the surrounding layout is told to
    // read them again.
    connect(FFitter, &TColumnFitter::Fitted, this, [this] {
        if (FShowsAllColumns)
            updateGeometry();
    });
}

void TRowListView::SetGivenColumnWidth(int column, int width)
{
    FFitter->SetGivenWidth(column, width);
}

void TRowListView::SetShowsAllColumns(bool shows)
{
    FShowsAllColumns = shows;
    updateGeometry();
}

int TRowListView::AllColumnsWidth() const
{
    // Widths still waiting to be fitted would give an outdated sum, so the fitting is done now.
    if (FFitter->FitPending())
        FFitter->FitNow();
    // Room for a vertical scroll bar is kept whether it shows or not.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // With fitted columns of 300, a frame of 1 and a scroll bar of 16 the result is 300 + 2 + 16 =
    // 318.
    return FFitter->FittedWidth() + 2 * frameWidth() + scrollBar;
}

QSize TRowListView::minimumSizeHint() const
{
    QSize hint = QTreeView::minimumSizeHint();
    // Raising the minimum as well as the preferred width keeps a layout from squeezing the
    // columns; the larger value wins, so the base hint is never reduced.
    if (FShowsAllColumns)
        hint.setWidth(std::max(hint.width(), AllColumnsWidth()));
    return hint;
}

QSize TRowListView::sizeHint() const
{
    QSize hint = QTreeView::sizeHint();
    if (FShowsAllColumns)
        hint.setWidth(std::max(hint.width(), AllColumnsWidth()));
    return hint;
}
