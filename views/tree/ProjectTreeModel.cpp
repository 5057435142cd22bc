/*
 * Holds the project tree as nodes owned by their parents and serves it to Qt as a model with one
 * column. A hidden root owns the top-level nodes and is never handed out as a parent. Indexes
 * carry the node's address, so rows are changed only between the begin and end calls Qt requires.
 * A removed node is orphaned before it is destroyed; from then on it sends no signals and gets no
 * index. Keys describe a node by its path, so that it can be found again in a rebuilt tree.
 */
#include "views/tree/ProjectTreeModel.h"

#include "project/folder/ProjectBaseObject.h"
#include "project/units/UnitObject.h"
#include "views/tree/TreeImages.h"
#include "views/tree/TreeViewItemObject.h"

#include <algorithm>

// ---- TTreeNode ------------------------------------------------------------------------------------

TTreeNode::TTreeNode(TProjectTreeModel* model, TTreeNode* parent) : FModel(model), FParent(parent) {}

// Children go last first and before the node's own data, so while an item is freed the data of the
// nodes above it still exists.
TTreeNode::~TTreeNode()
{
    while (!FChildren.empty())
        FChildren.pop_back();
    ClearData();
}

void TTreeNode::ClearData()
{
    // The item moves to a local and the fields are emptied before it is freed. Code run by its
    // destructor thus sees an empty node, and a nested ClearData finds nothing to free twice.
    std::unique_ptr<TTreeViewItem> item = std::move(FTreeItem);
    FDataKind = TDataKind::None;
    FObject = nullptr;
    FMappings = nullptr;
    FUserConfig = nullptr;
    try {
        item.reset();
    } catch (...) {
        // The item is gone either way; the tree stays usable.
    }
}

// Hides the root: a top-level node has the root as FParent, the root has none itself, and the
// answer is null. Code that needs the real owner uses FParent.
TTreeNode* TTreeNode::GetParent() const
{
    return FParent && FParent->FParent ? FParent : nullptr;
}

// An index out of range gives null. GetNextSibling relies on this: for the last of three nodes it
// asks for child 3.
TTreeNode* TTreeNode::GetChild(int index) const
{
    return index >= 0 && index < GetCount() ? FChildren[size_t(index)].get() : nullptr;
}

// Searches the parent's children, so the cost grows with the number of siblings. The root has no
// row and answers -1.
int TTreeNode::Index() const
{
    if (!FParent)
        return -1;
    const auto& siblings = FParent->FChildren;
    const auto found =
        std::find_if(siblings.begin(), siblings.end(), [this](const auto& node) { return node.get() == this; });
    return found == siblings.end() ? -1 : int(found - siblings.begin());
}

