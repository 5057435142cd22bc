/*
 * Builds the table page's widgets and wires its buttons, menu items, keys and mouse to three
 * commands: add, edit and delete. Each command ends in a button handler that wraps the work in
 * RunHandledCommand for the object CommandObject picks. Add and delete leave the rows alone: the
 * change comes back as a list message through Notify to the base class's HandleListNotification.
 * The constructors build the controls, so Frame_Table and the menu exist before the other methods
 * need them.
 */
#include "views/tables/FrameViewTableManager.h"

#include "views/tables/ErrorHandler.h"
#include "views/tables/ListViewItemObject.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TFrame_ViewTableManager::TFrame_ViewTableManager(QWidget* parent, TObjectBasic* object, const QString& componentName)
    : TFrame_ViewTableBase(parent, object, componentName)
{
    BuildControls();
}

TFrame_ViewTableManager::TFrame_ViewTableManager(QWidget* parent, TObjectBasic* object, const TObjectArray& objects,
                                                 const QString& componentName)
    : TFrame_ViewTableBase(parent, object, objects, componentName)
{
    BuildControls();
}

void TFrame_ViewTableManager::BuildControls()
{
    const auto button = [this](const char* name, const QString& caption, QStyle::StandardPixmap glyph) {
        auto* made = new QPushButton(style()->standardIcon(glyph), caption, Panel_Control);
        made->setObjectName(QString::fromLatin1(name));
        return made;
    };
    // Made before the first button: the lambda above reads Panel_Control when it is called and
    // uses it as the parent.
    Panel_Control = new QWidget(this);
    Panel_Control->setObjectName(QStringLiteral("Panel_Control"));
    BitBtn_Edit = button("BitBtn_Edit", QStringLiteral("&Edit"), QStyle::SP_FileDialogDetailedView);
    BitBtn_Add = button("BitBtn_Add", QStringLiteral("&Add"), QStyle::SP_FileDialogNewFolder);
    BitBtn_Delete = button("BitBtn_Delete", QStringLiteral("&Delete"), QStyle::SP_TrashIcon);
    BitBtn_MoveDown = button("BitBtn_MoveDown", QStringLiteral("Move &Down"), QStyle::SP_ArrowDown);
    BitBtn_MoveUp = button("BitBtn_MoveUp", QStringLiteral("Move &Up"), QStyle::SP_ArrowUp);
    BitBtn_MoveDown->hide();
    BitBtn_MoveUp->hide();
    auto* buttons = new QHBoxLayout(Panel_Control);
    buttons->setContentsMargins(4, 4, 4, 4);
    for (QPushButton* each : {BitBtn_Edit, BitBtn_Add, BitBtn_Delete, BitBtn_MoveDown, BitBtn_MoveUp})
        buttons->addWidget(each);
    buttons->addStretch(1);

    Panel_Table = new QWidget(this);
    Panel_Table->setObjectName(QStringLiteral("Panel_Table"));
    Frame_Table = new TFrame_DrawGrid(Panel_Table);
    Frame_Table->setObjectName(QStringLiteral("Frame_Table"));
    // Whole rows are selected because the mouse handler asks for selectedRows(), which lists a row
    // only when all its columns are selected.
    Frame_Table->DrawGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* table = new QVBoxLayout(Panel_Table);
    table->setContentsMargins(0, 0, 0, 0);
    table->addWidget(Frame_Table);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel_Control);
    layout->addWidget(Panel_Table, 1);

    PopupMenu_DrawGrid = new QMenu(this);
    PopupMenu_DrawGrid->setObjectName(QStringLiteral("PopupMenu_DrawGrid"));
    const auto item = [this](const char* name, const QString& caption) {
        QAction* action = PopupMenu_DrawGrid->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    pum_Add = item("pum_Add", QStringLiteral("&Add"));
    pum_Edit = item("pum_Edit", QStringLiteral("&Edit"));
    pum_Delete = item("pum_Delete", QStringLiteral("&Delete"));
    pum_MoveUp = item("pum_MoveUp", QStringLiteral("Move &Up"));
    pum_MoveDown = item("pum_MoveDown", QStringLiteral("Move &Down"));
    pum_MoveUp->setVisible(false);
    pum_MoveDown->setVisible(false);

    connect(BitBtn_Add, &QPushButton::clicked, this, [this] { BitBtn_AddClick(); });
    connect(BitBtn_Edit, &QPushButton::clicked, this, [this] { BitBtn_EditClick(); });
    connect(BitBtn_Delete, &QPushButton::clicked, this, [this] { BitBtn_DeleteClick(); });
    connect(pum_Add, &QAction::triggered, this, [this] { pum_AddClick(); });
    connect(pum_Edit, &QAction::triggered, this, [this] { pum_EditClick(); });
    connect(pum_Delete, &QAction::triggered, this, [this] { pum_DeleteClick(); });
    Frame_Table->OnKeyDown = [this](QKeyEvent* event) { return Frame_TableDrawGridKeyDown(event); };
    Frame_Table->OnMouseDown = [this](QMouseEvent* event) { Frame_TableDrawGridMouseDown(event); };
    Frame_Table->OnDblClick = [this] { Frame_TableDrawGridDblClick(); };
}

void TFrame_ViewTableManager::PrepareShow()
{
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    // Calling this again changes nothing: a parent with a layout takes the frame only when indexOf
    // does not find it there yet.
    if (!parent->layout()) {
        auto* fill = new QVBoxLayout(parent);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(this);
    } else if (parent->layout()->indexOf(this) < 0) {
        parent->layout()->addWidget(this);
    }
}

