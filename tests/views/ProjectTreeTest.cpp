// The project tree model and the N8 tree items: nodes built through the
// model's own adders, the item classes' kinds, images, captions and frames,
// and the unit nodes following their unit.

#include "TreeTestSupport.h"

#include "n8model/blocks/SensitivityBlocks.h"
#include "n8model/blocks/UpdateFailures.h"
#include "n8model/io/IOList.h"
#include "n8model/network/Networks.h"
#include "n8model/ports/ModbusTCP.h"
#include "n8model/ports/SerialPorts.h"
#include "n8model/units/UnitsN8.h"
#include "project/unitlist/UnitsBaseObject.h"
#include "views/tree/FrameCache.h"
#include "views/tree/TreeImages.h"

#include <QAbstractItemModelTester>
#include <QObject>

#include <gtest/gtest.h>

using namespace tarvix::test;

namespace {

// A tree item that counts the live ones.
class TCountedItem : public TTreeViewItem
{
public:
    // Owner and bound object are both null, so the item depends on its node alone and the count
    // changes only as items are made and freed.
    TCountedItem(TTreeNode* node) : TTreeViewItem(nullptr, nullptr, node) { ++Alive; }
    ~TCountedItem() override { --Alive; }
    // The count is shared by the tests of this file that make such items. A test that checks an
    // absolute number needs the earlier ones to have freed theirs, so that it starts from 0.
    static inline int Alive = 0;
};

// An owner that observes: records what its items hand over.
class TRecordingOwner : public QObject, public IObjectObserver
{
public:
    bool CanLeaveView() override { return true; }
    TNotifyFromHandler GetNotifyFromHandler() override
    {
        // The lambda captures nothing and gets the observer as an argument, so the call comes back
        // to NotifyFrom of whichever observer is passed in.
        return [](IObjectObserver* observer, IObjectObserver* sender, TObjectMessage message) {
            observer->NotifyFrom(sender, message);
        };
    }
    void NotifyFrom(IObjectObserver* sender, TObjectMessage message) override
    {
        // Only the sender and the message code are kept, in order of arrival. The sender is the
        // tree item that forwarded the message, which the tests compare by address.
        Forwarded.append({sender, message.Code});
    }
    void Notify(TObjectMessage) override {}
    TNotifyHandler GetNotifyHandler() override { return nullptr; }
    void AttachToModel() override {}
    void DetachFromModel() override {}
    void LoadView() override {}
    void RefreshView() override {}
    QList<QPair<IObjectObserver*, int>> Forwarded;
};

// A model object with a name, as a unit has its ID.
class TNamedObject : public TObjectBasic
{
public:
    // The name is kept apart from the node's caption, so a test can change the caption while the
    // object still answers with the same name.
    QString GetName() const override { return Name; }
    QString Name;
};

} // namespace

// ---- The model ----------------------------------------------------------------------------------

