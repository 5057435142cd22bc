// The tree controller's building, node and sorting commands: the project's
// tree made from the model, nodes found, removed and made again, and the
// unit nodes sorted and expanded (the selection, page routing and context
// menu are in TreeController.cpp).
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

namespace {

const QString UnitsCaption = QStringLiteral("Units");
const QString SerialUnitsCaption = QStringLiteral("Unassociated Serial Units");

// Only the sign of the difference survives, so a 64-bit value never has to be narrowed to int. A
// difference of 4294967296 cast to a 32-bit int would read as 0, equal; here it gives 1.
int Sign(qint64 value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

// Negative when the first unit comes before the second, positive when after, 0 when the tree has
// no preference. It decides both the first order in AddUnitNodes and every later sort through
// Main_TreeViewCompare.
int CompareUnitsForTree(const TUnit& first, const TUnit& second, bool byAddress)
{
    if (byAddress) {
        // The base addresses as numbers (the lowest of each unit's list).
        const auto base = [](const TUnit& unit) -> qint64 {
            // The address text counts only when all of it, trimmed, reads as a number. A list of
            // another type or a text that is no number falls through to the unit's own
            // GetLowestAddress.
            if (const auto* addresses = dynamic_cast<const TAddresses*>(unit.GetAddresses())) {
                bool numeric = false;
                const qint64 value = addresses->GetLowestAddressText().trimmed().toLongLong(&numeric);
                if (numeric)
                    return value;
            }
            return unit.GetLowestAddress();
        };
        // Addresses compare as numbers, not as text: 9 and 10 give -1, so 9 comes first, where a
        // text compare would put "10" before "9".
        return Sign(base(first) - base(second));
    }
    // Names compare byte by byte and case counts: "Unit10" comes before "Unit2", and "Z" before
    // "a".
    const QByteArray a = first.GetUnitName().toLatin1();
    const QByteArray b = second.GetUnitName().toLatin1();
    return Sign(a.compare(b));
}

// ---- Building ----

void TTreeController::BuildProjectTree(TProject& project, bool serialUnits)
{
    // The old nodes, with the frames and pages bound to them, must go first, since the new project
    // node is added to the same model.
    ClearTree();
    TProjectTreeModel* tree = TreeModel();
    TTreeNode* projectNode = tree->AddProjectNode(&project, project.GetName());
    tree->SetNodeImages(projectNode, ProjectImage, SelectedImage);
    TUnits* units = TUnits::AsUnits(project.GetUnits());
    if (units) {
        TTreeNode* unitsNode = tree->AddChildNode(projectNode);
        tree->SetNodeCaption(unitsNode, UnitsCaption);
        tree->SetNodeImages(unitsNode, UnitsImage, SelectedImage);
        tree->SetNodeObject(unitsNode, TTreeNode::TDataKind::UnitList, units);
        AddUnitNodes(*units, unitsNode);
        // The second group appears only when asked for and when there are orphan units to show. It
        // carries the same unit list object as the "Units" node, so the object alone does not tell
        // the two groups apart.
        if (serialUnits && !units->GetOrphanVirtualUnits().isEmpty()) {
            TTreeNode* serialNode = tree->AddChildNode(projectNode);
            tree->SetNodeCaption(serialNode, SerialUnitsCaption);
            tree->SetNodeImages(serialNode, SerialUnitsImage, SelectedImage);
            tree->SetNodeObject(serialNode, TTreeNode::TDataKind::UnitList, units);
            AddSerialUnitNodes(*units, serialNode);
        }
    }
    QTreeView* view = TreeView();
    // Opens the project node and its direct children only; the unit nodes below get no expand
    // here.
    for (TTreeNode* node : tree->AllNodes())
        if (node == projectNode || node->GetParent() == projectNode)
            view->expand(tree->IndexOf(node));
    SelectNode(projectNode);
    // The keys walk the new tree at once.
    view->setFocus(Qt::OtherFocusReason);
}

// Fills the "Units" node with the units that have a radio address; the orphan serial units go
// through AddSerialUnitNodes.
void TTreeController::AddUnitNodes(TUnits& units, TTreeNode* parent)
{
    // A build puts the tree back to name order, menu check marks included, whatever order the user
    // had chosen. This happens even when there is no parent to fill.
    SortbyName_MenuClick();
    if (!parent)
        return;
    QList<TUnit*> list = units.Units();
    // This sorts a copy, so the project's own unit list keeps its order. The sort is stable: units
    // of the same name stay in list order.
    std::stable_sort(list.begin(), list.end(),
                     [](const TUnit* a, const TUnit* b) { return CompareUnitsForTree(*a, *b, false) < 0; });
    for (TUnit* unit : list)
        if (unit->HasRadioAddress())
            unit->InsertTreeNode(FNavigator, TreeModel(), nullptr, parent);
    // The hosts' serial units came in the order of their hosts' lists.
    SortTree();
}

// Nodes are added in the order the list gives. A later SortTree covers them too when the parent is
// a child of the project node, as it is in BuildProjectTree.
void TTreeController::AddSerialUnitNodes(TUnits& units, TTreeNode* parent)
{
    if (!parent)
        return;
    for (TUnit* unit : units.GetOrphanVirtualUnits())
        unit->InsertTreeNode(FNavigator, TreeModel(), nullptr, parent);
}

// Without `recursive` only the first top node and its first child are opened; in a tree from
// BuildProjectTree with a unit list, that child is "Units".
void TTreeController::ExpandTree(bool recursive)
{
    TProjectTreeModel* tree = TreeModel();
    if (tree->GetTopCount() == 0)
        return;
    QTreeView* view = TreeView();
    const QModelIndex root = tree->IndexOf(tree->GetTopNode(0));
    if (recursive) {
        view->expandRecursively(root);
        return;
    }
    view->expand(root);
    if (tree->rowCount(root) > 0)
        view->expand(tree->index(0, 0, root));
}

// While the count is above zero, the selection handlers set up in the constructor let each move
// pass and switch no page. It is a count and not a flag because guarded calls may nest: an inner
// guard going from 2 to 1 must not end the outer one. The caller has to keep the result in a named
// variable, or the guard ends at once. The deduced return type also means this definition must
// stay above its callers.
auto TTreeController::RemovingNodes()
{
    ++FRemovingNodes;
    return qScopeGuard([this] { --FRemovingNodes; });
}

// The order matters: the pages let go of their nodes and the cached frames are freed while the
// nodes still exist, and only then are the nodes deleted.
void TTreeController::ClearTree()
{
    FContext.Pages->ReleaseNodes();
    FreeCachedFrames();
    DeleteAllNodes();
}

void TTreeController::DeleteAllNodes()
{
    const auto removing = RemovingNodes();
    TProjectTreeModel* tree = TreeModel();
    // Runs from the last top node down, so a deletion does not shift the indexes still to be
    // visited.
    for (int index = tree->GetTopCount() - 1; index >= 0; --index)
        FNavigator->DeleteNodeItems(tree->GetTopNode(index), true, true);
}

void TTreeController::FreeCachedFrames()
{
    FNavigator->FreeCachedFrames();
}

// A null list detaches: it is handed to the navigator, but nothing is attached to the model.
void TTreeController::AttachNavigator(TUnits* units)
{
    FNavigator->SetUnitList(units);
    if (units)
        FNavigator->AttachToModel();
}

// A null target means that the project is closing, not that another node is chosen. False means
// the page must stay, because the navigator refused or the user kept an unsettled entry. A failed
// store does not give false here.
bool TTreeController::ApplyCurrentPage()
{
    return Main_TreeViewChanging(nullptr);
}

// ---- Nodes ----

TTreeNode* TTreeController::ProjectNode() const
{
    return TopNodeOfKind(ProjectKind);
}

// The project node must also have no parent. For other kinds the first match in the order of
// AllNodes counts, at whatever depth it lies, so the name holds only loosely.
TTreeNode* TTreeController::TopNodeOfKind(int kind) const
{
    TProjectTreeModel* tree = TreeModel();
    for (TTreeNode* node : tree->AllNodes())
        if (NodeKind(node) == kind && (kind == ProjectKind ? !node->GetParent() : true))
            return node;
    return nullptr;
}

int TTreeController::NodeKind(const TTreeNode* node) const
{
    return NodeKindOf(node);
}

TTreeNode* TTreeController::Selected() const
{
    return FNavigator->Selected();
}

// True means the node is now the selected one, which includes the case that it already was; no
// page check runs then. Null gives false.
bool TTreeController::SelectNode(TTreeNode* node)
{
    if (!node || node == Selected())
        return node != nullptr;
    return FNavigator->Select(node);
}

// False when nothing is selected or when the selected node is a top node, whose missing parent
// SelectNode turns down.
bool TTreeController::SelectParentNode()
{
    TTreeNode* selected = Selected();
    return selected && SelectNode(selected->GetParent());
}

TTreeNode* TTreeController::FindNodeOfUnit(const TUnit* unit) const
{
    return unit ? FNavigator->FindNodeOfUnit(nullptr, unit) : nullptr;
}

// Looks only in the "Units" subtree, so a unit shown just under "Unassociated Serial Units" is not
// found. Asking for UnitKind returns the unit's own node; another kind is looked for among that
// node's direct children.
TTreeNode* TTreeController::FindUnitChildNode(const TUnit* unit, int kind) const
{
    TTreeNode* units = TopNodeOfKind(UnitsKind);
    if (!unit || !units)
        return nullptr;
    TProjectTreeModel* tree = TreeModel();
    for (TTreeNode* node : tree->AllNodes()) {
        if (node != units && !node->IsDescendantOf(units))
            continue;
        if (NodeKind(node) != UnitKind || UnitOfNode(node) != unit)
            continue;
        if (kind == UnitKind)
            return node;
        for (int index = 0; index < node->GetCount(); ++index)
            if (NodeKind(node->GetChild(index)) == kind)
                return node->GetChild(index);
        // The first node of the unit settles the answer; a further node of the same unit is not
        // tried.
        return nullptr;
    }
    return nullptr;
}

void TTreeController::DeleteNode(TTreeNode* node)
{
    if (!node)
        return;
    // A selection inside the subtree goes to its parent first, as the user
    // would move it: the shown page is left and the parent's page shown.
    if (TTreeNode* selected = Selected();
        FRemovingNodes == 0 && selected && (selected == node || selected->IsDescendantOf(node)) && node->GetParent())
        SelectNode(node->GetParent());
    // The guard starts only after the selection has moved to the parent: that move has to run the
    // page handlers, while selection changes caused by the deletion itself must not.
    const auto removing = RemovingNodes();
    // Each page already made that shows this node or one below it lets go before the nodes are
    // freed, or it would keep a pointer to a freed node.
    for (int kind = 0; kind < NodeKinds::Count; ++kind)
        if (TPage* page = FContext.Pages->MadePageOfKind(kind);
            page && page->Node() && (page->Node() == node || page->Node()->IsDescendantOf(node)))
            page->ReleaseNode();
    FNavigator->ReleaseFramesOfSubtree(node);
    FNavigator->DeleteNodeItems(node, true, true);
}

void TTreeController::DeleteSelectedNode()
{
    DeleteNode(Selected());
}

// The unit's own node stays and only what lies below it is made again. False when the unit is null
// or has no node.
bool TTreeController::RebuildUnitChildNodes(TUnit* unit)
{
    TTreeNode* found = ClearUnitChildNodes(unit);
    if (!found)
        return false;
    AddUnitChildNodes(unit, found);
    return true;
}

// Returns the emptied unit node, ready for AddUnitChildNodes, or null when the unit has none.
TTreeNode* TTreeController::ClearUnitChildNodes(TUnit* unit)
{
    if (!unit)
        return nullptr;
    TProjectTreeModel* tree = TreeModel();
    TTreeNode* found = nullptr;
    // Nodes of navigator items are passed over, even when they lead to the same unit.
    for (TTreeNode* node : tree->AllNodes())
        if (!TTreeViewItem::TreeItemOfNode(node) && UnitOfNode(node) == unit && NodeKind(node) == UnitKind) {
            found = node;
            break;
        }
    if (!found)
        return nullptr;
    // The count is read again on each round because DeleteNode shrinks it. If the selection lies
    // in a removed subtree, DeleteNode moves it up to this unit node.
    while (found->GetCount() > 0)
        DeleteNode(found->GetChild(found->GetCount() - 1));
    // A gateway's "UnKnown Mappings" went with the other nodes: it is added
    // again when its mappings show unknown sources.
    if (TMaps240c* maps = TMaps240c::Of(unit))
        maps->ForgetLinkMappingsNode();
    return found;
}

void TTreeController::AddUnitChildNodes(TUnit* unit, TTreeNode* unitNode)
{
    if (!unit || !unitNode)
        return;
    // The child units are collected before the nodes are made; RebuildSelectedUnitNode keeps the
    // same order.
    unit->CollectChildUnits();
    unit->AddTreeChildNodes(FNavigator, TreeModel(), unitNode);
}

// Collapsing and expanding makes the view lay the branch out again. A node that was collapsed
// before is expanded as well.
void TTreeController::RefreshNode(TTreeNode* node)
{
    if (!node)
        return;
    const QModelIndex index = TreeModel()->IndexOf(node);
    TreeView()->collapse(index);
    TreeView()->expand(index);
}

void TTreeController::RebuildSelectedUnitNode()
{
    TTreeNode* selected = Selected();
    // The unit is taken from the node now because the node is gone after DeleteNode. A navigator
    // item's node does not count as a unit here and leads to the exception.
    TUnit* unit =
        NodeKind(selected) == UnitKind && !TTreeViewItem::TreeItemOfNode(selected) ? UnitOfNode(selected) : nullptr;
    if (!unit)
        throw EUnitException(QStringLiteral("A valid unit must be selected."));
    TTreeNode* units = TopNodeOfKind(UnitsKind);
    // The deleted node is the selected one, so DeleteNode first moves the selection to its parent,
    // which leaves the shown page in the normal way.
    DeleteNode(selected);
    TProjectTreeModel* tree = TreeModel();
    TTreeNode* node = tree->AddChildNode(units);
    tree->SetNodeCaption(node, unit->GetUnitName());
    tree->SetNodeUnit(node, unit);
    tree->SetNodeImages(node, unit->HasPlainRadioAddress() ? 19 : 2, SelectedImage);
    TreeView()->expand(tree->IndexOf(node));
    SelectNode(node);
    unit->CollectChildUnits();
    unit->AddTreeChildNodes(FNavigator, tree, node);
    // The node had no children at the first expand, so it is asked for again now that they exist.
    TreeView()->expand(tree->IndexOf(node));
    if (TMaps240c* maps = TMaps240c::Of(unit))
        maps->ForgetLinkMappingsNode();
    // The node made again takes its place in the tree's order.
    SortTree();
}

// ---- Sorting and expanding ----

void TTreeController::SortbyName_MenuClick()
{
    // The flag must be set before SortTree, whose compare reads it.
    FSortByAddress = false;
    // setChecked does not raise `triggered`, the signal these commands are connected to, so
    // setting the marks does not call the command again.
    FActions.SortbyName->setChecked(true);
    FActions.SortbyAddress->setChecked(false);
    SortTree();
}

void TTreeController::SortbyAddress_MenuClick()
{
    FSortByAddress = true;
    FActions.SortbyName->setChecked(false);
    FActions.SortbyAddress->setChecked(true);
    SortTree();
}

void TTreeController::ExpandAll1Click()
{
    ExpandTree(true);
}

void TTreeController::Menu_ShowAllUnitsClick()
{
    // A project that is adopted but not yet marked open has no finished tree, so nothing happens
    // until MarkOpen has run.
    if (!FContext.Session || !FContext.Session->IsOpen())
        return;
    TProjectTreeModel* tree = TreeModel();
    if (tree->GetTopCount() == 0)
        return;
    QTreeView* view = TreeView();
    TTreeNode* root = tree->GetTopNode(0);
    view->expand(tree->IndexOf(root));
    for (int index = 0; index < root->GetCount(); ++index) {
        TTreeNode* child = root->GetChild(index);
        const int kind = NodeKind(child);
        if (kind == UnitsKind) {
            view->expand(tree->IndexOf(child));
            for (int unitIndex = 0; unitIndex < child->GetCount(); ++unitIndex) {
                TTreeNode* unitNode = child->GetChild(unitIndex);
                for (int group = 0; group < unitNode->GetCount(); ++group) {
                    TTreeNode* serialUnits = unitNode->GetChild(group);
                    // The group is recognised by its caption, so this text must stay equal to the
                    // one the node is given.
                    if (serialUnits->GetText() != QLatin1String("Serial Units"))
                        continue;
                    const QModelIndex at = tree->IndexOf(serialUnits);
                    view->expand(at);
                    // The unit itself is opened only when the view reports its serial group as
                    // expanded; units without such a group are left as they are.
                    if (view->isExpanded(at))
                        view->expand(tree->IndexOf(unitNode));
                    break;
                }
            }
        } else if (kind == UnassociatedSerialUnitsKind) {
            view->expand(tree->IndexOf(child));
        }
    }
}

// A node without a unit compares equal to any other, so under the stable sort a parent whose
// children hold no units keeps its order.
int TTreeController::Main_TreeViewCompare(const TTreeNode* first, const TTreeNode* second) const
{
    const TUnit* a = UnitOfNode(first);
    const TUnit* b = UnitOfNode(second);
    if (!a || !b)
        return 0;
    return CompareUnitsForTree(*a, *b, FSortByAddress);
}

void TTreeController::SortTree()
{
    // The unit nodes directly under the top nodes' children ("Units" and
    // "Unassociated Serial Units") and under each host's "Serial Units" node
    // take their places in the order of the compare. The nodes move: none
    // is made or freed, so the selection, the page shown, what a node holds
    // below it and how far it is expanded stay as they were.
    TProjectTreeModel* tree = TreeModel();
    QList<TTreeNode*> parents;
    for (int top = 0; top < tree->GetTopCount(); ++top) {
        TTreeNode* project = tree->GetTopNode(top);
        for (int index = 0; index < project->GetCount(); ++index)
            parents.append(project->GetChild(index));
    }
    // A group already collected as a child of a top node is not added a second time.
    for (TTreeNode* node : tree->AllNodes())
        if (NodeKind(node) == HostSerialUnitsKind && !parents.contains(node))
            parents.append(node);
    // A move is no user's choice either: it neither leaves nor shows a page.
    const auto moving = RemovingNodes();
    for (TTreeNode* parent : parents) {
        QList<TTreeNode*> sorted;
        for (int child = 0; child < parent->GetCount(); ++child)
            sorted.append(parent->GetChild(child));
        std::stable_sort(sorted.begin(), sorted.end(),
                         [this](const TTreeNode* a, const TTreeNode* b) { return Main_TreeViewCompare(a, b) < 0; });
        // Rows are filled from the top, so those above `row` are final. From C, A, B: A moves to 0
        // giving A, C, B, then B moves to 1 giving A, B, C, and C is already at 2.
        for (int row = 0; row < sorted.size(); ++row)
            tree->MoveNode(sorted.at(row), row);
    }
    // The selected node may have moved out of the tree's view.
    FNavigator->ScrollToSelected();
}

// In name order a new name can change the unit's place, so the tree is sorted after the caption. A
// unit without a node is ignored.
void TTreeController::ShowUnitName(const TUnit* unit)
{
    TTreeNode* node = FindNodeOfUnit(unit);
    if (!node)
        return;
    TreeModel()->SetNodeCaption(node, unit->GetUnitName());
    SortTree();
}