void TFrame_ViewTableManager::Notify(TObjectMessage message)
{
    HandleListNotification(message, Frame_Table);
}

void TFrame_ViewTableManager::RebuildTable()
{
    AddHeading();
    AddObjectRowsToTable();
}

void TFrame_ViewTableManager::AddHeading()
{
    AddHeadingRow(Frame_Table);
}

void TFrame_ViewTableManager::AddObjectRowsToTable()
{
    AddObjectRows(Frame_Table);
}

// Goes straight to the base class's AddHeadingRow and AddListRows; a subclass that overrides
// AddHeading or AddListRowsToTable does not change this path.
void TFrame_ViewTableManager::BuildTableFromList()
{
    BuildFromList(Frame_Table);
}

void TFrame_ViewTableManager::AddListRowsToTable()
{
    AddListRows(Frame_Table);
}

void TFrame_ViewTableManager::AfterTableBuilt() {}

void TFrame_ViewTableManager::DeleteSelected()
{
    TListViewItem* row = Frame_Table->CurrentRow();
    if (!row)
        return;
    // Read now, because the row may be gone once the list has deleted the object. The list is the
    // object's own owner, not BoundList, so deleting also works on a page bound to an array.
    TObjectBasic* object = row->GetBoundObject();
    TObjectListBase* list = AsObjectBase(object) ? OwnerListOf(object) : nullptr;
    if (!list)
        return;
    // The list's 1528 takes the row away.
    if (list->DeleteWithConfirm(TObjectArray(), object) == 1)
        Frame_Table->DrawGrid->viewport()->update();
}

void TFrame_ViewTableManager::EditSelected()
{
    // A dialog result of 1 refreshes the rows; another result, such as the 0 for an object that is
    // no TObjectBase, leaves the table as it was.
    TListViewItem* row = Frame_Table->CurrentRow();
    if (!row)
        return;
    // The rows show the edited values (and their columns widen for them).
    if (row->EditBoundObject(this, TObjectArray()) == 1)
        Frame_Table->Model()->RefreshAll();
}

void TFrame_ViewTableManager::ClearTable()
{
    Frame_Table->ClearRows();
}

TObjectBasic* TFrame_ViewTableManager::CommandObject() const
{
    if (BoundObject)
        return BoundObject;
    if (!BoundObjects.isEmpty())
        return BoundObjects.first();
    const TListViewItem* row = Frame_Table->CurrentRow();
    return row ? row->GetBoundObject() : nullptr;
}

// The dialog's result is not used here: a new item gets its row through the list's message.
void TFrame_ViewTableManager::BitBtn_AddClick()
{
    // One command: a full list refuses with its message and the table stays
    // as it is; a write that fails puts the project back and reads it again
    // (this page with it) before its one message.
    RunHandledCommand(CommandObject(), [this] { AddWithDialog(); });
}

void TFrame_ViewTableManager::BitBtn_EditClick()
{
    RunHandledCommand(CommandObject(), [this] { EditSelected(); });
}

void TFrame_ViewTableManager::BitBtn_DeleteClick()
{
    RunHandledCommand(CommandObject(), [this] { DeleteSelected(); });
}

// The menu items go through the button handlers, so a command runs under the same
// RunHandledCommand wherever it was started.
void TFrame_ViewTableManager::pum_AddClick()
{
    BitBtn_AddClick();
}

void TFrame_ViewTableManager::pum_EditClick()
{
    BitBtn_EditClick();
}

void TFrame_ViewTableManager::pum_DeleteClick()
{
    BitBtn_DeleteClick();
}

void TFrame_ViewTableManager::Frame_TableDrawGridDblClick()
{
    // The cell is the one from the last mouse-down, so a double click on the empty part of the
    // table opens no dialog even when a row is current.
    if (Frame_Table->MouseDownOnDataCell())
        BitBtn_EditClick();
}

// The listed keys answer true even when no row is current and nothing happens, so they still count
// as taken.
bool TFrame_ViewTableManager::Frame_TableDrawGridKeyDown(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Menu:
        PopupAtSelection(Frame_Table, PopupMenu_DrawGrid);
        return true;
    case Qt::Key_Delete:
        BitBtn_DeleteClick();
        return true;
    // Opens the edit dialog in place of the grid's in-place editor.
    case Qt::Key_F2:
        BitBtn_EditClick();
        return true;
    case Qt::Key_F5:
        RunHandled([this] { RefreshView(); });
        return true;
    default:
        return false;
    }
}

void TFrame_ViewTableManager::Frame_TableDrawGridMouseDown(QMouseEvent* event)
{
    // Has to come first: it records the cell and the position that the tests and the menu below
    // use.
    Frame_Table->DrawGridMouseDown(event);
    if (event->button() != Qt::RightButton || !Frame_Table->MouseDownOnDataCell())
        return;
    // Only on a selected row: the selection is the one before this click.
    const QModelIndexList selected = Frame_Table->DrawGrid->selectionModel()->selectedRows();
    // selectedRows() promises no order, so the topmost row is searched for; -1 means nothing is
    // selected. With rows 4, 2 and 3 selected top becomes 2, and a right click opens the menu on
    // row 2 but not on row 3 or 4.
    int top = -1;
    for (const QModelIndex& index : selected)
        if (top < 0 || index.row() < top)
            top = index.row();
    if (top >= 0 && top == Frame_Table->MouseDownCell().row())
        PopupAtMouse(Frame_Table, PopupMenu_DrawGrid);
}