TEST(ProjectTreeModel, BuildsNodesThroughTheModelInterfacesAndFreesTheirItems)
{
    TProjectTreeModel tree;
    // In Fatal mode a wrong row count, parent or change signal ends the run at the call that
    // caused it, so each edit below is also a check of the model's signals.
    QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Both references name the same model. Each interface has its own AddChildNode, and the
    // reference used picks which one is tested.
    IProjectTree& projectTree = tree;
    IUserConfigTree& imageTree = tree;

    TTreeNode* top = projectTree.AddChildNode(nullptr);
    projectTree.SetNodeCaption(top, "Top");
    TTreeNode* second = projectTree.AddChildNode(top);
    // This node is made after "Second" but takes row 0 and pushes "Second" to row 1, which the
    // sibling and row checks below rely on.
    TTreeNode* first = projectTree.InsertNodeBefore(second);
    projectTree.SetNodeCaption(first, "First");
    projectTree.SetNodeCaption(second, "Second");
    projectTree.SetNodeImages(first, 8, 10);
    projectTree.SetNodeImages(second, 3, -1);
    TTreeNode* image = imageTree.AddChildNode(second, "Image", 9, 10, nullptr);
    // The node takes over the item. One item sits on "First" and one on "Image" below "Second", so
    // that replacing an item and removing a subtree can be told apart by the count.
    projectTree.SetNodeData(first, new TCountedItem(first));
    projectTree.SetNodeData(image, new TCountedItem(image));
    EXPECT_EQ(TCountedItem::Alive, 2);

    EXPECT_EQ(ChildCaptions(top), QStringList({"First", "Second"}));
    QStringList order;
    // Parents come before their children and siblings come in row order.
    for (TTreeNode* node : tree.AllNodes())
        order.append(node->GetText());
    EXPECT_EQ(order, QStringList({"Top", "First", "Second", "Image"}));
    EXPECT_EQ(image->GetParent(), second);
    EXPECT_EQ(top->GetParent(), nullptr);
    EXPECT_TRUE(image->IsDescendantOf(top));
    // The relation goes upwards only: a node is below its ancestors, never the reverse, and a null
    // ancestor matches nothing.
    EXPECT_FALSE(top->IsDescendantOf(image));
    EXPECT_FALSE(image->IsDescendantOf(nullptr));
    EXPECT_EQ(first->GetNextSibling(), second);
    EXPECT_EQ(second->GetPrevSibling(), first);
    EXPECT_EQ(first->GetPrevSibling(), nullptr);

    const QModelIndex secondIndex = tree.IndexOf(second);
    EXPECT_EQ(secondIndex.row(), 1);
    EXPECT_EQ(tree.NodeOf(tree.parent(secondIndex)), top);
    EXPECT_EQ(tree.data(secondIndex).toString(), "Second");
    EXPECT_EQ(tree.data(secondIndex, TProjectTreeModel::ImageIndexRole).toInt(), 3);
    EXPECT_EQ(tree.data(secondIndex, TProjectTreeModel::SelectedIndexRole).toInt(), 3) << "-1: the same";
    EXPECT_EQ(tree.data(tree.IndexOf(first), TProjectTreeModel::SelectedIndexRole).toInt(), 10);
    EXPECT_FALSE(tree.data(secondIndex, Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_TRUE(tree.data(tree.IndexOf(top), Qt::DecorationRole).isNull()) << "no image";
    EXPECT_FALSE(tree.flags(secondIndex) & Qt::ItemIsEditable);

    // Replacing an item frees the old one; removing a node frees its subtree.
    projectTree.SetNodeData(first, new TCountedItem(first));
    // The new item is made before the old one is dropped, so the count goes from 2 to 3 and back
    // to 2. It would stay at 3 if the replaced item were kept.
    EXPECT_EQ(TCountedItem::Alive, 2);
    tree.DeleteNode(second);
    // The item freed here was on "Image", the child of the deleted node, so the count drops to 1
    // only if deletion reaches below the node itself.
    EXPECT_EQ(TCountedItem::Alive, 1);
    EXPECT_EQ(ChildCaptions(top), QStringList({"First"}));
    tree.Clear();
    EXPECT_EQ(TCountedItem::Alive, 0);
    EXPECT_EQ(tree.rowCount(), 0);
}

TEST(ProjectTreeModel, KnowsWhatANodeStandsFor)
{
    TProjectTreeModel tree;
    TTreeNode* project = tree.AddProjectNode(nullptr, "Pump Station");
    EXPECT_TRUE(project->IsProjectNode()) << "the project node is marked even before a project is given";
    // The adder sets the images 0 and 10 itself; no SetNodeImages call is needed for a project
    // node.
    EXPECT_EQ(project->GetImageIndex(), 0);
    EXPECT_EQ(project->GetSelectedIndex(), 10);
    TTreeNode* plain = tree.AddChildNode(project);
    EXPECT_FALSE(plain->IsProjectNode());
    // Passing null mappings must leave the node standing for nothing, rather than give it a kind
    // with no object behind it.
    tree.SetNodeMappings(plain, nullptr);
    EXPECT_EQ(plain->GetDataKind(), TTreeNode::TDataKind::None);
    tree.SetNodeData(plain, nullptr);
    EXPECT_EQ(plain->GetTreeItem(), nullptr);
    // The static lookup accepts a node without an item as well as no node at all, and gives null
    // for both.
    EXPECT_EQ(TTreeViewItem::TreeItemOfNode(plain), nullptr);
    EXPECT_EQ(TTreeViewItem::TreeItemOfNode(nullptr), nullptr);
    EXPECT_EQ(TreeImages().size(), TreeImageCount);
    for (const QPixmap& image : TreeImages())
        EXPECT_EQ(image.size(), QSize(16, 16));
}

// A node held by what it stands for is found again after its branch was made
// anew, and after its unit's node moved; once its unit is freed it is found
// no more, also when another object takes the freed address.
TEST(ProjectTreeModel, FindsANodeAgainByWhatItStandsFor)
{
    TProjectTreeModel tree;
    QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The list and the units are declared after the tree and are therefore destroyed before it,
    // while nodes still stand for them.
    auto list = std::make_unique<TObjectBasic>();
    TTreeNode* project = tree.AddProjectNode(nullptr, "Plant");
    TTreeNode* units = tree.AddChildNode(project);
    tree.SetNodeObject(units, TTreeNode::TDataKind::UnitList, list.get());
    tree.SetNodeImages(units, 1, 10);
    // Two units, each with two setting groups standing for the unit.
    std::vector<std::unique_ptr<TNamedObject>> unitObjects;
    const auto addUnit = [&](const QString& name, int row) {
        // The vector holds pointers, so its growth moves only those; the units keep their
        // addresses, which the nodes store.
        unitObjects.push_back(std::make_unique<TNamedObject>());
        TNamedObject* unit = unitObjects.back().get();
        // Unit "Pump" gets the name "Pump-ID". With the two texts different, finding the node
        // after a new caption shows that the caption was not what identified the unit.
        unit->Name = name + "-ID";
        TTreeNode* node = tree.AddChildNode(units);
        tree.SetNodeObject(node, TTreeNode::TDataKind::Unit, unit);
        tree.SetNodeCaption(node, name);
        tree.SetNodeImages(node, 19, 10);
        for (const char* group : {"Mappings", "Debounce"}) {
            TTreeNode* child = tree.AddChildNode(node);
            // The group nodes stand for the same unit as their parent, so the object alone cannot
            // tell the three nodes apart; the caption has to decide between the groups.
            tree.SetNodeObject(child, TTreeNode::TDataKind::Unit, unit);
            tree.SetNodeCaption(child, group);
            tree.SetNodeImages(child, 8, 10);
        }
        // The node was appended, so "Pump" is already at row 0 and "Valve" at row 1. Both calls
        // ask for the place the node has, and must leave the order as it is.
        tree.MoveNode(node, row);
        return node;
    };
    TTreeNode* pump = addUnit("Pump", 0);
    TTreeNode* valve = addUnit("Valve", 1);
    // The keys are taken before anything is moved, renamed or rebuilt, and the same three are
    // looked up after every change below.
    const TTreeNodeKey pumpKey = tree.KeyOf(pump);
    const TTreeNodeKey debounceKey = tree.KeyOf(pump->GetChild(1));
    const TTreeNodeKey unitsKey = tree.KeyOf(units);
    EXPECT_TRUE(TTreeNodeKey().IsEmpty());
    // An empty key finds nothing, and asking for the key of no node gives an empty key, so callers
    // can pass a missing node through both steps.
    EXPECT_EQ(tree.NodeOfKey(TTreeNodeKey()), nullptr);
    EXPECT_EQ(tree.KeyOf(nullptr).IsEmpty(), true);

    // Moved: the same nodes, in their new places.
    tree.MoveNode(valve, 0);
    // Valve moves from row 1 to row 0 and Pump shifts down to row 1. The node pointers stay valid,
    // since a move does not make nodes anew.
    EXPECT_EQ(units->GetChild(0), valve);
    EXPECT_EQ(units->GetChild(1), pump);
    EXPECT_EQ(tree.NodeOfKey(pumpKey), pump);
    EXPECT_EQ(tree.NodeOfKey(debounceKey), pump->GetChild(1));
    EXPECT_EQ(tree.NodeOfKey(unitsKey), units);

    // Renamed and made anew: found by the unit, then by the group's caption.
    tree.SetNodeCaption(pump, "Pump 2");
    // The later child goes first, because deleting child 0 would shift the other one down to index
    // 0.
    tree.DeleteNode(pump->GetChild(1));
    tree.DeleteNode(pump->GetChild(0));
    // The groups come back in the opposite order: "Debounce" was at row 1 and is now at row 0. A
    // key that went by position would find "Mappings" instead.
    for (const char* group : {"Debounce", "Mappings"}) {
        TTreeNode* child = tree.AddChildNode(pump);
        tree.SetNodeObject(child, TTreeNode::TDataKind::Unit, unitObjects.front().get());
        tree.SetNodeCaption(child, group);
        tree.SetNodeImages(child, 8, 10);
    }
    EXPECT_EQ(tree.NodeOfKey(pumpKey), pump);
    // The old child is gone, so the key must lead to the new node. The assertion stops the test
    // before the next lines use a null pointer.
    ASSERT_NE(tree.NodeOfKey(debounceKey), nullptr);
    EXPECT_EQ(tree.NodeOfKey(debounceKey)->GetText(), "Debounce");
    EXPECT_EQ(tree.NodeOfKey(debounceKey)->GetParent(), pump);

    // The unit freed (its node still there, pointing at it): nothing found,
    // nor when a new object has the freed address and another name.
    const TObjectBasic* freed = unitObjects.front().get();
    unitObjects.front().reset();
    EXPECT_EQ(tree.NodeOfKey(pumpKey), nullptr);
    EXPECT_EQ(tree.NodeOfKey(debounceKey), nullptr);
    auto other = std::make_unique<TNamedObject>();
    other->Name = "Other-ID";
    // Whether the allocator hands out the same address again is not certain. If it does, the node
    // is bound to the new object, and the key must still refuse it because the name is now
    // "Other-ID"; if not, the check below still covers the freed unit.
    if (other.get() == freed)
        tree.SetNodeObject(pump, TTreeNode::TDataKind::Unit, other.get());
    EXPECT_EQ(tree.NodeOfKey(pumpKey), nullptr);
    // The list object is still alive, so the loss of one unit must not affect the key of the
    // branch above it.
    EXPECT_EQ(tree.NodeOfKey(unitsKey), units);
}

TEST(FrameCache, KeepsTheMostRecentFirstAndNamesTheOneTooMany)
{
    TProjectTreeModel tree;
    QList<TTreeViewItem*> items;
    // Four items against a limit of three: the last one is what pushes the cache over.
    for (int i = 0; i < 4; ++i) {
        TTreeNode* node = tree.AddChildNode(nullptr);
        tree.SetNodeData(node, new TCountedItem(node));
        items.append(node->GetTreeItem());
    }
    TFrameCache cache(3);
    EXPECT_EQ(cache.Overflow(), nullptr);
    // Each item goes to the front in turn, so adding 0, 1, 2 leaves the order 2, 1, 0.
    for (TTreeViewItem* item : items.mid(0, 3))
        cache.MoveToFront(item);
    // A null item is ignored: it takes no place in the list and does not count towards the limit.
    cache.MoveToFront(nullptr);
    EXPECT_EQ(cache.Items(), QList<TTreeViewItem*>({items[2], items[1], items[0]}));
    EXPECT_EQ(cache.Overflow(), nullptr) << "at the limit";
    cache.MoveToFront(items[0]);
    EXPECT_EQ(cache.Items(), QList<TTreeViewItem*>({items[0], items[2], items[1]})) << "moved, not doubled";
    cache.MoveToFront(items[3]);
    // The order is now 3, 0, 2, 1, four items for a limit of three, so the last one is named.
    // Overflow only names it; the item stays in the cache until the caller removes it.
    EXPECT_EQ(cache.Overflow(), items[1]) << "the least recent";
    EXPECT_TRUE(cache.Remove(items[1]));
    // The result tells whether the item was held, so a second removal is harmless and gives false.
    EXPECT_FALSE(cache.Remove(items[1]));
    EXPECT_FALSE(cache.Contains(items[1]));
    EXPECT_EQ(cache.Overflow(), nullptr);
    EXPECT_EQ(TFrameCache().Limit(), 10);
}

// ---- The tree items ---------------------------------------------------------------------------------

namespace {

// An object that has every kind of view but is none of the N8 objects.
class TStrangerList : public TObjectListBase
{
public:
    // Both frame classes are set, so when a tree item makes no frame for this object the reason is
    // the object's class and not a lack of a view.
    explicit TStrangerList(const TFrameViewClass* frameClass) : TObjectListBase(nullptr)
    {
        SetFrameClass(frameClass);
        SetListFrameClass(frameClass);
    }
};

class TTreeItemTest : public TTreeProjectTest
{
protected:
    void TearDown() override
    {
        // The tree is emptied before the base fixture is torn down, because items bound to a unit
        // take themselves off that unit's observers as they are freed.
        Tree.Clear();
        TTreeProjectTest::TearDown();
    }
    TTreeNode* NewNode() { return Tree.AddChildNode(nullptr); }
    // Finds the item class by its name, creates the item for the node and hands it to the node,
    // which owns it from then on. The result is read back from the node, so it is the item as the
    // tree sees it.
    TTreeViewItem* Make(const QString& className, TObjectBase* object, TTreeNode* node)
    {
        const auto* itemClass = FindViewClass<TTreeViewItemClass>(className);
        // This has to be EXPECT, as ASSERT can only be used in functions that return void; the
        // check below then leaves with null and the caller asserts on that.
        EXPECT_NE(itemClass, nullptr) << className.toStdString();
        if (!itemClass)
            return nullptr;
        IObjectObserver* item = itemClass->CreateForNode(&Owner, object, node);
        Tree.SetNodeData(node, item);
        return node->GetTreeItem();
    }

    // Declared before the tree and so destroyed after it: the items in the tree point to this
    // owner.
    TRecordingOwner Owner;
    TProjectTreeModel Tree;
};

} // namespace

TEST_F(TTreeItemTest, TheClassTable)
{
    TUnitN8* unit = AddN8(12);
    ASSERT_NE(unit, nullptr);
    TStrangerList stranger(&FrameClass);
    // The I/O list's page comes with the I/O views; a stand-in here.
    dynamic_cast<TObjectBase*>(unit->GetN8IOList())->SetFrameClass(&FrameClass);
    // Each row gives what a class must put on a fresh node and whether it makes a frame for an
    // object of a foreign class. A null object marks the classes tested without one, which then
    // make no frame.
    const struct
    {
        const char* Class;
        int Kind;
        int Image; // -1: the node keeps the tree's default
        const char* Caption;
        TObjectBase* Object;
        bool FrameForStranger;
    } rows[] = {
        {"TTreeViewUnitNode", 4, 2, "", unit, false},
        {"TTreeViewUnitDetailNode", 4, 2, "Unit Details", unit, false},
        {"TTreeViewUnitMappings", 18, 8, "Mappings", dynamic_cast<TObjectBase*>(unit->GetUnitMappingContainer()), true},
        {"TTreeViewUnitRS232", 26, 6, "RS232", unit->GetRS232(), false},
        {"TTreeViewUnitRS485", 27, 6, "RS485", unit->GetRS485(), false},
        {"TTreeViewUnitIOs", 0, -1, "IO", dynamic_cast<TObjectBase*>(unit->GetN8IOList()), false},
        {"TTreeViewUnitPulsedOutputs", 10, 7, "Pulsed Outputs", nullptr, false},
        {"TTreeViewUnitDigitalOutputs", 13, 7, "Digital Outputs", nullptr, false},
        {"TTreeViewUnitDigitalInputs", 12, 6, "Digital Inputs", nullptr, false},
        {"TTreeViewUnitAnalogueInputs", 16, 13, "Analogue Inputs", nullptr, false},
        {"TTreeViewUnitAnalogueOutputs", 17, 13, "Analogue Outputs", nullptr, false},
        {"TTreeViewUnitEthernet", 31, 9, "Ethernet", unit->GetEthernet(), false},
        {"TTreeViewUnitSensitivityBlocks", 6, 4, "Sensitivity Blocks", unit->GetSensitivityBlocks(), false},
        {"TTreeViewUnitUpdateFailures", 28, 3, "Fail Safe Blocks", unit->GetUpdateFailures(), false},
        {"TTreeViewUnitModbusTCP", 30, 8, "Modbus", unit->GetModbusTCP(), false},
        {"TTreeViewUnitRBXDescriptions", 29, 1, "Expansion", dynamic_cast<TObjectBase*>(unit->GetRBXDescriptionList()),
         true},
    };
    // The parent outlives the frames. Each frame is deleted by its unique_ptr at the end of a
    // round, and Qt takes a deleted child widget off its parent, so none is freed twice.
    QWidget parent;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Class);
        // Every class is tried on three new nodes: with its own object, with the stranger and with
        // no object.
        TTreeNode* node = NewNode();
        TTreeViewItem* item = Make(row.Class, row.Object, node);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetKind(), row.Kind);
        EXPECT_EQ(item->GetBoundObject(), row.Object);
        EXPECT_EQ(item->GetNode(), node);
        EXPECT_EQ(item->GetOwner(), &Owner);
        // One number serves for all three images. For the "IO" row it is -1, which means that the
        // item left the node's images untouched.
        EXPECT_EQ(node->GetImageIndex(), row.Image);
        EXPECT_EQ(node->GetSelectedIndex(), row.Image);
        EXPECT_EQ(node->GetStateIndex(), row.Image);
        EXPECT_EQ(node->GetText(), row.Caption) << "the caption of an untitled node";
        // Only the "IO" row has kind 0 and image -1 together, so this expects expansion on
        // selection from that class alone.
        EXPECT_EQ(item->GetExpandOnSelect(), row.Kind == 0 && row.Image == -1);
        // The detail node also has kind 4 and the same unit, but must not pass for a unit node;
        // the kind alone does not separate the two.
        EXPECT_EQ(item->AsTreeViewUnitNode() != nullptr, QLatin1String(row.Class) == "TTreeViewUnitNode");

        // A frame for the object of its class (where there is one), none
        // for an object of another class.
        std::unique_ptr<QWidget> frame(item->CreateFrame(&parent));
        // Kind 4 covers the unit node and the detail node, which have an object but no frame.
        // RS232, with an object and kind 26, expects a frame; Pulsed Outputs, with kind 10 but a
        // null object, does not.
        const bool frameExpected = row.Object && row.Kind != 4;
        EXPECT_EQ(frame != nullptr, frameExpected);
        if (frame) {
            // The cast is unchecked, so the frame classes in use during this test must all create
            // TTreeTestFrame.
            EXPECT_EQ(static_cast<TTreeTestFrame*>(frame.get())->Object, row.Object);
        }
        TTreeNode* strangerNode = NewNode();
        TTreeViewItem* strangerItem = Make(row.Class, &stranger, strangerNode);
        ASSERT_NE(strangerItem, nullptr);
        std::unique_ptr<QWidget> strangerFrame(strangerItem->CreateFrame(&parent));
        // Only the Mappings and Expansion classes make a frame for whatever object they hold; the
        // others look at its class first.
        EXPECT_EQ(strangerFrame != nullptr, row.FrameForStranger);
        TTreeNode* nothingNode = NewNode();
        TTreeViewItem* nothing = Make(row.Class, nullptr, nothingNode);
        const std::unique_ptr<QWidget> none(nothing->CreateFrame(&parent));
        EXPECT_EQ(none.get(), nullptr);
    }
}