TTreeNode* TTreeNode::GetNextSibling() const
{
    return FParent ? FParent->GetChild(Index() + 1) : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const
{
    const int index = Index();
    return FParent && index > 0 ? FParent->GetChild(index - 1) : nullptr;
}

// A node does not count as its own descendant, and the root does not count as an ancestor, because
// the walk uses GetParent.
bool TTreeNode::IsDescendantOf(const TTreeNode* ancestor) const
{
    if (!ancestor)
        return false;
    for (const TTreeNode* node = GetParent(); node; node = node->GetParent())
        if (node == ancestor)
            return true;
    return false;
}

void TTreeNode::SetText(const QString& text)
{
    // An equal value ends here, so the views hear only of real changes; the other setters do the
    // same.
    if (FText == text)
        return;
    FText = text;
    Changed();
}

void TTreeNode::SetImageIndex(int index)
{
    if (FImageIndex == index)
        return;
    FImageIndex = index;
    Changed();
}

void TTreeNode::SetSelectedIndex(int index)
{
    if (FSelectedIndex == index)
        return;
    FSelectedIndex = index;
    Changed();
}

void TTreeNode::SetStateIndex(int index)
{
    if (FStateIndex == index)
        return;
    FStateIndex = index;
    Changed();
}

void TTreeNode::Changed()
{
    // An orphaned node has no model, so an item may still set captions while its node is being
    // destroyed.
    if (FModel)
        FModel->NodeChanged(this);
}

// ---- TProjectTreeModel ---------------------------------------------------------------------------------

TProjectTreeModel::TProjectTreeModel(QObject* parent)
    : QAbstractItemModel(parent), FRoot(new TTreeNode(this, nullptr)), FImages(TreeImages())
{}

TProjectTreeModel::~TProjectTreeModel()
{
    // The nodes go while the model is still whole: their items may ask it.
    FRoot.reset();
}

// Lists each node before its children, which is the order of a fully expanded tree: A, A's
// children, then B. The list is built anew on each call, and its pointers hold only until nodes
// are removed.
QList<TTreeNode*> TProjectTreeModel::AllNodes() const
{
    QList<TTreeNode*> nodes;
    // The lambda receives itself as an argument, since it cannot refer to its own name while it is
    // being defined.
    const auto collect = [&nodes](const auto& self, const TTreeNode* parent) -> void {
        for (int i = 0; i < parent->GetCount(); ++i) {
            nodes.append(parent->GetChild(i));
            self(self, parent->GetChild(i));
        }
    };
    collect(collect, FRoot.get());
    return nodes;
}

TTreeNode* TProjectTreeModel::AddProjectNode(TProjectBase* project, const QString& caption)
{
    TTreeNode* node = AddChildNode(nullptr);
    node->SetText(caption);
    SetNodeImages(node, 0, 10);
    // Written directly because a new node has no data to clear. Unlike SetNodeObject, this keeps
    // the Project kind even for a null project.
    node->FDataKind = TTreeNode::TDataKind::Project;
    node->FObject = project;
    return node;
}

void TProjectTreeModel::SetNodeObject(TTreeNode* node, TTreeNode::TDataKind kind, TObjectBasic* object)
{
    if (!node)
        return;
    // The old data goes even when the new object is null, which leaves an empty node of kind None.
    node->ClearData();
    if (!object)
        return;
    node->FDataKind = kind;
    node->FObject = object;
}

void TProjectTreeModel::DeleteNode(TTreeNode* node)
{
    if (!node || node == FRoot.get() || node->FModel != this)
        return;
    TTreeNode* parent = node->FParent;
    const int row = node->Index();
    if (!parent || row < 0)
        return;
    // For a top-level node the parent is the root, whose invalid index is what Qt takes for the
    // top level.
    beginRemoveRows(IndexOf(parent), row, row);
    // The node leaves the tree between the two signals but is destroyed after them. Its item's
    // destructor therefore runs when the views already agree with the model.
    std::unique_ptr<TTreeNode> removed = std::move(parent->FChildren[size_t(row)]);
    parent->FChildren.erase(parent->FChildren.begin() + row);
    endRemoveRows();
    Orphan(*removed);
    removed.reset();
}

void TProjectTreeModel::MoveNode(TTreeNode* node, int row)
{
    if (!node || node == FRoot.get() || node->FModel != this || !node->FParent)
        return;
    TTreeNode* parent = node->FParent;
    const int from = node->Index();
    // `row` is the position the node will have afterwards; values out of range go to the nearest
    // end.
    row = std::clamp(row, 0, parent->GetCount() - 1);
    if (from < 0 || from == row)
        return;
    const QModelIndex parentIndex = IndexOf(parent);
    // The destination counts the rows before the node is taken out.
    if (!beginMoveRows(parentIndex, from, from, parentIndex, row > from ? row + 1 : row))
        return;
    std::unique_ptr<TTreeNode> moved = std::move(parent->FChildren[size_t(from)]);
    parent->FChildren.erase(parent->FChildren.begin() + from);
    // `row` needs no correction here, as the node is already out. Moving B from 1 to 3 in A B C D
    // tells Qt 4, leaves A C D, and inserting at 3 gives A C D B.
    parent->FChildren.insert(parent->FChildren.begin() + row, std::move(moved));
    endMoveRows();
}

void TProjectTreeModel::ClearNode(TTreeNode* node)
{
    if (!node || node->FModel != this)
        return;
    // Without children the last row would be -1, which is no valid range for beginRemoveRows.
    if (node->GetCount() > 0) {
        beginRemoveRows(IndexOf(node), 0, node->GetCount() - 1);
        std::vector<std::unique_ptr<TTreeNode>> children = std::move(node->FChildren);
        node->FChildren.clear();
        endRemoveRows();
        for (const auto& child : children)
            Orphan(*child);
        // Frees the children before the node's own data below, in the order the node's destructor
        // keeps.
        while (!children.empty())
            children.pop_back();
    }
    node->ClearData();
    NodeChanged(node);
}

void TProjectTreeModel::Clear()
{
    // A reset instead of row removals. The root is emptied before the nodes are freed, so an item
    // that asks the model meanwhile meets an empty tree.
    beginResetModel();
    std::vector<std::unique_ptr<TTreeNode>> nodes = std::move(FRoot->FChildren);
    FRoot->FChildren.clear();
    for (const auto& node : nodes)
        Orphan(*node);
    while (!nodes.empty())
        nodes.pop_back();
    endResetModel();
}

// Covers the whole subtree, because each node checks its own FModel. The parent pointers stay, so
// an item can still walk upwards while it is freed.
void TProjectTreeModel::Orphan(TTreeNode& node)
{
    node.FModel = nullptr;
    for (const auto& child : node.FChildren)
        Orphan(*child);
}

TTreeNode* TProjectTreeModel::FindNodeOfObject(const TTreeNode* start, const TObjectBasic* object) const
{
    if (!object)
        return nullptr;
    const QList<TTreeNode*> nodes = AllNodes();
    // A null start means the first node. A start outside this tree is not found, and the search
    // then gives null instead of beginning at the top.
    qsizetype from = start ? nodes.indexOf(const_cast<TTreeNode*>(start)) : 0;
    if (from < 0)
        return nullptr;
    for (qsizetype i = from; i < nodes.size(); ++i) {
        TTreeNode* node = nodes.at(i);
        if (node->GetObject() == object)
            return node;
        if (const TTreeViewItem* item = node->GetTreeItem(); item && item->GetBoundObject() == object)
            return node;
    }
    return nullptr;
}

namespace {

// The model object a node brings into the tree: its own object or its tree
// item's, unless its parent stands for the same one. Only addresses are
// taken.
const TObjectBasic* ObjectBroughtIn(const TTreeNode* node)
{
    const auto objectOf = [](const TTreeNode* of) -> const TObjectBasic* {
        if (!of)
            return nullptr;
        // A tree item takes precedence: when there is one, the node's own object is not looked at.
        if (const TTreeViewItem* item = of->GetTreeItem())
            return item->GetBoundObject();
        return of->GetObject();
    };
    const TObjectBasic* object = objectOf(node);
    // If a unit's node has child nodes bound to the same unit, the object cannot tell them apart.
    // They yield null here and are recognised by their captions.
    return object && object != objectOf(node->GetParent()) ? object : nullptr;
}

} // namespace

// Records one step for each node from the top level down: its image, caption, the object it brings
// in, if any, and how many earlier siblings look the same. A null node or one outside this tree
// gives an empty key, for which NodeOfKey answers null.
TTreeNodeKey TProjectTreeModel::KeyOf(const TTreeNode* node) const
{
    TTreeNodeKey key;
    if (!node || node->FModel != this)
        return key;
    // Has to agree with the comparison in NodeOfKey. If the two differed, Occurrence would count
    // other siblings than the lookup does.
    const auto answersAs = [](const TTreeNode* a, const TTreeNode* b) {
        return a->GetImageIndex() == b->GetImageIndex() &&
               (ObjectBroughtIn(a) ? ObjectBroughtIn(a) == ObjectBroughtIn(b) : a->GetText() == b->GetText());
    };
    for (const TTreeNode* at = node; at && at != FRoot.get(); at = at->FParent) {
        TTreeNodeKey::TStep step;
        step.Object = ObjectBroughtIn(at);
        // The address may belong to an object that is already gone, so it is checked before the
        // name is read.
        if (step.Object && TObjectBasic::IsValidObject(step.Object))
            step.ObjectName = step.Object->GetName();
        step.Caption = at->GetText();
        step.Image = at->GetImageIndex();
        // With three siblings of the same caption and image, none bringing an object, the third
        // gets Occurrence 2.
        for (int index = 0; index < at->Index(); ++index)
            if (answersAs(at, at->FParent->GetChild(index)))
                ++step.Occurrence;
        // Prepended because this walk climbs, while NodeOfKey descends from the root.
        key.FSteps.prepend(step);
    }
    return key;
}

TTreeNode* TProjectTreeModel::NodeOfKey(const TTreeNodeKey& key) const
{
    const TTreeNode* parent = FRoot.get();
    TTreeNode* found = nullptr;
    for (const TTreeNodeKey::TStep& step : key.FSteps) {
        // A key whose object has gone, or whose address another object now
        // has, finds nothing.
        if (step.Object && (!TObjectBasic::IsValidObject(step.Object) || step.Object->GetName() != step.ObjectName))
            return nullptr;
        found = nullptr;
        int occurrence = step.Occurrence;
        for (int index = 0; index < parent->GetCount() && !found; ++index) {
            TTreeNode* child = parent->GetChild(index);
            const bool same = child->GetImageIndex() == step.Image &&
                              (step.Object ? ObjectBroughtIn(child) == step.Object : child->GetText() == step.Caption);
            // The counter falls only on a match. From 2 it lets two lookalikes pass, reaches 0 and
            // takes the third.
            if (same && occurrence-- == 0)
                found = child;
        }
        // One missing step ends the search; the nearest surviving ancestor is not offered instead.
        if (!found)
            return nullptr;
        parent = found;
    }
    return found;
}

QModelIndex TProjectTreeModel::IndexOf(const TTreeNode* node) const
{
    // The root shares the invalid index with null and foreign nodes, and Qt reads it as the top
    // level. The node must still be alive, since its FModel is read.
    if (!node || node == FRoot.get() || node->FModel != this)
        return QModelIndex();
    const int row = node->Index();
    return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<TTreeNode*>(node));
}

