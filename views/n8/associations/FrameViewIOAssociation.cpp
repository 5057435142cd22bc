/*
 * Presents one I/O association at a time in a draw grid and turns menu, key and mouse input into
 * calls on the grid item that stands for it. ShowAssociation finds or makes the item, keeps it in
 * FItems and makes it the shown one, FItem. User edits go from the grid to the item, and the item
 * answers through OnItemChanged, which leads to ItemChanged, RefreshGrid and the Changed signal.
 * FShownRows and FPopupRow hold what the grid last displayed and where the menu was opened. The
 * grid must let go of an item before that item is destroyed.
 */
#include "views/n8/associations/FrameViewIOAssociation.h"

#include "views/tables/CanvasFunctions.h"
#include "views/tables/ErrorHandler.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <utility>

namespace {

// The grid columns: local image, local name, local number, remote image,
// remote name, remote number.
constexpr int RemoteNameColumn = 4;

// The item's association is alive and is still the one it observes (not a
// new object at the same place).
bool IsShowable(TIOAssociationBaseView* item)
{
    TIOAssociationBase* association = item->Association();
    // The validity test comes before HasObserver because the stored pointer may outlive its
    // association, and calling into it would then be undefined.
    return association && TObjectBasic::IsValidObject(association) && association->HasObserver(item);
}

bool IsEditColumn(int column)
{
    return column == 1 || column == 2 || column == 4 || column == 5;
}

} // namespace

TFrame_ViewIOAssociation::TFrame_ViewIOAssociation(QWidget* parent) : TFrame_DrawGrid(parent)
{
    setObjectName(QStringLiteral("Frame_IOAssociation"));
    PopupMenu_DrawGrid = new QMenu(this);
    PopupMenu_DrawGrid->setObjectName(QStringLiteral("PopupMenu_DrawGrid"));
    Popup_Add = PopupMenu_DrawGrid->addAction(QStringLiteral("Add"));
    Popup_Add->setObjectName(QStringLiteral("Popup_Add"));
    Popup_Delete = PopupMenu_DrawGrid->addAction(QStringLiteral("Delete"));
    Popup_Delete->setObjectName(QStringLiteral("Popup_Delete"));
    Popup_Edit = PopupMenu_DrawGrid->addAction(QStringLiteral("Edit - F2"));
    Popup_Edit->setObjectName(QStringLiteral("Popup_Edit"));
    // FItem is read when the action fires, not when it is connected, so the menu acts on whichever
    // association is shown at that moment.
    connect(Popup_Add, &QAction::triggered, this, [this] {
        if (FItem)
            RunHandled([&] { FItem->AddRow(); });
    });
    connect(Popup_Delete, &QAction::triggered, this, [this] {
        // Deletes the row remembered by PopupAppliesTo, not the grid's current row, since a right
        // click may be on another cell.
        if (FItem && FPopupRow >= 0)
            RunHandled([&] { FItem->DeleteRow(FPopupRow); });
    });
    connect(Popup_Edit, &QAction::triggered, this, [this] {
        if (DrawGrid->currentIndex().isValid())
            DrawGrid->edit(DrawGrid->currentIndex());
    });
    OnKeyDown = [this](QKeyEvent* event) { return KeyDown(event); };
    OnMouseDown = [this](QMouseEvent* event) { MouseDown(event); };
    DrawGrid->setMouseTracking(true);
    DrawGrid->horizontalHeader()->setStretchLastSection(true);
}

TFrame_ViewIOAssociation::~TFrame_ViewIOAssociation()
{
    // The grid lets go of the item before the items go.
    ClearGridItem();
    FItem = nullptr;
}

TIOAssociationBaseView* TFrame_ViewIOAssociation::ShowAssociation(TIOAssociationBase* association)
{
    TIOAssociationBaseView* item = nullptr;
    // Items of associations that are gone (an item keeps observing its
    // association for its whole life) go first.
    if (FItem && !IsShowable(FItem))
        ClearGridItem();
    // FItem may point to an item erased here until it is set again further down, so nothing in
    // between may use it.
    std::erase_if(FItems, [](const TIOAssociationViewPtr& made) { return !IsShowable(made.get()); });
    if (association) {
        for (const TIOAssociationViewPtr& made : FItems)
            if (made->Association() == association)
                item = made.get();
        // An association shown before gets its old item back, with its rows and observer link
        // intact; just a first showing makes and loads one.
        if (!item) {
            TIOAssociationViewPtr made = association->CreateGridItem(this);
            if (made) {
                item = made.get();
                item->SetOwnerView(nullptr);
                item->OnItemChanged = [this, item] { ItemChanged(item); };
                FItems.push_back(std::move(made));
                RunHandled([&] { item->LoadView(); });
            }
        }
    }
    // The frame's own pointer is set before the grid gets the item, and the row count is noted
    // after both, so RefreshGrid has a true value to compare with. With no item the count is -1,
    // which no real row count equals.
    FItem = item;
    SetGridItem(item);
    FShownRows = item ? item->GetDataRowCount() : -1;
    if (item) {
        DrawGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
        DrawGrid->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Fixed);
        // The image columns keep their width; the others widen for longer
        // names and numbers.
        for (const auto& [column, width] : {std::pair{0, 24}, {3, 24}, {1, 170}, {4, 170}, {2, 80}, {5, 80}})
            SetGivenColumnWidth(column, width);
    }
    return item;
}

void TFrame_ViewIOAssociation::SetRemoteUnit(TUnit* unit)
{
    // Runs over the hidden items too, so a later switch to another association shows it with the
    // same unit.
    for (const TIOAssociationViewPtr& item : FItems)
        RunHandled([&] { item->SetRemoteUnit(unit); });
}

