// The project tree: its nodes and the item model a QTreeView shows.
//
// A node has a caption, an image, a selected image and a state image (indexes
// into the tree image list, TreeImages.h) and one piece of data: either a
// tree item it owns (the N8 model's nodes, TreeViewItemObject.h) or a model
// object it only points at (the project, the unit list, a legacy unit, a
// unit's mappings, a configuration image). The model builds the nodes for
// the model's own adders through IProjectTree and IUserConfigTree, so units,
// mapping containers and images add their branches without knowing it.
#pragma once

#include "project/images/UserConfigObject.h"
#include "project/units/UnitInterfaces.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPixmap>

#include <memory>
#include <vector>

class TObjectBasic;
class TProjectBase;
class TProjectTreeModel;
class TTreeViewItem;
class TUnit;

class TTreeNode
{
public:
    // What the node's data is.
    enum class TDataKind
    {
        None,
        Item,       // a tree item the node owns
        Project,    // the project: the project node, what "Close Project" looks for
        UnitList,   // the unit list
        Unit,       // a legacy unit (or a unit's setting group standing for it)
        Mappings,   // a legacy unit's mapping list
        UserConfig, // a configuration image
    };

    TTreeNode(const TTreeNode&) = delete;
    TTreeNode& operator=(const TTreeNode&) = delete;
    // Frees the children first, then the node's tree item (an item that
    // raises while being freed is forgotten all the same).
    ~TTreeNode();

    TProjectTreeModel* GetModel() const { return FModel; }
    // Nil for a top-level node.
    TTreeNode* GetParent() const;
    int GetCount() const { return int(FChildren.size()); }
    TTreeNode* GetChild(int index) const;
    // The node's place among its parent's children.
    int Index() const;
    TTreeNode* GetNextSibling() const;
    TTreeNode* GetPrevSibling() const;
    // True when `ancestor` is the node's parent or a parent further up;
    // false when either is nil.
    bool IsDescendantOf(const TTreeNode* ancestor) const;

    const QString& GetText() const { return FText; }
    void SetText(const QString& text);
    int GetImageIndex() const { return FImageIndex; }
    int GetSelectedIndex() const { return FSelectedIndex; }
    int GetStateIndex() const { return FStateIndex; }
    void SetImageIndex(int index);
    void SetSelectedIndex(int index);
    void SetStateIndex(int index);

    TDataKind GetDataKind() const { return FDataKind; }
    // The node's tree item, or nil.
    TTreeViewItem* GetTreeItem() const { return FTreeItem.get(); }
    // The project, unit list or unit the node stands for, or nil.
    TObjectBasic* GetObject() const { return FObject; }
    IUnitMapList* GetMappings() const { return FMappings; }
    TUserConfig* GetUserConfig() const { return FUserConfig; }
    bool IsProjectNode() const { return FDataKind == TDataKind::Project; }

private:
    friend class TProjectTreeModel;
    TTreeNode(TProjectTreeModel* model, TTreeNode* parent);
    void ClearData();
    void Changed();

    TProjectTreeModel* FModel = nullptr;
    TTreeNode* FParent = nullptr;
    std::vector<std::unique_ptr<TTreeNode>> FChildren;
    QString FText;
    int FImageIndex = -1;
    int FSelectedIndex = -1;
    int FStateIndex = -1;
    TDataKind FDataKind = TDataKind::None;
    std::unique_ptr<TTreeViewItem> FTreeItem;
    TObjectBasic* FObject = nullptr;
    IUnitMapList* FMappings = nullptr;
    TUserConfig* FUserConfig = nullptr;
};

// What a node stands for, to find that node again once the tree was made
// anew (a unit's node or its setting groups made again, the tree of a project
// opened again): from the top down, each node by the model object it brings
// into the tree (the project, the unit list, a unit, a tree item's object)
// or, below such a node, by its caption; both with its picture and its place
// among siblings that answer alike. A node is held this way, never by its
// address, across anything that may remove nodes. Finding compares the
// nodes' objects by address and reads an object only while it is alive, so
// a key whose object is gone finds nothing.
class TTreeNodeKey
{
public:
    TTreeNodeKey() = default;
    bool IsEmpty() const { return FSteps.isEmpty(); }

private:
    friend class TProjectTreeModel;
    struct TStep
    {
        // The object the node brings in (nil: the node stands for its
        // parent's object) and the object's name then.
        const TObjectBasic* Object = nullptr;
        QString ObjectName;
        QString Caption;
        int Image = -1;
        // Among the siblings that answer the same.
        int Occurrence = 0;
    };
    QList<TStep> FSteps;
};

