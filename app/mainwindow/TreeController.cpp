#include "app/mainwindow/TreeController.h"

#include "app/mainwindow/MainWindowContext.h"
#include "app/pages/GeneralPage.h"
#include "app/pages/PageHost.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/AddressesObject.h"
#include "project/units/UnitObject.h"
#include "views/tree/FrameViewConfigNavigator.h"
#include "views/tree/ProjectTreeModel.h"
#include "views/tree/TreeViewItemObject.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLayout>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTreeView>

#include <algorithm>

namespace {

const QString UnitsCaption = QStringLiteral("Units");
const QString SerialUnitsCaption = QStringLiteral("Unassociated Serial Units");

int Sign(qint64 value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

TUnit* UnitOfNode(const TTreeNode* node)
{
    if (!node)
        return nullptr;
    if (TTreeViewItem* item = TTreeViewItem::TreeItemOfNode(node))
        return TUnit::AsUnit(item->GetBoundObject());
    if (node->GetDataKind() == TTreeNode::TDataKind::Unit)
        return TUnit::AsUnit(node->GetObject());
    return nullptr;
}

int CompareUnitsForTree(const TUnit& first, const TUnit& second, bool byAddress)
{
    if (byAddress) {
        // The base addresses as numbers (the lowest of each unit's list).
        const auto base = [](const TUnit& unit) -> qint64 {
            if (const auto* addresses = dynamic_cast<const TAddresses*>(unit.GetAddresses())) {
                bool numeric = false;
                const qint64 value = addresses->GetLowestAddressText().trimmed().toLongLong(&numeric);
                if (numeric)
                    return value;
            }
            return unit.GetLowestAddress();
        };
        return Sign(base(first) - base(second));
    }
    const QByteArray a = first.GetUnitName().toLatin1();
    const QByteArray b = second.GetUnitName().toLatin1();
    return Sign(a.compare(b));
}

TTreeController::TTreeController(TMainWindowContext& context, QWidget* navigatorPane, const TMenuActions& actions,
                                 QObject* parent)
    : QObject(parent), FContext(context), FActions(actions)
{
    setObjectName(QStringLiteral("TreeController"));
    FNavigator = new TFrame_ViewConfigNavigator(navigatorPane);
    navigatorPane->layout()->setContentsMargins(0, 0, 0, 0);
    navigatorPane->layout()->addWidget(FNavigator);
    FNavigator->Initialise(GeneralPage()->ScrollBox());
    FNavigator->OnProjectClosed = [this](TFrame_ViewConfigNavigator*, TProjectBase*) {
        // The navigator removed the project's nodes; the session closes it.
        emit projectClosedFromTree();
        FContext.Pages->ShowBlankPage();
    };
    connect(FNavigator->TreeView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { Main_TreeViewChange(TreeModel()->NodeOf(current)); });

    FActions.SortbyName->setCheckable(true);
    FActions.SortbyAddress->setCheckable(true);
    FActions.SortbyName->setChecked(true);
    connect(FActions.SortbyName, &QAction::triggered, this, [this] { SortbyName_MenuClick(); });
    connect(FActions.SortbyAddress, &QAction::triggered, this, [this] { SortbyAddress_MenuClick(); });
    connect(FActions.ExpandAll, &QAction::triggered, this, [this] { ExpandAll1Click(); });
}

TGeneralPage* TTreeController::GeneralPage() const
{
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

// ---- Building ----

void TTreeController::BuildProjectTree(TProject& project, bool serialUnits)
{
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
        if (serialUnits && !units->GetOrphanVirtualUnits().isEmpty()) {
            TTreeNode* serialNode = tree->AddChildNode(projectNode);
            tree->SetNodeCaption(serialNode, SerialUnitsCaption);
            tree->SetNodeImages(serialNode, SerialUnitsImage, SelectedImage);
            tree->SetNodeObject(serialNode, TTreeNode::TDataKind::UnitList, units);
            AddSerialUnitNodes(*units, serialNode);
        }
    }
    QTreeView* view = TreeView();
    for (TTreeNode* node : tree->AllNodes())
        if (node == projectNode || node->GetParent() == projectNode)
            view->expand(tree->IndexOf(node));
    SelectNode(projectNode);
}

void TTreeController::AddUnitNodes(TUnits& units, TTreeNode* parent)
{
    SortbyName_MenuClick();
    if (!parent)
        return;
    QList<TUnit*> list = units.Units();
    std::stable_sort(list.begin(), list.end(),
                     [](const TUnit* a, const TUnit* b) { return CompareUnitsForTree(*a, *b, false) < 0; });
    for (TUnit* unit : list)
        if (unit->HasRadioAddress())
            unit->InsertTreeNode(FNavigator, TreeModel(), nullptr, parent);
}

void TTreeController::AddSerialUnitNodes(TUnits& units, TTreeNode* parent)
{
    if (!parent)
        return;
    for (TUnit* unit : units.GetOrphanVirtualUnits())
        unit->InsertTreeNode(FNavigator, TreeModel(), nullptr, parent);
}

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

void TTreeController::ClearTree()
{
    FreeCachedFrames();
    DeleteAllNodes();
}

void TTreeController::DeleteAllNodes()
{
    TProjectTreeModel* tree = TreeModel();
    for (int index = tree->GetTopCount() - 1; index >= 0; --index)
        FNavigator->DeleteNodeItems(tree->GetTopNode(index), true, true);
}

void TTreeController::FreeCachedFrames()
{
    FNavigator->FreeCachedFrames();
}

void TTreeController::AttachNavigator(TUnits* units)
{
    FNavigator->SetUnitList(units);
    if (units)
        FNavigator->AttachToModel();
}

bool TTreeController::ApplyCurrentPage()
{
    // The legacy pages apply their entries here once they exist.
    return FContext.Pages->EntriesSettled;
}

// ---- Nodes ----

TTreeNode* TTreeController::ProjectNode() const
{
    return TopNodeOfKind(ProjectKind);
}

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
    if (!node)
        return BlankKind;
    if (TTreeViewItem* item = TTreeViewItem::TreeItemOfNode(node))
        return item->GetKind();
    switch (node->GetImageIndex()) {
    case 0:
        return ProjectKind;
    case 1:
        return UnitsKind;
    case 2:
    case 19:
        return UnitKind;
    case 12:
        return NodeKinds::UnitDetails;
    case 13:
        return NodeKinds::Debounce;
    case 17:
        return HostSerialUnitsKind;
    case 18:
        return UnassociatedSerialUnitsKind;
    default:
        return BlankKind;
    }
}

TTreeNode* TTreeController::Selected() const
{
    return FNavigator->Selected();
}

bool TTreeController::SelectNode(TTreeNode* node)
{
    if (!node || node == Selected())
        return node != nullptr;
    return FNavigator->Select(node);
}

TTreeNode* TTreeController::FindNodeOfUnit(const TUnit* unit) const
{
    return unit ? FNavigator->FindNodeOfUnit(nullptr, unit) : nullptr;
}

// ---- Sorting and expanding ----

void TTreeController::SortbyName_MenuClick()
{
    FSortByAddress = false;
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
    TProjectTreeModel* tree = TreeModel();
    TTreeNode* selected = Selected();
    TUnit* selectedUnit = UnitOfNode(selected);
    bool moved = false;
    // The unit nodes directly under the top nodes' children ("Units" and
    // "Unassociated Serial Units"): each unit adds its node again in order.
    QList<TTreeNode*> parents;
    for (int top = 0; top < tree->GetTopCount(); ++top) {
        TTreeNode* project = tree->GetTopNode(top);
        for (int index = 0; index < project->GetCount(); ++index)
            parents.append(project->GetChild(index));
    }
    for (TTreeNode* parent : parents) {
        QList<TTreeNode*> children;
        for (int index = 0; index < parent->GetCount(); ++index)
            children.append(parent->GetChild(index));
        QList<TTreeNode*> sorted = children;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [this](const TTreeNode* a, const TTreeNode* b) { return Main_TreeViewCompare(a, b) < 0; });
        if (sorted == children)
            continue;
        const bool expanded = TreeView()->isExpanded(tree->IndexOf(parent));
        QList<TUnit*> units;
        for (TTreeNode* node : sorted)
            units.append(UnitOfNode(node));
        if (units.contains(nullptr))
            continue;
        for (TTreeNode* node : children)
            FNavigator->DeleteNodeItems(node, true, true);
        for (TUnit* unit : units)
            unit->InsertTreeNode(FNavigator, tree, nullptr, parent);
        TreeView()->setExpanded(tree->IndexOf(parent), expanded);
        moved = true;
    }
    if (moved && selectedUnit)
        SelectNode(FindNodeOfUnit(selectedUnit));
}

// ---- Selection ----

void TTreeController::Main_TreeViewChange(TTreeNode* node)
{
    TPageHost& pages = *FContext.Pages;
    if (TTreeViewItem::TreeItemOfNode(node)) {
        TGeneralPage* general = GeneralPage();
        pages.PageControl()->setCurrentWidget(general);
        pages.ShowPage(general->ScrollBox());
        general->ShowGeneralFrame(FNavigator->CurrentFrame());
        return;
    }
    pages.ShowKind(NodeKind(node), node);
}