// Trusts the address in the index. A plain QModelIndex kept across a removal would lead to a freed
// node, so longer storage needs a QPersistentModelIndex.
TTreeNode* TProjectTreeModel::NodeOf(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<TTreeNode*>(index.internalPointer());
}

void TProjectTreeModel::SetImages(const QList<QPixmap>& images)
{
    FImages = images;
    // The cached icons were put together from the previous images.
    FIcons.clear();
    if (FRoot->GetCount() > 0)
        emit dataChanged(index(0, 0), index(FRoot->GetCount() - 1, 0), {Qt::DecorationRole});
}

// ---- Building ---------------------------------------------------------------------------------------

TTreeNode* TProjectTreeModel::InsertNode(TTreeNode* parent, int row)
{
    // `row` must lie between 0 and the number of children; both callers derive it from the
    // parent's present children.
    beginInsertRows(IndexOf(parent), row, row);
    auto node = std::unique_ptr<TTreeNode>(new TTreeNode(this, parent));
    TTreeNode* added = node.get();
    parent->FChildren.insert(parent->FChildren.begin() + row, std::move(node));
    // The views learn of the row while the node is still blank. Caption and images follow as
    // changes, through NodeChanged.
    endInsertRows();
    return added;
}

TTreeNode* TProjectTreeModel::AddChildNode(TTreeNode* parent)
{
    // A null parent, or one that is not in this tree, means the top level.
    TTreeNode* owner = parent && parent->FModel == this ? parent : FRoot.get();
    return InsertNode(owner, owner->GetCount());
}