class TProjectTreeModel : public QAbstractItemModel, public IProjectTree, public IUserConfigTree
{
    Q_OBJECT
public:
    // Roles beside the display (caption) and decoration (image) roles.
    enum TRole
    {
        ImageIndexRole = Qt::UserRole + 1,
        SelectedIndexRole,
        StateIndexRole,
    };

    explicit TProjectTreeModel(QObject* parent = nullptr);
    ~TProjectTreeModel() override;

    // ---- Nodes --------------------------------------------------------------------
    int GetTopCount() const { return FRoot->GetCount(); }
    TTreeNode* GetTopNode(int index) const { return FRoot->GetChild(index); }
    // Every node, parents before their children, in display order.
    QList<TTreeNode*> AllNodes() const;
    // The project node: a top-level node captioned `caption` standing for
    // the project (image 0, selected image 10).
    TTreeNode* AddProjectNode(TProjectBase* project, const QString& caption);
    // Makes the model object the node's data, as the kind says (Project,
    // UnitList or Unit).
    void SetNodeObject(TTreeNode* node, TTreeNode::TDataKind kind, TObjectBasic* object);
    // Removes the node with its subtree, freeing their tree items.
    void DeleteNode(TTreeNode* node);
    // Moves the node to the place `row` among its siblings; its subtree, its
    // data and a selection on it go along (no node is made or freed).
    void MoveNode(TTreeNode* node, int row);
    // Removes the node's children and clears its data.
    void ClearNode(TTreeNode* node);
    // Removes every node.
    void Clear();
    // The first node at or after `start` (in display order) whose tree item
    // is bound to `object`, or whose data is the object; nil when none is.
    TTreeNode* FindNodeOfObject(const TTreeNode* start, const TObjectBasic* object) const;
    // What the node stands for (an empty key for nil), and the node that
    // stands for it now (nil when none does).
    TTreeNodeKey KeyOf(const TTreeNode* node) const;
    TTreeNode* NodeOfKey(const TTreeNodeKey& key) const;

    QModelIndex IndexOf(const TTreeNode* node) const;
    TTreeNode* NodeOf(const QModelIndex& index) const;

    // The tree image list; images of the nodes are indexes into it.
    const QList<QPixmap>& GetImages() const { return FImages; }
    void SetImages(const QList<QPixmap>& images);

    // ---- IViewTree, IProjectTree, IUserConfigTree -------------------------------------------
    TTreeNode* AddChildNode(TTreeNode* parent) override;
    // The node takes the item when it is a tree item (the node frees it);
    // nil clears the node's data.
    void SetNodeData(TTreeNode* node, IObjectObserver* item) override;
    TTreeNode* InsertNodeBefore(TTreeNode* before) override;
    void SetNodeCaption(TTreeNode* node, const QString& caption) override;
    void SetNodeImages(TTreeNode* node, int imageIndex, int selectedIndex) override;
    void SetNodeUnit(TTreeNode* node, TUnit* unit) override;
    void SetNodeMappings(TTreeNode* node, IUnitMapList* maps) override;
    TTreeNode* AddChildNode(TTreeNode* parent, const QString& caption, int imageIndex, int selectedIndex,
                            TUserConfig* data) override;

    // ---- QAbstractItemModel --------------------------------------------------------------
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    friend class TTreeNode;
    TTreeNode* InsertNode(TTreeNode* parent, int row);
    void NodeChanged(TTreeNode* node);
    // A node taken out of the tree no longer reports its changes.
    static void Orphan(TTreeNode& node);
    QIcon IconFor(int imageIndex, int selectedIndex) const;

    std::unique_ptr<TTreeNode> FRoot;
    QList<QPixmap> FImages;
    mutable QHash<QPair<int, int>, QIcon> FIcons;
};