TEST_F(TTreeItemTest, AddingANodeGivesItsCaptionExceptToTheRBXNode)
{
    TUnitN8* unit = AddN8(12);
    TTreeNode* parent = NewNode();
    // The caption passed in wins over the item's own: the node reads "LAN" and not "Ethernet". The
    // RBX class below is the exception and keeps "Expansion" although "Devices" is passed.
    TTreeNode* ethernet = AddTreeViewItemNode(&Owner, &Tree, parent, unit->GetEthernet(), "LAN",
                                              FindViewClass<TTreeViewItemClass>("TTreeViewUnitEthernet"));
    TTreeNode* rbx =
        AddTreeViewItemNode(&Owner, &Tree, parent, dynamic_cast<TObjectBase*>(unit->GetRBXDescriptionList()), "Devices",
                            FindViewClass<TTreeViewItemClass>("TTreeViewUnitRBXDescriptions"));
    // Without an item class the node is still added and captioned, but carries no item.
    TTreeNode* plain = AddTreeViewItemNode(&Owner, &Tree, parent, nullptr, "Plain", nullptr);
    EXPECT_EQ(ChildCaptions(parent), QStringList({"LAN", "Expansion", "Plain"}));
    EXPECT_EQ(ethernet->GetTreeItem()->GetBoundObject(), unit->GetEthernet());
    EXPECT_EQ(rbx->GetImageIndex(), 1);
    EXPECT_EQ(plain->GetTreeItem(), nullptr);
    // Without a tree there is nowhere to add the node, so the result is null even though a parent
    // is given.
    EXPECT_EQ(AddTreeViewItemNode(&Owner, nullptr, parent, nullptr, "None", nullptr), nullptr);
}