void TFrame_ViewIOAssociation::SetLocalUnit(TUnit* unit)
{
    for (const TIOAssociationViewPtr& item : FItems)
        RunHandled([&] { item->SetLocalUnit(unit); });
}

bool TFrame_ViewIOAssociation::IsRegisterCountAllowed() const
{
    if (!FItem || !FItem->Association())
        return true;
    // Example: a block on two-register values allows 64 registers, so a count of 70 gives false,
    // while a block of bits may go up to 1024.
    return FItem->GetMaxRegisterCount() >= FItem->Association()->GetCount();
}

bool TFrame_ViewIOAssociation::IsAssociationValid() const
{
    return FItem && FItem->IsValid();
}

void TFrame_ViewIOAssociation::RemoveEmptyRows()
{
    if (FItem)
        FItem->RemoveEmptyRows();
}

void TFrame_ViewIOAssociation::CommitOpenEditor()
{
    QAbstractItemDelegate* delegate = DrawGrid->itemDelegate();
    // Qt puts cell editors directly under the viewport, so deeper widgets, such as the line edit
    // inside a spin box, are left out. The list is a copy, and closing an editor does not disturb
    // the loop.
    const QList<QWidget*> children = DrawGrid->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* editor : children) {
        IInPlaceEditor* inPlace = AsInPlaceEditor(editor);
        // An editor closed with Esc, or already on its way out, has no
        // choice to give.
        if (!inPlace || !inPlace->GetReportValue())
            continue;
        if (TComboBoxTemp* combo = AsComboBoxTemp(editor)) {
            QAbstractItemView* list = combo->view();
            if (list && list->isVisible()) {
                // The highlighted row is read before the list is hidden, because the combo's own
                // current index does not yet hold it.
                const int row = list->currentIndex().row();
                combo->hidePopup();
                // The change reports to the row (its failure is shown).
                if (row >= 0 && row != combo->currentIndex())
                    combo->setCurrentIndex(row);
            }
        } else if (TSpinEditTemp* spin = AsSpinEditTemp(editor)) {
            // Makes the spin box turn its typed text into its value now; otherwise a number still
            // being typed would be lost on closing.
            spin->interpretText();
        }
        // Reporting ends before the close request, so closing cannot give the choice a second time
        // and a repeated call skips this editor.
        inPlace->SetReportValue(false);
        if (delegate)
            emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TFrame_ViewIOAssociation::SetRowCount(int count)
{
    if (FItem)
        RunHandled([&] { FItem->SetRowCount(count); });
}

void TFrame_ViewIOAssociation::ItemChanged(TIOAssociationBaseView* item)
{
    // SetRemoteUnit and SetLocalUnit also change items that are not shown; these need no repaint
    // but are still announced.
    if (item == FItem)
        RefreshGrid();
    emit Changed();
}

void TFrame_ViewIOAssociation::RefreshGrid()
{
    if (!FItem)
        return;
    const int rows = FItem->GetDataRowCount();
    if (rows != FShownRows) {
        FShownRows = rows;
        const QModelIndex current = DrawGrid->currentIndex();
        GridModel()->Reload();
        // The reload drops the current cell, so it is set again and held within the new rows: with
        // row 5 current and 3 rows left, row 2 becomes current.
        if (current.isValid())
            DrawGrid->setCurrentIndex(GridModel()->index(std::min(current.row(), rows - 1), current.column()));
    } else {
        GridModel()->RefreshAll();
    }
    DrawGrid->viewport()->update();
}

bool TFrame_ViewIOAssociation::PopupAppliesTo(const QModelIndex& cell)
{
    // Cleared first, so a cell the popup does not apply to leaves no old row for Delete to act on.
    FPopupRow = -1;
    if (!FItem || !cell.isValid())
        return false;
    const int column = cell.column();
    const int row = cell.row();
    if (column == RemoteNameColumn && !FItem->RemoteUnit())
        return false;
    const bool random = RandomItem() != nullptr;
    // Outside the random association the menu offers editing alone, and just in row 0: a single
    // association has one row, and the further rows of a block are computed from its first.
    if (!random && (row != 0 || !IsEditColumn(column)))
        return false;
    Popup_Add->setVisible(random);
    Popup_Delete->setVisible(random);
    Popup_Edit->setVisible(IsEditColumn(column));
    FPopupRow = row;
    return true;
}

bool TFrame_ViewIOAssociation::CanPopupAtCurrentCell()
{
    // The keyboard popup works on the current cell, while the mouse popup works on the cell that
    // was pressed.
    return PopupAppliesTo(DrawGrid->currentIndex());
}

bool TFrame_ViewIOAssociation::CanPopupAtMouseCell()
{
    return PopupAppliesTo(MouseDownCell());
}

bool TFrame_ViewIOAssociation::KeyDown(QKeyEvent* event)
{
    DrawGridKeyDown(event);
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Menu:
        if (CanPopupAtCurrentCell())
            PopupAtSelection(PopupMenu_DrawGrid);
        return true;
    case Qt::Key_Insert:
        if (FItem)
            RunHandled([&] { FItem->AddRow(); });
        return true;
    case Qt::Key_Delete:
        if (FItem && DrawGrid->currentIndex().isValid()) {
            // The row is copied out first, since deleting it can reload the grid and move the
            // current cell.
            const int row = DrawGrid->currentIndex().row();
            RunHandled([&] { FItem->DeleteRow(row); });
        }
        return true;
    default:
        return false;
    }
}

void TFrame_ViewIOAssociation::MouseDown(QMouseEvent* event)
{
    DrawGridMouseDown(event);
    // The base handling runs first, and the test after it asks for the pressed cell through
    // MouseDownCell.
    if (event->button() == Qt::RightButton && CanPopupAtMouseCell())
        PopupAtMouse(PopupMenu_DrawGrid);
}