void TProjectTreeModel::SetNodeData(TTreeNode* node, IObjectObserver* item)
{
    if (!node)
        return;
    auto* treeItem = dynamic_cast<TTreeViewItem*>(item);
    // Setting the same item again has to stop here, as ClearData would free the very item being
    // set.
    if (treeItem && node->FTreeItem.get() == treeItem)
        return;
    node->ClearData();
    if (!treeItem)
        return;
    // From here on the node owns the item and frees it in ClearData. An observer that is no
    // TTreeViewItem never gets this far and is not taken over.
    node->FTreeItem.reset(treeItem);
    node->FDataKind = TTreeNode::TDataKind::Item;
}

TTreeNode* TProjectTreeModel::InsertNodeBefore(TTreeNode* before)
{
    // Without a usable neighbour the node is appended at the top level.
    if (!before || before->FModel != this || !before->FParent)
        return AddChildNode(nullptr);
    // The new node takes over the row: with `before` at row 2, the new one is at 2 and `before`
    // moves to 3.
    return InsertNode(before->FParent, before->Index());
}

void TProjectTreeModel::SetNodeCaption(TTreeNode* node, const QString& caption)
{
    if (node)
        node->SetText(caption);
}

void TProjectTreeModel::SetNodeImages(TTreeNode* node, int imageIndex, int selectedIndex)
{
    if (!node)
        return;
    // Both fields are written directly, so that one signal covers them. A negative selected index
    // means the same image: 4 and -1 store 4 and 4.
    node->FImageIndex = imageIndex;
    node->FSelectedIndex = selectedIndex < 0 ? imageIndex : selectedIndex;
    NodeChanged(node);
}

