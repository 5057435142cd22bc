/*
 * Keeps the shown page in step with the node selected in the project tree and runs the tree's
 * context menu. A move first passes Main_TreeViewChanging, which may refuse it, settles a pending
 * entry and has the shown page store its values; Main_TreeViewChange then shows the page of the
 * new node. Both are skipped while FRemovingNodes is above zero, when the tree itself is moving or
 * deleting nodes. A right click and the Return key both go through PrepareTreePopup, which sets
 * the entries and remembers the node the menu is for.
 */
#include "app/mainwindow/TreeController.h"

#include "app/mainwindow/MainWindowContext.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/pages/GeneralPage.h"
#include "app/pages/PageHost.h"
#include "devices/r720/Unit720RMT.h"
#include "foundation/core/Rescale.h"
#include "foundation/services/Prompt.h"
#include "gateways/images/SensConfig.h"
#include "legacy/image240c/Maps240c.h"
#include "legacy/mappings/Maps.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/AddressesObject.h"
#include "project/units/UnitObject.h"
#include "views/tree/FrameViewConfigNavigator.h"
#include "views/tree/ProjectTreeModel.h"
#include "views/tree/TreeSelectionModel.h"
#include "views/tree/TreeViewItemObject.h"

#include <QAction>
#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTreeView>

#include <algorithm>