TEST_F(TTreeItemTest, AnN8UnitBuildsItsBranchThroughTheModelsAdders)
{
    TUnitN8* unit = AddN8(12);
    unit->SetUnitName("Pump Station");
    TTreeNode* units = NewNode();
    TTreeNode* node = unit->InsertTreeNode(&Owner, &Tree, nullptr, units);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetText(), "Pump Station");
    // The order matters as much as the names, since the list of kinds below is read by position.
    EXPECT_EQ(ChildCaptions(node), QStringList({"Mappings", "Ethernet", "RS232", "RS485", "Modbus", "IO",
                                                "Fail Safe Blocks", "Sensitivity Blocks", "Unit Details"}));
    TTreeNode* io = ChildNamed(node, "IO");
    EXPECT_EQ(ChildCaptions(io), QStringList({"Digital Inputs", "Digital Outputs", "Pulsed Outputs", "Analogue Inputs",
                                              "Analogue Outputs", "Expansion"}));
    EXPECT_TRUE(io->GetTreeItem()->GetExpandOnSelect());
    QList<int> kinds;
    // A child without an item would show up as -1, so the expected list also proves that each
    // child has one.
    for (int i = 0; i < node->GetCount(); ++i)
        kinds.append(node->GetChild(i)->GetTreeItem() ? node->GetChild(i)->GetTreeItem()->GetKind() : -1);
    EXPECT_EQ(kinds, QList<int>({18, 31, 26, 27, 30, 0, 28, 6, 4}));
    EXPECT_EQ(dynamic_cast<TTreeViewUnitDetailNode*>(ChildNamed(node, "Unit Details")->GetTreeItem())->GetUnit(), unit);
    EXPECT_TRUE(unit->HasObserver(node->GetTreeItem()));

    // The items leave the unit's observers with their nodes.
    TTreeViewItem* item = node->GetTreeItem();
    // Both pointers are fetched while the nodes exist. After the deletion they serve as addresses
    // to look for among the observers and must not be followed.
    TTreeViewItem* detailItem = ChildNamed(node, "Unit Details")->GetTreeItem();
    EXPECT_TRUE(unit->HasObserver(detailItem));
    Tree.DeleteNode(node);
    EXPECT_FALSE(unit->HasObserver(item));
    EXPECT_FALSE(unit->HasObserver(detailItem));
}