void TProjectTreeModel::SetNodeUnit(TTreeNode* node, TUnit* unit)
{
    SetNodeObject(node, TTreeNode::TDataKind::Unit, unit);
}

void TProjectTreeModel::SetNodeMappings(TTreeNode* node, IUnitMapList* maps)
{
    if (!node)
        return;
    node->ClearData();
    if (!maps)
        return;
    node->FDataKind = TTreeNode::TDataKind::Mappings;
    node->FMappings = maps;
}

TTreeNode* TProjectTreeModel::AddChildNode(TTreeNode* parent, const QString& caption, int imageIndex, int selectedIndex,
                                           TUserConfig* data)
{
    TTreeNode* node = AddChildNode(parent);
    node->SetText(caption);
    SetNodeImages(node, imageIndex, selectedIndex);
    if (data) {
        node->FDataKind = TTreeNode::TDataKind::UserConfig;
        node->FUserConfig = data;
    }
    return node;
}

// ---- QAbstractItemModel --------------------------------------------------------------------------

QModelIndex TProjectTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0)
        return QModelIndex();
    // A parent index from another model gives a null owner and so an invalid result, not the top
    // level.
    const TTreeNode* owner = parent.isValid() ? NodeOf(parent) : FRoot.get();
    TTreeNode* node = owner ? owner->GetChild(row) : nullptr;
    return node ? createIndex(row, 0, node) : QModelIndex();
}

QModelIndex TProjectTreeModel::parent(const QModelIndex& child) const
{
    const TTreeNode* node = NodeOf(child);
    // GetParent leaves out the root, so top-level nodes report an invalid parent, as Qt expects.
    return node ? IndexOf(node->GetParent()) : QModelIndex();
}

int TProjectTreeModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention only the first column has children. An invalid parent has column -1 and
    // passes on to the root.
    if (parent.column() > 0)
        return 0;
    const TTreeNode* node = parent.isValid() ? NodeOf(parent) : FRoot.get();
    return node ? node->GetCount() : 0;
}

int TProjectTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant TProjectTreeModel::data(const QModelIndex& index, int role) const
{
    const TTreeNode* node = NodeOf(index);
    if (!node)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return node->GetText();
    case Qt::DecorationRole: {
        const QIcon icon = IconFor(node->GetImageIndex(), node->GetSelectedIndex());
        // An empty variant instead of a null icon, so the view sees no decoration at all.
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    case ImageIndexRole:
        return node->GetImageIndex();
    case SelectedIndexRole:
        return node->GetSelectedIndex();
    case StateIndexRole:
        return node->GetStateIndex();
    default:
        return QVariant();
    }
}

Qt::ItemFlags TProjectTreeModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void TProjectTreeModel::NodeChanged(TTreeNode* node)
{
    // The root and orphaned nodes have no valid index, and a change to them is not announced.
    const QModelIndex at = IndexOf(node);
    if (at.isValid())
        emit dataChanged(at, at);
}

QIcon TProjectTreeModel::IconFor(int imageIndex, int selectedIndex) const
{
    if (imageIndex < 0 || imageIndex >= FImages.size())
        return QIcon();
    // The pair is the key because one normal image can go with different selected ones: (3, 3) and
    // (3, 7) are separate icons.
    const QPair<int, int> key(imageIndex, selectedIndex);
    auto found = FIcons.constFind(key);
    if (found != FIcons.constEnd())
        return *found;
    QIcon icon(FImages.at(imageIndex));
    // A selected index out of range adds nothing, and Qt derives the selected look from the normal
    // image.
    if (selectedIndex >= 0 && selectedIndex < FImages.size())
        icon.addPixmap(FImages.at(selectedIndex), QIcon::Selected);
    FIcons.insert(key, icon);
    return icon;
}