// The pane must already have a layout, and the context must already hold its page host with the
// general page. The actions for both sort orders and for expanding must exist; only ShowAllUnits
// may be null.
TTreeController::TTreeController(TMainWindowContext& context, QWidget* navigatorPane, const TMenuActions& actions,
                                 QObject* parent)
    : QObject(parent), FContext(context), FActions(actions)
{
    setObjectName(QStringLiteral("TreeController"));
    FNavigator = new TFrame_ViewConfigNavigator(navigatorPane);
    navigatorPane->layout()->setContentsMargins(0, 0, 0, 0);
    navigatorPane->layout()->addWidget(FNavigator);
    FNavigator->Initialise(GeneralPage()->ScrollBox());
    // The navigator's "Close Project" takes the window's closing road: the
    // shown page applies its entries and the backup is offered before the
    // project and its nodes go.
    FNavigator->OnCloseProject = [this](TTreeNode*) { emit closeProjectAsked(); };
    // The connection belongs to the selection model the view has at this moment. Giving the view
    // another model or selection model later would leave both this handler and the check below
    // behind.
    connect(FNavigator->TreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (FRemovingNodes == 0)
                    Main_TreeViewChange(TreeModel()->NodeOf(current));
            });
    // The window's changing handler runs before every move (the navigator's
    // own check is part of it).
    if (auto* selection = qobject_cast<TVetoSelectionModel*>(FNavigator->TreeView->selectionModel()))
        selection->SetCanLeave([this](const QModelIndex& target) {
            // Moves made while nodes are removed or sorted always pass; a refusal there would
            // leave the selection on a node that is going away.
            return FRemovingNodes > 0 || Main_TreeViewChanging(TreeModel()->NodeOf(target));
        });

    PopupMenu_TreeView = new QMenu(FNavigator);
    PopupMenu_TreeView->setObjectName(QStringLiteral("PopupMenu_TreeView"));
    const auto item = [this](const QString& caption, const char* name) {
        QAction* action = PopupMenu_TreeView->addAction(caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    Context_Copy = item(QStringLiteral("&Copy Unit"), "Context_Copy");
    Context_Delete = item(QStringLiteral("&Delete Unit"), "Context_Delete");
    Context_SelectSerialUnitsHost =
        item(QStringLiteral("Select serial units &host unit"), "Context_SelectSerialUnitsHost");
    CopyTo_MenuItem = item(QStringLiteral("Change Unit Type"), "CopyTo_MenuItem");
    // popup() returns at once and the menu stays open, so the tree can change before an entry is
    // chosen. As a member function object, it can also be replaced.
    PopupAt = [](QMenu* menu, const QPoint& position) { menu->popup(position); };
    // Nodes of navigator items keep the navigator's own menu.
    FNavigator->OnTreeViewRightClick = [this](TTreeNode* node, const QPoint& position) {
        // False leaves the click to the navigator; true says that it has been dealt with here.
        if (TTreeViewItem::TreeItemOfNode(node))
            return false;
        Main_TreeViewMouseDown(Qt::RightButton, position);
        return true;
    };
    FNavigator->TreeView->installEventFilter(this);

    FActions.SortbyName->setCheckable(true);
    FActions.SortbyAddress->setCheckable(true);
    FActions.SortbyName->setChecked(true);
    connect(FActions.SortbyName, &QAction::triggered, this, [this] { SortbyName_MenuClick(); });
    connect(FActions.SortbyAddress, &QAction::triggered, this, [this] { SortbyAddress_MenuClick(); });
    connect(FActions.ExpandAll, &QAction::triggered, this, [this] { ExpandAll1Click(); });
    if (FActions.ShowAllUnits)
        connect(FActions.ShowAllUnits, &QAction::triggered, this, [this] { Menu_ShowAllUnitsClick(); });
}

TGeneralPage* TTreeController::GeneralPage() const
{
    // The general page is looked up under HostSerialUnitsKind, and the same page also carries the
    // frames of navigator items.
    return FContext.Pages->PageAs<TGeneralPage>(HostSerialUnitsKind);
}

TTreeController::~TTreeController() = default;

TFrame_ViewConfigNavigator* TTreeController::Navigator() const
{
    return FNavigator;
}

QTreeView* TTreeController::TreeView() const
{
    return FNavigator->TreeView;
}

TProjectTreeModel* TTreeController::TreeModel() const
{
    return FNavigator->Tree();
}

// ---- The selection's model objects ----

TUnit* TTreeController::SelectedUnit() const
{
    return UnitOfNode(Selected());
}

TUnit* TTreeController::SelectedParentUnit() const
{
    TTreeNode* selected = Selected();
    return selected ? UnitOfNode(selected->GetParent()) : nullptr;
}

// From a setting group the search starts at the group's parent; otherwise it starts at the
// selected node itself.
TUnit* TTreeController::SelectedSerialHost() const
{
    TTreeNode* node = Selected();
    if (node && IsSettingGroupKind(NodeKind(node)))
        node = node->GetParent();
    return UnitOfNode(HostUnitNodeOf(node));
}

// Null when nothing is selected and also when the node's mappings are of another type.
TMappings* TTreeController::SelectedMappings() const
{
    TTreeNode* selected = Selected();
    return selected ? dynamic_cast<TMappings*>(selected->GetMappings()) : nullptr;
}

TMaps240c* TTreeController::SelectedMaps240c() const
{
    TTreeNode* selected = Selected();
    return selected ? TMaps240c::AsMaps240c(selected->GetMappings()) : nullptr;
}

// ---- Selection ----

void TTreeController::Main_TreeViewChange(TTreeNode* node)
{
    TPageHost& pages = *FContext.Pages;
    // A navigator item has no page kind of its own: the general page comes to the front and takes
    // the navigator's current frame.
    if (TTreeViewItem::TreeItemOfNode(node)) {
        TGeneralPage* general = GeneralPage();
        pages.PageControl()->setCurrentWidget(general);
        pages.ShowPage(general->ScrollBox());
        general->ShowGeneralFrame(FNavigator->CurrentFrame());
        return;
    }
    // While an entry is unsettled the page is not switched or filled again, which would lose what
    // was typed.
    if (pages.EntriesSettled)
        pages.ShowKind(NodeKind(node), node);
}

// True lets the move go on. A null target stands for closing the project, which is how
// ApplyCurrentPage calls it.
bool TTreeController::Main_TreeViewChanging(TTreeNode* target)
{
    TTreeNode* selected = Selected();
    // The navigator's check (a node frame may refuse; the navigator refuses
    // while it rebuilds nodes).
    const bool navigatorAllows = FNavigator->TreeViewChanging(target);
    // Leaving a navigator item depends on the navigator alone. A refusal also ends here, before
    // the shown page is asked to store anything.
    if (TTreeViewItem::TreeItemOfNode(selected) || !navigatorAllows)
        return navigatorAllows;
    const int kind = NodeKind(selected);
    if (kind == NodeKinds::Tables720RMT && FinishTablesEditing)
        FinishTablesEditing();
    TPageHost& pages = *FContext.Pages;
    if (!pages.EntriesSettled) {
        const int answer = MessageDlg(QStringLiteral("Entry for ") + pages.PendingEntryName +
                                          QStringLiteral(" has not been saved.  Please save or cancel to continue"),
                                      TMsgDlgType::mtInformation, mbOKCancel);
        // Any answer but Cancel keeps the typed entry and refuses the move; the project is then
        // marked as not backed up.
        if (answer != mrCancel) {
            if (TProject* project = FContext.Session ? FContext.Session->Project() : nullptr)
                project->SetBackedUp(false);
            return false;
        }
        // Cancel: the typed value is dropped, and the page shows the value
        // in force again (it stays in view when the move is then called
        // off, as a close is at its backup question).
        pages.EntrySettled();
        pages.RefreshCurrentPage();
        // Settled once more, so that a pending mark raised while the fields were refilled does not
        // stay.
        pages.EntrySettled();
    }
    // The shown page stores its values whole or not at all. A failure
    // refuses a move, and the project is read again only after the move was
    // refused, never while the selection is moving. A close goes on after
    // the one message (the files are as they were); should it be called off
    // the page's values are still to be stored.
    if (!pages.PageApplied && target != selected && selected) {
        // Moving from A to B with a failed store returns false and A stays selected. Closing with
        // the same failure goes on to return true, but with PageApplied cleared.
        const bool closing = target == nullptr;
        TProject* project = FContext.Session ? FContext.Session->Project() : nullptr;
        const bool stored = RunProjectChangeQueued(
            project, this,
            [&pages] {
                pages.ApplyShownPage();
                return true;
            },
            !closing);
        if (!stored && !closing)
            return false;
        if (!stored)
            pages.PageApplied = false;
    }
    // Reached by a real move and by a close, after the values were dealt with; choosing the
    // selected node again leaves nothing.
    if (target != selected && selected)
        pages.LeaveShownPage();
    return true;
}

// Shows the page again without the leaving check, so nothing is stored first.
void TTreeController::RefreshSelectedPage()
{
    Main_TreeViewChange(Selected());
}

// ---- Context menu ----

TTreeNode* TTreeController::PopupNode() const
{
    return TreeModel()->NodeOf(FPopupNode);
}

bool TTreeController::PrepareTreePopup(TTreeNode* node)
{
    // A persistent index follows its node when SortTree moves it and turns invalid when the node
    // is removed, which a plain pointer would not do.
    FPopupNode = node ? QPersistentModelIndex(TreeModel()->IndexOf(node)) : QPersistentModelIndex();
    // Only the selected unit node offers the unit commands; a right click on a node that is not
    // selected hides them.
    TUnit* unit = node && node == Selected() && NodeKind(node) == UnitKind ? UnitOfNode(node) : nullptr;
    Context_Copy->setVisible(unit && unit->Commands().Copy);
    Context_Delete->setVisible(unit != nullptr);
    // Offered only for a unit with a virtual address, and only while the tree has an "Unassociated
    // Serial Units" group.
    Context_SelectSerialUnitsHost->setVisible(unit && unit->HasVirtualAddress() &&
                                              TopNodeOfKind(UnassociatedSerialUnitsKind) != nullptr);
    // False when no entry is visible, so the callers do not open an empty menu. CopyTo_MenuItem
    // counts here too, though its visibility is not set in this method.
    for (QAction* action : PopupMenu_TreeView->actions())
        if (action->isVisible())
            return true;
    return false;
}

// The position is in viewport coordinates, as indexAt expects, and is mapped to the screen only
// for the menu.
void TTreeController::Main_TreeViewMouseDown(Qt::MouseButton button, const QPoint& position)
{
    if (button != Qt::RightButton)
        return;
    QTreeView* view = TreeView();
    TTreeNode* node = TreeModel()->NodeOf(view->indexAt(position));
    if (PrepareTreePopup(node))
        PopupAt(PopupMenu_TreeView, view->viewport()->mapToGlobal(position));
}

void TTreeController::Main_TreeViewKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if ((key != Qt::Key_Return && key != Qt::Key_Enter) || (modifiers & Qt::ShiftModifier))
        return;
    TTreeNode* node = Selected();
    if (!node || !PrepareTreePopup(node))
        return;
    QTreeView* view = TreeView();
    // visualRect answers in viewport coordinates, so the viewport's origin on the screen is added
    // to place the menu beside the row.
    const QRect rect = view->visualRect(TreeModel()->IndexOf(node));
    const QPoint origin = view->viewport()->mapToGlobal(QPoint(0, 0));
    PopupAt(PopupMenu_TreeView, QPoint(origin.x() + rect.left() + ScalePixels(10),
                                       origin.y() + ScalePixels((rect.top() + rect.bottom()) / 2)));
}

// Returning true keeps Return and Enter from the view itself, also with Shift held, when no menu
// opens. On a navigator item's node the key goes on to the view.
bool TTreeController::eventFilter(QObject* watched, QEvent* event)
{
    QTreeView* view = FNavigator ? FNavigator->TreeView : nullptr;
    if (!view)
        return QObject::eventFilter(watched, event);
    if (watched == view && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !TTreeViewItem::TreeItemOfNode(Selected())) {
            Main_TreeViewKeyDown(key->key(), key->modifiers());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
