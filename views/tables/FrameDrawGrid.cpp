/*
 * Shows either a list of row objects or one grid item in the same table, by switching the table
 * between FModel and FGridModel. TDrawGrid hands its key, mouse and current-cell events to the
 * frame, and CellInput passes them on to the row object behind the cell. Widths asked for by the
 * rows' fields go to the column fitter as minimums. The fitter follows one model at a time, so a
 * switch of models has to go through ShowModel.
 */
#include "views/tables/FrameDrawGrid.h"

#include "foundation/core/Rescale.h"
#include "views/tables/ColumnFitter.h"
#include "views/tables/ErrorHandler.h"
#include "views/tables/RowItemDelegate.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

// ---- TDrawGrid --------------------------------------------------------------------------------

TDrawGrid::TDrawGrid(TFrame_DrawGrid* frame) : QTableView(frame), FFrame(frame)
{
    setObjectName(QStringLiteral("DrawGrid"));
}

// The empty body turns off Qt's type-ahead search, so typing a letter does not move the current
// cell.
void TDrawGrid::keyboardSearch(const QString&) {}

void TDrawGrid::keyPressEvent(QKeyEvent* event)
{
    // Once set, OnKeyDown replaces DrawGridKeyDown. Answering true ends the key here; answering
    // false still lets the table navigate or edit, but DrawGridKeyDown is not called.
    if (FFrame->OnKeyDown) {
        if (FFrame->OnKeyDown(event)) {
            event->accept();
            return;
        }
    } else {
        FFrame->DrawGridKeyDown(event);
    }
    QTableView::keyPressEvent(event);
}

void TDrawGrid::keyReleaseEvent(QKeyEvent* event)
{
    FFrame->DrawGridKeyUp(event);
    QTableView::keyReleaseEvent(event);
}

void TDrawGrid::mousePressEvent(QMouseEvent* event)
{
    // The frame hears the press before the table does, because the table may move the current cell
    // and so call DrawGridSelectCell during its own handling.
    if (FFrame->OnMouseDown)
        FFrame->OnMouseDown(event);
    else
        FFrame->DrawGridMouseDown(event);
    QTableView::mousePressEvent(event);
}

void TDrawGrid::mouseReleaseEvent(QMouseEvent* event)
{
    // The table finishes first, including any editor it opens on a selected cell; only then does
    // the row get its click.
    QTableView::mouseReleaseEvent(event);
    FFrame->DrawGridMouseUp(event);
}

void TDrawGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // With OnDblClick set, the table's own double-click handling is left out, so the DoubleClicked
    // edit trigger does not fire. The press goes straight to QTableView, so OnMouseDown does not
    // hear it a second time.
    if (FFrame->OnDblClick) {
        // The frame's handler decides; the press still reaches the grid.
        QTableView::mousePressEvent(event);
        FFrame->OnDblClick();
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
    FFrame->DrawGridDblClick();
}

void TDrawGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Losing the current cell, as when the model is reset, is not reported to the rows.
    if (current.isValid() && current != previous)
        FFrame->DrawGridSelectCell(current);
}

// ---- TFrame_DrawGrid ----------------------------------------------------------------------------

TFrame_DrawGrid::TFrame_DrawGrid(QWidget* parent) : TFrame_Base(parent, QStringLiteral("Frame_DrawGrid"))
{
    resize(244, 145);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    FModel = new TObjectTableModel(this);
    FGridModel = new TGridItemModel(this);
    FDelegate = new TRowItemDelegate(this);
    DrawGrid = new TDrawGrid(this);
    DrawGrid->setModel(FModel);
    DrawGrid->setItemDelegate(FDelegate);
    DrawGrid->setShowGrid(true);
    DrawGrid->verticalHeader()->hide();
    DrawGrid->verticalHeader()->setDefaultSectionSize(24);
    // Interactive sections can be sized by both the user and the fitter; the fitter passes over
    // stretched, fixed and contents-sized ones.
    DrawGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DrawGrid->horizontalHeader()->setSectionsClickable(true);
    DrawGrid->horizontalHeader()->setHighlightSections(false);
    DrawGrid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked |
                              QAbstractItemView::SelectedClicked);
    DrawGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DrawGrid);
    connect(DrawGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (SortOnHeaderClick)
            SortByHeaderClick(section);
    });
    // Made after setModel, since its constructor starts following the model the grid has at that
    // moment. It is the grid's child and is deleted with it.
    FColumnFitter = new TColumnFitter(DrawGrid);
    // What an in-place editor leaves in the row is shown whole.
    connect(FDelegate, &QAbstractItemDelegate::closeEditor, FColumnFitter,
            [this] { FColumnFitter->FitLater(DrawGrid->currentIndex().row()); });
}

