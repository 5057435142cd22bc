/*
 * Ties a tree view to the pages of its nodes. A move of the current node passes the veto in
 * TreeViewChanging; TreeViewChange then puts the old frame away, makes or reuses the new one and
 * trims the cache. No page can be made before Initialise has supplied a host. FForcedMove lets a
 * move through unasked, Updating blocks ordinary moves, and FRemovingNodes keeps the view's own
 * moves from showing pages while rows go. Tree items hold the frames and the cache holds bare item
 * pointers, so frames are released before their nodes are deleted.
 */
#include "views/tree/FrameViewConfigNavigator.h"

#include "foundation/core/Exceptions.h"
#include "foundation/core/Rescale.h"
#include "foundation/services/Hourglass.h"
#include "foundation/services/Prompt.h"
#include "project/folder/ProjectBaseObject.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/unitlist/UnitsBaseObject.h"
#include "project/units/UnitBaseObject.h"
#include "views/tree/ProjectTreeModel.h"
#include "views/tree/TreeSelectionModel.h"
#include "views/tree/TreeViewItemObject.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QTreeView>
#include <QVBoxLayout>

TFrame_ViewConfigNavigator::TFrame_ViewConfigNavigator(QWidget* parent, QObject* ownerForm)
    : TFrame_View(parent, nullptr, QStringLiteral("Frame_ViewConfigNavigator")),
      FOwnerForm(ownerForm ? ownerForm : this)
{
    FTree = new TProjectTreeModel(this);
    TreeView = new QTreeView(this);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    // Captions show whole: the column is as wide as the widest, and the
    // view scrolls sideways when the pane is narrower.
    TreeView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    TreeView->header()->setStretchLastSection(false);
    TreeView->setIndentation(19);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view's own context menu handling is off; eventFilter opens the menu from the raw mouse
    // and key events instead.
    TreeView->setContextMenuPolicy(Qt::PreventContextMenu);
    TreeView->setModel(FTree);
    FSelection = new TVetoSelectionModel(FTree, TreeView);
    // The question goes to the page being left: the target node is passed along but has no
    // influence on the answer.
    FSelection->SetCanLeave([this](const QModelIndex& target) { return TreeViewChanging(FTree->NodeOf(target)); });
    // This has to follow setModel, which gives the view a fresh selection model of its own and
    // would replace this one.
    TreeView->setSelectionModel(FSelection);
    connect(FSelection, &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                TreeViewChange(FTree->NodeOf(current), FTree->NodeOf(previous));
            });
    // A node collapsed over the selected node takes the selection, as tree
    // views do: the page shown is that of a node the user sees selected.
    connect(TreeView, &QTreeView::collapsed, this, [this](const QModelIndex& index) { TreeViewCollapsed(index); });
    // Key events arrive at the view itself but mouse events at its viewport, so the filter has to
    // sit on both.
    TreeView->installEventFilter(this);
    TreeView->viewport()->installEventFilter(this);

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    pum_CloseProject = PopupMenu->addAction(QStringLiteral("Close Project"));
    pum_CloseProject->setObjectName(QStringLiteral("pum_CloseProject"));
    // Both actions start hidden; PreparePopup decides which of them fit the node before the menu
    // opens.
    pum_CloseProject->setVisible(false);
    Pum_DeleteUnit = PopupMenu->addAction(QStringLiteral("Delete Unit"));
    Pum_DeleteUnit->setObjectName(QStringLiteral("Pum_DeleteUnit"));
    Pum_DeleteUnit->setVisible(false);
    connect(pum_CloseProject, &QAction::triggered, this, [this] { pum_CloseProjectClick(); });
    connect(Pum_DeleteUnit, &QAction::triggered, this, [this] { Pum_DeleteUnitClick(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(TreeView);

    connect(qApp, &QApplication::focusChanged, this, &TFrame_ViewConfigNavigator::FocusChanged);
}

TFrame_ViewConfigNavigator::~TFrame_ViewConfigNavigator()
{
    // Keeps a move of the current node during the teardown from making a new page.
    Updating = true;
    // Has to run while the items still exist, because ReleaseFrame reads the frame from its item.
    FreeCachedFrames();
    if (FHost)
        FHost->removeEventFilter(this);
    // The items go before the navigator they forward to.
    TreeView->setModel(nullptr);
    delete FTree;
    FTree = nullptr;
}

void TFrame_ViewConfigNavigator::Initialise(QWidget* host)
{
    if (FHost)
        FHost->removeEventFilter(this);
    // The frames of the old host go with the nodes they show.
    FreeCachedFrames();
    FHost = host;
    if (FHost)
        FHost->installEventFilter(this);
    // Comes after the frames are released: the cache holds bare pointers to the items that are
    // freed here.
    FTree->Clear();
}

void TFrame_ViewConfigNavigator::SetUnitList(TObjectBasic* units)
{
    // Only the old list is let go here. The new one is observed once AttachToModel runs.
    if (FUnitList)
        Observation().Detach(FUnitList);
    FUnitList = units;
}

// ---- Selection -------------------------------------------------------------------------------------

TTreeNode* TFrame_ViewConfigNavigator::Selected() const
{
    return FTree->NodeOf(FSelection->currentIndex());
}

// The result is read back from the selection, because setCurrentIndex does not report a refusal. A
// null node, or one that is not in this tree, has no valid index and clears the current one; for
// null the answer is then true, for a foreign node false.
bool TFrame_ViewConfigNavigator::Select(TTreeNode* node)
{
    const QModelIndex index = FTree->IndexOf(node);
    if (index.isValid())
        FSelection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    else
        FSelection->clearCurrentIndex();
    const bool selected = Selected() == node;
    if (selected)
        ScrollToSelected();
    return selected;
}

void TFrame_ViewConfigNavigator::TreeViewCollapsed(const QModelIndex& index)
{
    // During a removal the choice of the next node belongs to the code that removes, not to the
    // view's collapsing.
    if (FRemovingNodes > 0 || !index.isValid())
        return;
    TTreeNode* collapsed = FTree->NodeOf(index);
    TTreeNode* selected = Selected();
    if (!collapsed || !selected || !selected->IsDescendantOf(collapsed))
        return;
    // A page that refuses to be left keeps its node, which stays in view.
    if (!Select(collapsed))
        TreeView->expand(index);
}

void TFrame_ViewConfigNavigator::ScrollToSelected()
{
    const QModelIndex index = FTree->IndexOf(Selected());
    if (index.isValid())
        TreeView->scrollTo(index, QAbstractItemView::EnsureVisible);
}

// The persistent index turns invalid when its row is removed. A node that disappears while the
// menu is open therefore reads as null here, and both menu commands then do nothing.
TTreeNode* TFrame_ViewConfigNavigator::PopupNode() const
{
    return FTree->NodeOf(FPopupNode);
}

// The order of the tests matters. A forced move passes even while Updating is set; otherwise
// Updating refuses, and only then is the page asked. A node without a frame, or with a frame that
// is no TFrame_View, cannot object.
bool TFrame_ViewConfigNavigator::TreeViewChanging(TTreeNode*)
{
    FPreviousNode = FTree->IndexOf(Selected());
    if (FForcedMove)
        return true;
    if (Updating)
        return false;
    TTreeViewItem* item = TTreeViewItem::TreeItemOfNode(Selected());
    QWidget* frame = item ? item->GetFrame() : nullptr;
    if (!frame)
        return true;
    if (TFrame_View* view = AsFrame_View(frame); view && !view->CanLeaveView())
        return false;
    SendToBack(frame);
    return true;
}

void TFrame_ViewConfigNavigator::TreeViewChange(TTreeNode* node, TTreeNode* previous)
{
    // While nodes go the tree view moves its current node from neighbour to
    // neighbour; those nodes are on their way out too (or the one that
    // stays is shown by whoever removes the nodes): no page is made for
    // them, which would outlive its node and read its model object once
    // the object is gone.
    if (FRemovingNodes > 0)
        return;
    if (Updating && !FForcedMove)
        return;
    TTreeNode* previousParent = previous ? previous->GetParent() : nullptr;
    TTreeViewItem* item = TTreeViewItem::TreeItemOfNode(node);
    if (!item)
        return;
    if (FCurrentFrame) {
        SendToBack(FCurrentFrame);
        FCurrentFrame = nullptr;
    }
    // Called even when the frame exists already, because it also moves the item to the front of
    // the cache.
    EnsureFrame(item);
    if (QWidget* frame = item->GetFrame()) {
        ShowFrame(frame);
        FCurrentFrame = frame;
        if (TFrame_View* view = AsFrame_View(frame)) {
            view->PrepareShow();
            try {
                view->AfterShow();
            } catch (...) {
                // The frame is shown; what it does afterwards is its own affair.
            }
        }
    }
    // Trimming comes after the shown item went to the front, so the page given up is the stalest
    // one. With a limit of ten, showing an eleventh item makes the size 11 and the last entry
    // loses its frame.
    TrimCache();
    const QModelIndex index = FTree->IndexOf(node);
    // Moving from a child up to its direct parent does not expand the parent. Without that test,
    // collapsing a node over its selected child would select the node through TreeViewCollapsed
    // and open it again at once.
    if (item->GetExpandOnSelect() && !TreeView->isExpanded(index) && node != previousParent)
        TreeView->expand(index);
}

void TFrame_ViewConfigNavigator::TreeViewKeyUp(int key)
{
    TTreeNode* node = Selected();
    if (key != Qt::Key_Menu || !node)
        return;
    // Set before the menu opens, since the menu commands read their node from here and not from
    // the selection.
    FPopupNode = FTree->IndexOf(node);
    if (!PreparePopup(node))
        return;
    const QRect rect = TreeView->visualRect(FTree->IndexOf(node));
    const QPoint origin = TreeView->viewport()->mapToGlobal(QPoint(0, 0));
    OpenPopup(node, QPoint(origin.x() + rect.left() + ScalePixels(10), origin.y() + ScalePixels(rect.center().y())));
}

void TFrame_ViewConfigNavigator::TreeViewMouseDown(Qt::MouseButton button, const QPoint& position)
{
    if (button != Qt::RightButton)
        return;
    // A click below the last row gives a null node. The owner is still asked, but PreparePopup
    // refuses null, so the navigator's own menu stays closed.
    TTreeNode* node = FTree->NodeOf(TreeView->indexAt(position));
    if (OnTreeViewRightClick && OnTreeViewRightClick(node, position))
        return;
    FPopupNode = FTree->IndexOf(node);
    if (PreparePopup(node))
        OpenPopup(node, TreeView->viewport()->mapToGlobal(position));
}

void TFrame_ViewConfigNavigator::OpenPopup(TTreeNode*, const QPoint& globalPosition)
{
    // popup returns at once, unlike exec. The chosen action arrives later as a signal, which is
    // why the node waits in FPopupNode.
    PopupMenu->popup(globalPosition);
}

void TFrame_ViewConfigNavigator::pum_CloseProjectClick()
{
    THourglass hourglass;
    CloseProjectAt(PopupNode());
}

// Ends quietly when the node is gone, is no unit node or has no unit. The tree is not touched here
// directly; the unit's node is removed in NotifyFrom when the omRefresh message arrives.
void TFrame_ViewConfigNavigator::Pum_DeleteUnitClick()
{
    TTreeViewItem* item = TTreeViewItem::TreeItemOfNode(PopupNode());
    TTreeViewUnitNode* unitNode = item ? item->AsTreeViewUnitNode() : nullptr;
    TUnitBase* unit = unitNode ? unitNode->GetUnit() : nullptr;
    if (!unit)
        return;
    // The delete is one command: a record the files refuse puts the project
    // back and reads it again (the tree with it) before its one message.
    RunProjectChange(unit->GetProject(), [unit] { return unit->ConfirmAndDelete(); });
}

// ---- Model notifications ------------------------------------------------------------------------------

void TFrame_ViewConfigNavigator::Notify(TObjectMessage message)
{
    if (message.Code != omItemAdded || !FUnitList || message.Sender != FUnitList)
        return;
    auto* unit = dynamic_cast<TUnitBase*>(message.Item);
    // A unit that already has a node is skipped, so a repeated message adds no second one.
    if (!unit || FindNodeOfUnit(nullptr, unit))
        return;
    // When the list itself has no node in the tree there is no place for the unit, and the message
    // is dropped.
    if (TTreeNode* listNode = FindNodeOfObject(nullptr, FUnitList))
        unit->InsertTreeNode(FOwnerForm, FTree, nullptr, listNode);
}

void TFrame_ViewConfigNavigator::NotifyFrom(IObjectObserver* sender, TObjectMessage message)
{
    auto* item = dynamic_cast<TTreeViewItem*>(sender);
    TTreeNode* node = item ? item->GetNode() : nullptr;
    TTreeViewUnitNode* unitNode = item ? item->AsTreeViewUnitNode() : nullptr;
    // Accepts only unit nodes that are still part of this tree. A node already taken out by the
    // model has no valid index, so a late message about it changes nothing.
    if (!node || !unitNode || FTree->IndexOf(node) == QModelIndex())
        return;
    if (message.Code == omRefresh) {
        TTreeNode* selected = Selected();
        if (!selected || selected == node || selected->IsDescendantOf(node)) {
            // With siblings A, B and C, removing B selects C, removing C selects B, and an only
            // child gives way to its parent. A lone top-level node has none of these, and
            // Select(nullptr) clears the selection.
            TTreeNode* next = node->GetNextSibling();
            if (!next)
                next = node->GetPrevSibling();
            if (!next)
                next = node->GetParent();
            // The shown frame goes with the node: it is not asked.
            FForcedMove = true;
            // The move has to come before RemoveNode: while nodes are being removed TreeViewChange
            // returns early, and the neighbour's page would not be shown.
            try {
                Select(next);
            } catch (...) {
                // Left set, the flag would let later moves by the user skip the question to the
                // page.
                FForcedMove = false;
                throw;
            }
            FForcedMove = false;
        }
        RemoveNode(node, true);
    } else if (message.Code == omUnitReplacedBy) {
        // Only the node of the unit being replaced reacts, and it needs a parent under which the
        // new node can go.
        if (message.Sender != unitNode->GetUnit() || !node->GetParent())
            return;
        auto* replacement = dynamic_cast<TUnitBase*>(message.Item);
        if (!replacement)
            return;
        // The old node is still in the tree at this point, because it marks the place for the new
        // one.
        TTreeNode* added = replacement->InsertTreeNode(this, FTree, node, node->GetParent());
        const bool wasSelected = Selected() == node || (Selected() && Selected()->IsDescendantOf(node));
        TTreeViewItem* addedItem = TTreeViewItem::TreeItemOfNode(added);
        if (addedItem && addedItem->AsTreeViewUnitNode()) {
            // The move is forced only if the selected node is about to go. With the selection
            // elsewhere, the page shown there is asked and may refuse, and then the selection
            // stays put.
            FForcedMove = wasSelected;
            Select(added);
            FForcedMove = false;
        }
        RemoveNode(node, true);
    }
}

void TFrame_ViewConfigNavigator::AttachToModel()
{
    Observation().Attach(FUnitList);
}

void TFrame_ViewConfigNavigator::DetachFromModel()
{
    Observation().DetachAll();
}

// ---- Frames ---------------------------------------------------------------------------------------------

void TFrame_ViewConfigNavigator::EnsureFrame(TTreeViewItem* item)
{
    if (!item)
        return;
    // The item enters the cache even if no frame comes of it, so a cached item may well have a
    // null frame.
    FCache.MoveToFront(item);
    if (item->GetFrame() || !FHost)
        return;
    QWidget* frame = item->CreateFrame(FHost);
    // Nothing is remembered about a node without a page; CreateFrame is asked again the next time.
    if (!frame)
        return;
    item->SetFrame(frame);
    if (TFrame_View* view = AsFrame_View(frame)) {
        // Paired with DetachFromModel in ReleaseFrame.
        view->AttachToModel();
        view->RescaleOnce();
    }
    // Stays hidden until ShowFrame, so making a frame does not by itself bring it into view.
    frame->hide();
    if (FHost)
        frame->setGeometry(FHost->rect());
}

void TFrame_ViewConfigNavigator::ReleaseFrame(TTreeViewItem* item)
{
    if (!item)
        return;
    // Taken out before the test for a frame, for two reasons: an item without one may be about to
    // be freed, and the loop in TrimCache ends only because each call shrinks the cache.
    FCache.Remove(item);
    QWidget* frame = item->GetFrame();
    if (!frame)
        return;
    // The item and FCurrentFrame forget the frame before it is detached and deleted, so code that
    // runs meanwhile does not find a dying frame through them.
    item->SetFrame(nullptr);
    if (FCurrentFrame == frame)
        FCurrentFrame = nullptr;
    try {
        if (TFrame_View* view = AsFrame_View(frame))
            view->DetachFromModel();
        delete frame;
    } catch (...) {
        // The frame is forgotten all the same.
    }
}

void TFrame_ViewConfigNavigator::TrimCache()
{
    while (TTreeViewItem* last = FCache.Overflow())
        ReleaseFrame(last);
}

void TFrame_ViewConfigNavigator::FreeCachedFrames()
{
    // A copy, because ReleaseFrame takes each item out of the cache's own list during the loop.
    const QList<TTreeViewItem*> items = FCache.Items();
    for (TTreeViewItem* item : items) {
        try {
            ReleaseFrame(item);
        } catch (...) {
        }
    }
    // Drops whatever an exception may have left behind.
    FCache.Clear();
    FCurrentFrame = nullptr;
}

void TFrame_ViewConfigNavigator::ReleaseFramesOfSubtree(TTreeNode* node)
{
    // Walks the subtree without removing nodes, so the child indices stay valid throughout.
    if (!node)
        return;
    if (TTreeViewItem* item = TTreeViewItem::TreeItemOfNode(node))
        ReleaseFrame(item);
    for (int i = 0; i < node->GetCount(); ++i)
        ReleaseFramesOfSubtree(node->GetChild(i));
}

// Without `withChildren` the children's frames are not released here, although the model still
// deletes the children in either mode. Release them first with ReleaseFramesOfSubtree, as their
// items would otherwise go while still cached.
void TFrame_ViewConfigNavigator::DeleteNodeItems(TTreeNode* node, bool withChildren, bool deleteNode)
{
    if (!node)
        return;
    // A counter, not a flag, because the calls nest. When a child's call ends the count drops from
    // 2 to 1 and the view's moves stay ignored; a flag would be off after the first child.
    ++FRemovingNodes;
    const auto removed = qScopeGuard([this] { --FRemovingNodes; });
    if (withChildren) {
        // Runs backwards because each call deletes its child, which shifts the later ones down. A
        // child that fails does not keep its siblings from being removed.
        for (int i = node->GetCount() - 1; i >= 0; --i) {
            try {
                DeleteNodeItems(node->GetChild(i), true, true);
            } catch (...) {
            }
        }
    }
    // The node's page goes with its item (a freed item may also still be
    // cached when its frame was never made).
    try {
        ReleaseFrame(node->GetTreeItem());
    } catch (...) {
    }
    if (deleteNode)
        FTree->DeleteNode(node);
    else
        FTree->ClearNode(node);
}

void TFrame_ViewConfigNavigator::RemoveNode(TTreeNode* node, bool deleteNode)
{
    // All pages of the subtree go first, so none of them is alive while the nodes around it are
    // being deleted.
    ReleaseFramesOfSubtree(node);
    DeleteNodeItems(node, true, deleteNode);
}

void TFrame_ViewConfigNavigator::CloseProjectAt(TTreeNode* node)
{
    TTreeNode* projectNode = node;
    // The click may be on a node deep in the project, so the search climbs until it meets a
    // project node.
    while (projectNode && !projectNode->IsProjectNode())
        projectNode = projectNode->GetParent();
    if (!projectNode)
        return;
    if (OnCloseProject) {
        OnCloseProject(projectNode);
        return;
    }
    // Read before the removal, because the node that holds the pointer is freed below.
    auto* project = dynamic_cast<TProjectBase*>(projectNode->GetObject());
    // The former value is put back afterwards, so a close inside a longer update does not end that
    // update early.
    const bool wasUpdating = Updating;
    Updating = true;
    try {
        ReleaseFramesOfSubtree(projectNode);
        DeleteNodeItems(projectNode, true, true);
    } catch (...) {
        // The tree stays usable whatever a frame or an item raised.
    }
    Updating = wasUpdating;
    // Called after Updating is restored, so the owner can select another node from its handler.
    // The project is null when the node's object is no TProjectBase.
    if (OnProjectClosed)
        OnProjectClosed(this, project);
}

bool TFrame_ViewConfigNavigator::PreparePopup(TTreeNode* node)
{
    if (!node)
        return false;
    TTreeViewItem* item = TTreeViewItem::TreeItemOfNode(node);
    // Offered on every kind of node, since CloseProjectAt finds the project above it.
    pum_CloseProject->setVisible(true);
    Pum_DeleteUnit->setVisible(item && item->AsTreeViewUnitNode());
    return true;
}

TTreeNode* TFrame_ViewConfigNavigator::FindNodeOfUnit(TTreeNode* start, const TUnitBase* unit) const
{
    if (!unit)
        return nullptr;
    const QList<TTreeNode*> nodes = FTree->AllNodes();
    // A start node that is not in the tree gives index -1, so the loop does not run and the answer
    // is null. The search does not wrap round to nodes before the start.
    for (qsizetype i = start ? nodes.indexOf(start) : 0; i >= 0 && i < nodes.size(); ++i) {
        TTreeNode* candidate = nodes.at(i);
        if (candidate->GetDataKind() == TTreeNode::TDataKind::Unit && candidate->GetObject() == unit)
            return candidate;
        TTreeViewItem* item = candidate->GetTreeItem();
        if (item && item->AsTreeViewUnitNode() && item->GetBoundObject() == unit)
            return candidate;
    }
    return nullptr;
}

TTreeNode* TFrame_ViewConfigNavigator::FindNodeOfObject(TTreeNode* start, const TObjectBasic* object) const
{
    return FTree->FindNodeOfObject(start, object);
}

bool TFrame_ViewConfigNavigator::IsDescendantOf(const TTreeNode* node, const TTreeNode* ancestor)
{
    return node && node->IsDescendantOf(ancestor);
}

// ---- Widgets ----------------------------------------------------------------------------------------------

void TFrame_ViewConfigNavigator::SendToBack(QWidget* frame)
{
    if (!frame)
        return;
    frame->setEnabled(false);
    frame->hide();
    frame->lower();
}

void TFrame_ViewConfigNavigator::ShowFrame(QWidget* frame)
{
    // Only the current frame follows the host's resizing, in eventFilter. A frame that was hidden
    // meanwhile gets its size here.
    if (FHost)
        frame->setGeometry(FHost->rect());
    frame->setEnabled(true);
    frame->show();
    frame->raise();
}

QWidget* TFrame_ViewConfigNavigator::FrameContaining(QWidget* widget) const
{
    // Searching the cache is enough, because EnsureFrame enters the item there before it makes the
    // frame. A null widget, as when focus comes from outside the application, matches nothing.
    for (TTreeViewItem* item : FCache.Items())
        if (QWidget* frame = item->GetFrame(); frame && widget && (widget == frame || frame->isAncestorOf(widget)))
            return frame;
    return nullptr;
}

void TFrame_ViewConfigNavigator::FocusChanged(QWidget* old, QWidget* now)
{
    if (!OnFrameExit)
        return;
    QWidget* left = FrameContaining(old);
    if (!left || !IsFocusExit(left, old, now))
        return;
    // Once the focus change is complete: the exit may show a message, and
    // the frame may be on its way out (hidden or freed).
    QMetaObject::invokeMethod(
        this,
        [this, frame = QPointer<QWidget>(left)] {
            // Tested again because the handler may have been removed while the call was queued.
            // The frame arrives as null if it was destroyed in the meantime, so handlers have to
            // accept null.
            if (OnFrameExit)
                OnFrameExit(frame.data());
        },
        Qt::QueuedConnection);
}

bool TFrame_ViewConfigNavigator::eventFilter(QObject* watched, QEvent* event)
{
    if (!TreeView) {
        // The tree is still being made.
    } else if (watched == FHost && event->type() == QEvent::Resize) {
        if (FCurrentFrame)
            FCurrentFrame->setGeometry(FHost->rect());
    } else if (watched == TreeView->viewport() &&
               (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
                event->type() == QEvent::MouseButtonDblClick)) {
        // The right button never selects: it only opens the pop-up menu.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            if (event->type() == QEvent::MouseButtonPress)
                TreeViewMouseDown(mouse->button(), mouse->position().toPoint());
            // The release and the double click are swallowed along with the press, so the view
            // does not get part of a click.
            return true;
        }
    } else if (watched == TreeView && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Holding the key down sends repeated releases; only the real one opens the menu.
        if (!key->isAutoRepeat())
            TreeViewKeyUp(key->key());
    }
    return TFrame_View::eventFilter(watched, event);
}