TEST_F(TTreeItemTest, AUnitNodeFollowsItsOwnUnitOnly)
{
    TUnitN8* unit = AddN8(12);
    TUnitN8* other = AddN8(14);
    TTreeNode* node = unit->InsertTreeNode(&Owner, &Tree, nullptr, nullptr);
    // The second unit is the control: its node must stay as it is, and it acts as the foreign
    // sender in the messages below.
    TTreeNode* otherNode = other->InsertTreeNode(&Owner, &Tree, nullptr, nullptr);
    TTreeNode* details = ChildNamed(node, "Unit Details");
    ASSERT_TRUE(node && otherNode && details);

    // Nothing touches the node here; the new caption has to arrive through the unit's own
    // notification.
    unit->SetNameChecked("Renamed");
    EXPECT_EQ(node->GetText(), "Renamed");
    EXPECT_EQ(otherNode->GetText(), other->GetUnitName());

    // 1125 sets the caption from the unit's own name, and only from it.
    TTreeViewItem* item = node->GetTreeItem();
    // The caption is made wrong on purpose while the unit is still called "Renamed", so a message
    // that is acted on shows as a change and one that is ignored leaves "Stale".
    node->SetText("Stale");
    item->Notify(InitObjectMessage(omValueChanged, other));
    EXPECT_EQ(node->GetText(), "Stale");
    item->Notify(InitObjectMessage(omValueChanged, unit));
    EXPECT_EQ(node->GetText(), "Renamed");

    // 1126 and 1128 go to the owner, from the unit node and the details
    // node alike; from another sender nowhere.
    TTreeViewItem* detailItem = details->GetTreeItem();
    for (int code : {omRefresh, omUnitReplacedBy}) {
        // Emptied for each code, so that the lists compared below hold the messages of this round
        // only.
        Owner.Forwarded.clear();
        item->Notify(InitObjectMessage(code, other));
        detailItem->Notify(InitObjectMessage(code, other));
        EXPECT_TRUE(Owner.Forwarded.isEmpty()) << code;
        item->Notify(InitObjectMessage(code, unit));
        detailItem->Notify(InitObjectMessage(code, unit));
        // The recorded sender is the tree item and not the unit, so the owner can tell which node
        // passed the message on. The order follows the two calls above.
        EXPECT_EQ(Owner.Forwarded, (QList<QPair<IObjectObserver*, int>>{{item, code}, {detailItem, code}})) << code;
    }
    Owner.Forwarded.clear();
    // The detail node does not pass everything on: a change of the unit's name stays with it.
    detailItem->Notify(InitObjectMessage(omUnitNameChanged, unit));
    EXPECT_TRUE(Owner.Forwarded.isEmpty());

    // An owner that does not observe: the messages are dropped.
    QObject plainOwner;
    TTreeNode* lone = Tree.AddChildNode(nullptr);
    Tree.SetNodeData(lone,
                     FindViewClass<TTreeViewItemClass>("TTreeViewUnitNode")->CreateForNode(&plainOwner, unit, lone));
    lone->GetTreeItem()->Notify(InitObjectMessage(omRefresh, unit));
    lone->GetTreeItem()->Notify(InitObjectMessage(omUnitReplacedBy, unit));
    // The fixture's owner is not this item's owner, so it must stay empty too: a dropped message
    // is not sent elsewhere.
    EXPECT_TRUE(Owner.Forwarded.isEmpty());
}