TFrame_DrawGrid::~TFrame_DrawGrid()
{
    // The grid (with any open editor) goes while its models and delegate
    // still live; the rows follow with the model.
    delete DrawGrid;
    DrawGrid = nullptr;
}

bool TFrame_DrawGrid::CanPopupAtCurrentCell()
{
    return true;
}

bool TFrame_DrawGrid::CanPopupAtMouseCell()
{
    return true;
}

void TFrame_DrawGrid::SetGridItem(TGridViewItem* item)
{
    // The item goes in before the switch, so the table meets a model that is already filled. A
    // null item brings the list of rows back.
    FGridModel->SetGridItem(item);
    ShowModel(item ? static_cast<QAbstractItemModel*>(FGridModel) : FModel);
}

void TFrame_DrawGrid::SetGridItemByCounts(TGridViewItem* item)
{
    FGridModel->SetGridItemByCounts(item);
    ShowModel(item ? static_cast<QAbstractItemModel*>(FGridModel) : FModel);
}

void TFrame_DrawGrid::ShowModel(QAbstractItemModel* model)
{
    // Replacing one grid item by another keeps the same model, and so the table's selection model
    // and the fitter's connections.
    if (DrawGrid->model() == model)
        return;
    // FollowModel reads the model from the view, so the view must have it first. Until then the
    // fitter skips its fittings, as the two models differ.
    DrawGrid->setModel(model);
    FColumnFitter->FollowModel();
}

void TFrame_DrawGrid::ClearGridItem()
{
    SetGridItem(nullptr);
}

void TFrame_DrawGrid::Invalidate()
{
    if (InSingleItemMode())
        FGridModel->Reload();
    // Row objects can change their texts without a signal from the model, so the cells are painted
    // again and the fitter is told that any row may have changed.
    DrawGrid->viewport()->update();
    FColumnFitter->FitLater();
}

TGridViewItem* TFrame_DrawGrid::GetGridItem() const
{
    return FGridModel->GetGridItem();
}

TRowItemModelBase* TFrame_DrawGrid::ActiveModel() const
{
    return InSingleItemMode() ? static_cast<TRowItemModelBase*>(FGridModel) : FModel;
}

// The row functions from here to RowAt work on FModel even while a grid item is shown; their
// effect is seen once the item is cleared.
void TFrame_DrawGrid::AddRow(TListViewItemPtr row, int position)
{
    FModel->AddRow(std::move(row), position);
}

void TFrame_DrawGrid::DeleteRowsFrom(int index)
{
    FModel->DeleteRowsFrom(index);
}

void TFrame_DrawGrid::DeleteRowOfObject(const TObjectBasic* object)
{
    FModel->DeleteRowOfObject(object);
}

void TFrame_DrawGrid::DeleteRow(int index)
{
    FModel->DeleteRow(index);
}

void TFrame_DrawGrid::ClearRows()
{
    FModel->ClearRows();
}

int TFrame_DrawGrid::RowCount() const
{
    return FModel->RowCount();
}

TListViewItem* TFrame_DrawGrid::RowAt(int index) const
{
    return FModel->RowAt(index);
}

TListViewItem* TFrame_DrawGrid::CurrentRow() const
{
    // In this mode the current index belongs to FGridModel, so its row number does not point into
    // the list of rows.
    if (InSingleItemMode())
        return nullptr;
    const QModelIndex current = DrawGrid->currentIndex();
    return current.isValid() ? FModel->RowAt(TObjectTableModel::ListIndexOfModelRow(current.row())) : nullptr;
}

void TFrame_DrawGrid::SetColumnCount(int count)
{
    FModel->SetColumnCount(count);
}

// Counts the columns of the model on show, while SetColumnCount changes only FModel; with a grid
// item shown the two can differ.
int TFrame_DrawGrid::ColumnCount() const
{
    return ActiveModel()->columnCount();
}

int TFrame_DrawGrid::ColumnWidthOfColumn(int column) const
{
    // The heading row speaks for the whole list; a grid item speaks for itself. With neither, -1
    // tells ApplyColumnWidths to leave the column as it is.
    const TListViewItem* row = InSingleItemMode() ? GetGridItem() : FModel->HeadingRow();
    if (!row)
        return -1;
    return row->GetFieldColumnWidth(row->FieldAt(GetLayoutRow(), column));
}

// Widths are read at the time of the call, for the current layout and model; SetLayoutRow does not
// call this itself.
void TFrame_DrawGrid::ApplyColumnWidths()
{
    for (int column = 0; column < ColumnCount(); ++column) {
        const int width = ColumnWidthOfColumn(column);
        if (width >= 0)
            SetGivenColumnWidth(column, width);
    }
}

void TFrame_DrawGrid::SetGivenColumnWidth(int column, int width)
{
    FColumnFitter->SetGivenWidth(column, width);
}

int TFrame_DrawGrid::GetLayoutRow() const
{
    return FModel->GetLayoutRow();
}

