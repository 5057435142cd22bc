// The I/O grid of the mapping dialog: a draw-grid frame that shows one I/O
// association through its grid item (IOAssociationViews.h), with the popup
// menu "Add", "Delete", "Edit - F2" and the keys Space and the menu key
// (popup), Insert (add a row) and Delete (delete the current row).
//
// The frame makes and owns the grid item of each association it is asked
// to show, so the dialog switches between its single, block and random
// associations with ShowAssociation; every change an item makes repaints
// the grid and is announced by Changed().
#pragma once

#include "views/n8/associations/IOAssociationViews.h"
#include "views/tables/FrameDrawGrid.h"

#include <vector>

class QAction;
class QMenu;
class TUnit;

class TFrame_ViewIOAssociation : public TFrame_DrawGrid
{
    Q_OBJECT
public:
    explicit TFrame_ViewIOAssociation(QWidget* parent = nullptr);
    ~TFrame_ViewIOAssociation() override;

    QMenu* PopupMenu_DrawGrid = nullptr;
    QAction* Popup_Add = nullptr;
    QAction* Popup_Delete = nullptr;
    QAction* Popup_Edit = nullptr;

    // Shows the association in the grid through its grid item (made on the
    // first call for that association and loaded then); nil shows nothing.
    TIOAssociationBaseView* ShowAssociation(TIOAssociationBase* association);
    TIOAssociationBaseView* Item() const { return FItem; }
    TIOAssociationSingleView* SingleItem() const { return dynamic_cast<TIOAssociationSingleView*>(FItem); }
    TIOAssociationBlockView* BlockItem() const { return dynamic_cast<TIOAssociationBlockView*>(FItem); }
    TIOAssociationRandomView* RandomItem() const { return dynamic_cast<TIOAssociationRandomView*>(FItem); }

    // The destination unit of every item made (and of their associations).
    void SetRemoteUnit(TUnit* unit);
    // The unit that owns the mapping, for every item made (associations
    // shown later take theirs from the association).
    void SetLocalUnit(TUnit* unit);
    // The shown item's register count fits its maximum (true without one);
    // the dialog shows "To many IO" while it does not.
    bool IsRegisterCountAllowed() const;
    // The shown item is valid (false without one).
    bool IsAssociationValid() const;
    // Apply: the random association loses its empty pairs.
    void RemoveEmptyRows();
    // An in-place editor still open in the grid gives its choice to its row
    // and closes, so that the association holds what the user chose: the
    // choice of a drop-down whose list is open is the entry the list
    // highlights; a spin editor takes the number typed into it.
    void CommitOpenEditor();
    // The dialog's "IO Count".
    void SetRowCount(int count);

    // Whether the popup applies to a cell (and prepares its actions).
    bool PopupAppliesTo(const QModelIndex& cell);
    bool CanPopupAtCurrentCell() override;
    bool CanPopupAtMouseCell() override;
    // Repaints after a change of the item (a new row count reloads the
    // grid).
    void RefreshGrid();

signals:
    // After every change of the shown association or its rows.
    void Changed();

private:
    bool KeyDown(QKeyEvent* event);
    void MouseDown(QMouseEvent* event);
    void ItemChanged(TIOAssociationBaseView* item);

    std::vector<TIOAssociationViewPtr> FItems;
    TIOAssociationBaseView* FItem = nullptr;
    int FShownRows = -1;
    // The data row the popup was opened for.
    int FPopupRow = -1;
};