void TFrame_DrawGrid::SetLayoutRow(int layout)
{
    // Both models get the layout, so switching between them keeps it and GetLayoutRow need ask
    // only one.
    FModel->SetLayoutRow(layout);
    FGridModel->SetLayoutRow(layout);
}

TDisplayProperties TFrame_DrawGrid::ColumnDisplayProperties(int column) const
{
    return ActiveModel()->ColumnDisplayProperties(column);
}

QPoint TFrame_DrawGrid::SelectionPopupPosition() const
{
    QModelIndex cell = DrawGrid->currentIndex();
    const QModelIndexList selected =
        DrawGrid->selectionModel() ? DrawGrid->selectionModel()->selectedIndexes() : QModelIndexList();
    // Finds the topmost selected cell, and the leftmost within its row, starting from the current
    // cell. With (5,1) current and (3,4) and (3,2) selected, row 3 beats row 5, then column 2
    // beats column 4, giving (3,2).
    for (const QModelIndex& index : selected)
        if (!cell.isValid() || index.row() < cell.row() ||
            (index.row() == cell.row() && index.column() < cell.column()))
            cell = index;
    const QRect rect = DrawGrid->visualRect(cell);
    return DrawGrid->viewport()->mapToGlobal(
        QPoint(rect.left() + ScalePixels(10), ScalePixels((rect.top() + rect.bottom()) / 2)));
}

void TFrame_DrawGrid::PopupAtSelection(QMenu* menu)
{
    // popup returns at once, so the menu has to outlive this call.
    if (menu)
        menu->popup(SelectionPopupPosition());
}

void TFrame_DrawGrid::PopupAtMouse(QMenu* menu)
{
    // Opens where DrawGridMouseDown last recorded a press, not where the pointer is now.
    if (menu)
        menu->popup(DrawGrid->viewport()->mapToGlobal(FMouseDownPosition));
}

void TFrame_DrawGrid::SortByHeaderClick(int column)
{
    if (InSingleItemMode() || column < 0)
        return;
    // FSortState holds the column plus one, negative for descending, so that column 0 has a sign
    // too. Clicking column 2 while the state is 3 gives descending and -3; the next click finds
    // -3, not 3, and sorts ascending again.
    const bool ascending = FSortState != column + 1;
    RunHandled([&] { FModel->SortByColumn(column, ascending); });
    FSortState = ascending ? column + 1 : -(column + 1);
    DrawGrid->horizontalHeader()->setSortIndicatorShown(true);
    DrawGrid->horizontalHeader()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TFrame_DrawGrid::CellInput(const QModelIndex& cell, const TCellInputEvent& event)
{
    // Keys, clicks and moves of the current cell all pass through here. A cell with no row behind
    // it is ignored, and an exception from a row is shown instead of escaping into Qt's event
    // handling.
    const TRowCell target = ActiveModel()->CellAt(cell);
    if (!target.Row)
        return;
    RunHandled([&] {
        target.Row->CellInput(DrawGrid, target.ListIndex, event, target.Properties, target.Column, target.Layout);
    });
}

void TFrame_DrawGrid::DrawGridKeyDown(QKeyEvent* event)
{
    // F2 is left to the table, whose EditKeyPressed trigger opens the in-place editor.
    if (event->key() == Qt::Key_F2)
        return;
    CellInput(DrawGrid->currentIndex(), {ciKeyDown, quint16(event->key()), event->modifiers()});
}

void TFrame_DrawGrid::DrawGridKeyUp(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F2)
        return;
    CellInput(DrawGrid->currentIndex(), {ciKeyUp, quint16(event->key()), event->modifiers()});
}

void TFrame_DrawGrid::DrawGridMouseDown(QMouseEvent* event)
{
    FMouseDownPosition = event->position().toPoint();
    FMouseDownCell = DrawGrid->indexAt(FMouseDownPosition);
}

void TFrame_DrawGrid::DrawGridMouseUp(QMouseEvent* event)
{
    if (!ClickEvents)
        return;
    // The click goes to the cell that was pressed: pressing in row 2 and releasing over row 4
    // still clicks row 2.
    CellInput(FMouseDownCell, {ciClick, 0, event->modifiers()});
    DrawGrid->viewport()->update();
}

void TFrame_DrawGrid::DrawGridDblClick() {}

void TFrame_DrawGrid::DrawGridSelectCell(const QModelIndex& cell)
{
    // A move by keyboard reaches the row as a click as well. With ClickEvents on, a mouse click
    // into another cell can reach the row twice, here and at the release.
    CellInput(cell, {ciClick, 0, Qt::NoModifier});
}

TFrame_DrawGrid* AsDrawGrid(QObject* object)
{
    // Null for a null object or one of another class, so callers must check the answer.
    return qobject_cast<TFrame_DrawGrid*>(object);
}
