// The project navigator in a bare window over an N8 project with two units:
// the frame cache, the selection veto, unit nodes following additions,
// deletions and replacements, the pop-up menu and closing the project.

#include "FrameTestSupport.h"
#include "TreeTestSupport.h"

#include "foundation/core/Rescale.h"
#include "n8model/units/UnitsN8.h"
#include "views/frames/FormBubbleHint.h"
#include "views/frames/FrameView.h"
#include "views/frames/FrameViewFieldString.h"
#include "views/tree/FrameViewConfigNavigator.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace tarvix::test;

namespace {

// A view frame that may refuse to be left.
class TRefusingFrame : public TFrame_View
{
public:
    // Both constructors count up and the destructor counts down, so Alive tells how many of these
    // frames exist at the moment, whoever created them.
    TRefusingFrame(QWidget* parent, TObjectBasic* object) : TFrame_View(parent, object) { ++Alive; }
    TRefusingFrame(QWidget* parent, TObjectBasic* object, const TObjectArray& objects)
        : TFrame_View(parent, object, objects)
    {
        ++Alive;
    }
    ~TRefusingFrame() override { --Alive; }
    bool CanLeaveView() override
    {
        // Counted before the answer and whatever the answer is, so a test can tell that the
        // navigator asked exactly once for a move, even a refused one.
        ++Asked;
        return !Refuse;
    }
    void PrepareShow() override { ++Prepared; }
    void AfterShow() override { ++Shown; }
    bool Refuse = false;
    int Asked = 0;
    int Prepared = 0;
    int Shown = 0;
    // Shared by all objects of the class and never reset, so a frame left over from one test would
    // upset the counts in the next.
    static inline int Alive = 0;
};

// A node whose frame edits a tank's label.
class TLabelItem : public TTreeViewItem
{
public:
    // Keeps a plain pointer to the tank, so the node and its frame have to be gone before the tank
    // is destroyed.
    TLabelItem(QObject* owner, TTank* tank, TTreeNode* node) : TTreeViewItem(owner, tank, node), FTank(tank) {}
    QWidget* CreateFrame(QWidget* parent) override
    {
        auto* frame = new TFrame_ViewFieldString(parent, FTank->Label);
        // The frame is loaded before it is handed over, so it already shows the label's value when
        // the navigator puts it on screen.
        frame->LoadView();
        return frame;
    }

private:
    TTank* FTank;
};

// The nodes of the N8 objects that have frames, in the order of the tree.
const QStringList FramedCaptions = {"Mappings",         "Ethernet",          "RS232", "RS485", "Modbus",
                                    "Fail Safe Blocks", "Sensitivity Blocks"};

class TNavigatorTest : public TTreeProjectTest
{
protected:
    void SetUp() override
    {
        TTreeProjectTest::SetUp();
        // RS485 nodes get the frame that can refuse, which gives the tests a node whose veto they
        // can switch on. The class object is a fixture member, so it outlives the frames that are
        // destroyed in TearDown.
        N8ViewClasses().RS485Frame = &FRefusingClass;
        Window = std::make_unique<QWidget>();
        auto* layout = new QHBoxLayout(Window.get());
        Navigator = new TFrame_ViewConfigNavigator(Window.get());
        Host = new QWidget(Window.get());
        layout->addWidget(Navigator);
        layout->addWidget(Host, 1);
        Window->resize(900, 600);
        Navigator->Initialise(Host);
        Tree = Navigator->Tree();
        ProjectNode = Tree->AddProjectNode(Project.get(), "N8 Project");
        UnitsNode = Tree->AddChildNode(ProjectNode);
        Tree->SetNodeCaption(UnitsNode, "Units");
        Tree->SetNodeImages(UnitsNode, 1, 10);
        Tree->SetNodeObject(UnitsNode, TTreeNode::TDataKind::UnitList, Units);
        // The navigator is told which list to watch and is attached before any unit exists. The
        // two units below therefore get their nodes from the list's announcements and not from a
        // first fill of the tree.
        Navigator->SetUnitList(Units);
        Navigator->AttachToModel();
        Window->show();
        First = AddN8(12);
        Second = AddN8(14);
        ASSERT_NE(First, nullptr);
        ASSERT_NE(Second, nullptr);
        Navigator->TreeView->expandAll();
    }
    void TearDown() override
    {
        // The window takes the navigator and its frames along while the project they refer to is
        // still there.
        Window.reset();
        TTreeProjectTest::TearDown();
    }

    // A new N8 unit joining the list as the unit list announces it (1525).
    TUnitN8* AddN8(int address)
    {
        // The address dialog and the confirmation are answered in advance. If the list makes no
        // unit of the expected class the result is null, which SetUp asserts against.
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        TestPrompt().Answer(mrYes);
        return dynamic_cast<TUnitN8*>(Units->AddUnitToProject(true, QStringLiteral("N8"), QString(), 1, false, 0xFFFF));
    }
    TTreeNode* UnitNode(TUnitBase* unit) const { return Navigator->FindNodeOfUnit(nullptr, unit); }
    // The nodes with frames of both units, in tree order.
    QList<TTreeNode*> FramedNodes() const
    {
        QList<TTreeNode*> nodes;
        // Picks the nodes by caption in tree order: seven captions for each of two units make 14
        // nodes, the first seven belonging to the first unit.
        for (TTreeNode* node : Tree->AllNodes())
            if (FramedCaptions.contains(node->GetText()))
                nodes.append(node);
        return nodes;
    }
    // Null both for a node without an item and for one whose frame has not been made or has been
    // freed, so the tests can use it to see whether a node has a frame now.
    static QWidget* FrameOf(const TTreeNode* node)
    {
        TTreeViewItem* item = TTreeViewItem::TreeItemOfNode(node);
        return item ? item->GetFrame() : nullptr;
    }
    // Adds the counters of the two test frame classes. A frame of another class, such as the field
    // frame made by TLabelItem, is not included.
    static int FramesAlive() { return TTreeTestFrame::Alive + TRefusingFrame::Alive; }
    QPoint CentreOf(const TTreeNode* node) const
    {
        return Navigator->TreeView->visualRect(Tree->IndexOf(node)).center();
    }
    void Click(const TTreeNode* node, Qt::MouseButton button = Qt::LeftButton)
    {
        // The position is worked out after scrolling, because the scroll moves the item's
        // rectangle within the viewport.
        Navigator->TreeView->scrollTo(Tree->IndexOf(node));
        QTest::mouseClick(Navigator->TreeView->viewport(), button, Qt::NoModifier, CentreOf(node));
    }
    void DeleteUnit(TUnitBase* unit)
    {
        TestPrompt().Answer(mrYes);
        // An ASSERT in a helper leaves only the helper, not the test that called it, so the checks
        // after a call run even if the deletion failed.
        ASSERT_TRUE(unit->ConfirmAndDelete());
    }

    // Owns the navigator and the host as child widgets. The pointers below only refer to objects
    // owned by the window, the tree or the project.
    std::unique_ptr<QWidget> Window;
    TFrame_ViewConfigNavigator* Navigator = nullptr;
    QWidget* Host = nullptr;
    TProjectTreeModel* Tree = nullptr;
    TTreeNode* ProjectNode = nullptr;
    TTreeNode* UnitsNode = nullptr;
    TUnitN8* First = nullptr;
    TUnitN8* Second = nullptr;

private:
    TFrameViewClassOf<TRefusingFrame> FRefusingClass;
};

} // namespace

TEST_F(TNavigatorTest, UnitsAddedToTheListGetOneNodeEach)
{
    EXPECT_EQ(ChildCaptions(UnitsNode), QStringList({First->GetUnitName(), Second->GetUnitName()}));
    TTreeNode* node = UnitNode(First);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetParent(), UnitsNode);
    TTreeViewItem* item = TTreeViewItem::TreeItemOfNode(node);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetOwner(), Navigator);

    // Told twice, the navigator still keeps one node.
    TObjectMessage added = InitObjectMessage(omItemAdded, Units);
    added.Item = First;
    Navigator->Notify(added);
    EXPECT_EQ(UnitsNode->GetCount(), 2);
    // Other codes, or the same from another sender, add nothing.
    Tree->DeleteNode(node);
    // The node is gone and the message now names the wrong sender, then the right sender with the
    // wrong code. Neither may bring the node back; only both right together, at the end, does so.
    added.Sender = First;
    Navigator->Notify(added);
    added.Sender = Units;
    added.Code = omItemChanged;
    Navigator->Notify(added);
    EXPECT_EQ(UnitNode(First), nullptr);
    added.Code = omItemAdded;
    Navigator->Notify(added);
    EXPECT_NE(UnitNode(First), nullptr);
}

TEST_F(TNavigatorTest, KeepsTheFramesOfTheTenMostRecentNodes)
{
    const QList<TTreeNode*> nodes = FramedNodes();
    ASSERT_EQ(nodes.size(), 14);
    EXPECT_EQ(FramesAlive(), 0) << "no frame before its node is selected";
    // Eleven nodes for ten places: showing nodes[10] pushes out the frame of nodes[0], and the
    // nodes from 1 to 10 keep theirs.
    for (int i = 0; i < 11; ++i)
        ASSERT_TRUE(Navigator->Select(nodes[i])) << i;
    EXPECT_EQ(FramesAlive(), 10);
    EXPECT_EQ(Navigator->Cache().Count(), 10);
    EXPECT_EQ(FrameOf(nodes[0]), nullptr) << "the least recently shown goes first";
    QWidget* shown = FrameOf(nodes[10]);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(Navigator->CurrentFrame(), shown);
    EXPECT_EQ(shown->parentWidget(), Host);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->isEnabled());
    EXPECT_EQ(shown->geometry(), Host->rect());
    // The frame shown before is still in the cache, only hidden.
    EXPECT_FALSE(FrameOf(nodes[9])->isVisible());

    // Back to a cached node: the same frame, and nothing else freed.
    QPointer<QWidget> cached = FrameOf(nodes[1]);
    // Selecting nodes[1] again also makes it the most recently used one. nodes[2] is then the
    // oldest and has to go when nodes[0] needs a new frame below; without that reordering nodes[1]
    // would go instead.
    ASSERT_TRUE(Navigator->Select(nodes[1]));
    EXPECT_EQ(FrameOf(nodes[1]), cached.data());
    EXPECT_EQ(Navigator->CurrentFrame(), cached.data());
    EXPECT_EQ(FramesAlive(), 10);
    // Back to the first node: a new frame, and the next least recent one goes.
    QPointer<QWidget> second = FrameOf(nodes[2]);
    ASSERT_TRUE(Navigator->Select(nodes[0]));
    ASSERT_NE(FrameOf(nodes[0]), nullptr);
    // A QPointer turns null when its widget is destroyed, so this proves that the frame was really
    // freed and not just detached from its node.
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(FramesAlive(), 10);

    // The shown frame follows the host's size.
    Host->resize(Host->width() - 40, Host->height() - 30);
    // Read right after the resize, so the navigator has to adjust the frame while the host handles
    // its own resize event.
    EXPECT_EQ(Navigator->CurrentFrame()->geometry(), Host->rect());
    Navigator->FreeCachedFrames();
    EXPECT_EQ(FramesAlive(), 0);
    EXPECT_EQ(Navigator->CurrentFrame(), nullptr);
}

TEST_F(TNavigatorTest, AFrameThatRefusesKeepsTheSelection)
{
    TTreeNode* port = ChildNamed(UnitNode(First), "RS485");
    TTreeNode* other = ChildNamed(UnitNode(First), "Ethernet");
    ASSERT_TRUE(port && other);
    ASSERT_TRUE(Navigator->Select(port));
    auto* frame = dynamic_cast<TRefusingFrame*>(FrameOf(port));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Prepared, 1);
    EXPECT_EQ(frame->Shown, 1);
    // The frame refuses from here on. It had to agree until now, as the node was just being
    // selected and nothing was asked to leave yet.
    frame->Refuse = true;
    // Counts changes of the current item in the selection model. It must stay at 0 during refused
    // moves: the veto comes before the change and is not a jump away and back, which would count
    // twice.
    int changes = 0;
    QObject::connect(Navigator->TreeView->selectionModel(), &QItemSelectionModel::currentChanged,
                     [&changes] { ++changes; });

    const struct
    {
        const char* Way;
        std::function<void()> Move;
    } ways[] = {
        {"mouse", [&] { Click(other); }},
        {"key", [&] { QTest::keyClick(Navigator->TreeView, Qt::Key_Up); }},
        {"code", [&] { Navigator->Select(other); }},
    };
    // The same rule is tried by mouse, by arrow key and from code, since each reaches the
    // selection by another path and none may get round the question.
    for (const auto& way : ways) {
        const int asked = frame->Asked;
        way.Move();
        EXPECT_EQ(Navigator->Selected(), port) << way.Way;
        EXPECT_EQ(frame->Asked, asked + 1) << way.Way << ": asked once per move";
        EXPECT_EQ(changes, 0) << way.Way;
        EXPECT_TRUE(frame->isVisible() && frame->isEnabled()) << way.Way;
        EXPECT_EQ(Navigator->CurrentFrame(), frame) << way.Way;
        EXPECT_TRUE(Navigator->TreeView->selectionModel()->isSelected(Tree->IndexOf(port))) << way.Way;
    }

    frame->Refuse = false;
    Click(other);
    EXPECT_EQ(Navigator->Selected(), other);
    EXPECT_EQ(changes, 1) << "one change per accepted move";
    // Once the move is accepted the old frame is both hidden and disabled, but it remains cached,
    // which is why it can still be read here.
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_EQ(Navigator->CurrentFrame(), FrameOf(other));
}

TEST_F(TNavigatorTest, AFieldFrameWithARejectedValueRefusesTheMove)
{
    TForm_BubbleHint balloon;
    // Keeps the balloon up for a minute, far longer than the test takes, so it can't vanish before
    // its visibility is checked.
    balloon.HoldTime = 60000;
    TScopedInstall<TForm_BubbleHint*> installBalloon{BubbleHintSeam(), &balloon};
    TTank tank;
    TTreeNode* labelNode = Tree->AddChildNode(ProjectNode);
    Tree->SetNodeCaption(labelNode, "Label");
    Tree->SetNodeData(labelNode, new TLabelItem(Navigator, &tank, labelNode));
    ASSERT_TRUE(Navigator->Select(labelNode));
    auto* frame = dynamic_cast<TFrame_ViewFieldString*>(Navigator->CurrentFrame());
    ASSERT_NE(frame, nullptr);
    Window->activateWindow();
    QApplication::setActiveWindow(Window.get());
    frame->Edit_FieldValue->setFocus();
    // The frame judges its entry while the editor is in use, so the window is activated and the
    // focus awaited before anything is typed.
    ASSERT_TRUE(WaitUntil([frame] { return frame->Edit_FieldValue->hasFocus(); }, 2000));
    int changes = 0;
    QObject::connect(Navigator->TreeView->selectionModel(), &QItemSelectionModel::currentChanged,
                     [&changes] { ++changes; });

    frame->Edit_FieldValue->selectAll();
    QTest::keyClicks(frame->Edit_FieldValue, "W");
    // Leaving makes the frame try to store "W". The field refuses it, so the move is refused as
    // well, the field keeps "North" and the typed text stays in place for the user to correct.
    EXPECT_FALSE(Navigator->Select(UnitsNode));
    EXPECT_EQ(Navigator->Selected(), labelNode);
    EXPECT_TRUE(balloon.isVisible());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(tank.Label->GetValue(), "North");
    EXPECT_EQ(Navigator->CurrentFrame(), frame);
    EXPECT_TRUE(frame->isVisible() && frame->isEnabled());
    EXPECT_EQ(frame->Edit_FieldValue->text(), "W");

    // A value the field takes goes in, and the selection moves.
    frame->Edit_FieldValue->selectAll();
    QTest::keyClicks(frame->Edit_FieldValue, "Westwood");
    EXPECT_TRUE(Navigator->Select(UnitsNode));
    EXPECT_EQ(tank.Label->GetValue(), "Westwood");
    EXPECT_EQ(changes, 1);
    // The tank is a local variable. The node, with the item and frame that refer to it, has to go
    // before the end of the test destroys the tank.
    Navigator->RemoveNode(labelNode, true);
}

TEST_F(TNavigatorTest, ADeletedUnitHandsTheSelectionOnAndTakesItsFramesAlong)
{
    // The unit node selected, with frames for its settings: its next sibling
    // is selected, and the frames of its branch go (the other unit's stay).
    TTreeNode* firstNode = UnitNode(First);
    // Seven frames for the first unit and one for the second make eight. That is below the limit
    // of ten, so a frame missing later was freed by the deletion and not pushed out of the cache.
    for (const QString& caption : FramedCaptions)
        ASSERT_TRUE(Navigator->Select(ChildNamed(firstNode, caption))) << caption.toStdString();
    Navigator->Select(ChildNamed(UnitNode(Second), "Ethernet"));
    ASSERT_EQ(FramesAlive(), 8);
    ASSERT_TRUE(Navigator->Select(firstNode));
    DeleteUnit(First);
    EXPECT_EQ(UnitNode(First), nullptr);
    EXPECT_EQ(Navigator->Selected(), UnitNode(Second));
    // Only the Ethernet frame of the second unit is left of the eight; the seven of the deleted
    // unit's branch are gone.
    EXPECT_EQ(FramesAlive(), 1);
    EXPECT_EQ(Navigator->Cache().Count(), 2) << "the other unit's settings and its node";

    // A child of the last unit selected: the previous sibling.
    TUnitN8* third = AddN8(16);
    ASSERT_TRUE(Navigator->Select(ChildNamed(UnitNode(third), "RS232")));
    // The selected node is a child of the unit being deleted. The selection has to leave the whole
    // branch and, as no unit follows, move back to the one before it.
    DeleteUnit(third);
    EXPECT_EQ(Navigator->Selected(), UnitNode(Second));
    EXPECT_EQ(FramesAlive(), 1);

    // A deletion elsewhere leaves the selection alone.
    TUnitN8* fourth = AddN8(18);
    DeleteUnit(fourth);
    EXPECT_EQ(Navigator->Selected(), UnitNode(Second));

    // The only unit: its parent.
    ASSERT_TRUE(Navigator->Select(ChildNamed(UnitNode(Second), "Ethernet")));
    DeleteUnit(Second);
    // With no sibling left on either side the selection goes up to the list node. That node has no
    // frame, so the host ends up empty.
    EXPECT_EQ(Navigator->Selected(), UnitsNode);
    EXPECT_EQ(UnitsNode->GetCount(), 0);
    EXPECT_EQ(FramesAlive(), 0);
    EXPECT_EQ(Navigator->CurrentFrame(), nullptr);
}

TEST_F(TNavigatorTest, AReplacedUnitIsRebuiltInPlaceAndSelected)
{
    Navigator->Select(ChildNamed(UnitNode(First), "Ethernet"));
    EXPECT_EQ(FramesAlive(), 1);
    std::unique_ptr<TUnitBase> replacement = TUnitBase::CreateWithOwner<TUnitN8M>(Units);
    replacement->SetUnitName("Mesh Node");
    // The list takes over the new unit, so its address is kept here for the lookups that follow.
    TUnitBase* placed = replacement.get();
    // The list hands back the replaced unit. Holding it until the end keeps First a valid pointer
    // for the comparisons and for the search below.
    std::unique_ptr<TObjectBasic> old = Units->ReplaceUnit(First, replacement);
    ASSERT_EQ(old.get(), First);
    // The new unit stands first, where the old one was, and not at the end as an added unit would.
    EXPECT_EQ(ChildCaptions(UnitsNode), QStringList({"Mesh Node", Second->GetUnitName()}));
    EXPECT_EQ(UnitNode(First), nullptr);
    EXPECT_EQ(Navigator->Selected(), UnitNode(placed));
    EXPECT_EQ(FramesAlive(), 0) << "the old unit's frames went with its node";
    EXPECT_EQ(TTreeViewItem::TreeItemOfNode(UnitNode(placed))->GetOwner(), Navigator);
}

TEST_F(TNavigatorTest, TheIOGroupExpandsWhenSelectedButNotWhenComingBackFromAChild)
{
    TTreeNode* io = ChildNamed(UnitNode(First), "IO");
    ASSERT_NE(io, nullptr);
    TTreeNode* expansion = ChildNamed(io, "Expansion");
    ASSERT_NE(expansion, nullptr);
    QTreeView* view = Navigator->TreeView;
    // SetUp expanded the whole tree, so the node is closed first; otherwise its expansion on
    // selection could not be seen.
    view->collapse(Tree->IndexOf(io));
    Navigator->Select(io);
    EXPECT_TRUE(view->isExpanded(Tree->IndexOf(io)));
    Navigator->Select(expansion);
    // Collapsed while its child was the last selected node, then selected from there. Opening it
    // again would undo what a user who closes a group and steps up to it has just done.
    view->collapse(Tree->IndexOf(io));
    Navigator->Select(io);
    EXPECT_FALSE(view->isExpanded(Tree->IndexOf(io))) << "moving up from its child";
    // Coming from a node outside the group, the next selection of it expands it again.
    Navigator->Select(UnitNode(Second));
    Navigator->Select(io);
    EXPECT_TRUE(view->isExpanded(Tree->IndexOf(io)));
    // A node without the flag is left as it is.
    TTreeNode* unitNode = UnitNode(Second);
    view->collapse(Tree->IndexOf(unitNode));
    Navigator->Select(unitNode);
    EXPECT_FALSE(view->isExpanded(Tree->IndexOf(unitNode)));
}

TEST_F(TNavigatorTest, ThePopupMenuActsOnTheNodeUnderTheMouseOrOnTheSelection)
{
    TTreeNode* mappings = ChildNamed(UnitNode(First), "Mappings");
    TTreeNode* secondUnit = UnitNode(Second);
    Navigator->Select(mappings);

    // The right button: the node under the mouse, not selected.
    Click(secondUnit, Qt::RightButton);
    // The clicked node is remembered apart from the selection, so the menu can act on one unit
    // while the frame of another node stays on screen.
    EXPECT_EQ(Navigator->PopupNode(), secondUnit);
    EXPECT_EQ(Navigator->Selected(), mappings);
    EXPECT_TRUE(Navigator->PopupMenu->isVisible());
    EXPECT_TRUE(Navigator->pum_CloseProject->isVisible());
    EXPECT_TRUE(Navigator->Pum_DeleteUnit->isVisible());
    Navigator->PopupMenu->hide();

    // The menu key: the selected node; "Delete Unit" only for unit nodes.
    QTest::keyClick(Navigator->TreeView, Qt::Key_Menu);
    EXPECT_EQ(Navigator->PopupNode(), mappings);
    EXPECT_TRUE(Navigator->PopupMenu->isVisible());
    EXPECT_TRUE(Navigator->pum_CloseProject->isVisible());
    // "Mappings" lies below a unit but is not a unit node itself, so only the command for closing
    // the project is offered.
    EXPECT_FALSE(Navigator->Pum_DeleteUnit->isVisible());
    const QRect rect = Navigator->TreeView->visualRect(Tree->IndexOf(mappings));
    const QPoint origin = Navigator->TreeView->viewport()->mapToGlobal(QPoint(0, 0));
    // The menu key has no mouse position, so the menu opens at the node: ten scaled pixels in from
    // the left edge of its rectangle and level with its middle, measured from the viewport's
    // corner on the screen.
    EXPECT_EQ(Navigator->PopupMenu->pos(),
              QPoint(origin.x() + rect.left() + ScalePixels(10), origin.y() + ScalePixels(rect.center().y())));
    Navigator->PopupMenu->hide();

    // Nowhere: no menu.
    EXPECT_FALSE(Navigator->PreparePopup(nullptr));

    // "Delete Unit" on the right-clicked unit asks, then deletes it.
    Click(secondUnit, Qt::RightButton);
    // Closing the menu does not forget the node it was opened for. Both triggers below still act
    // on the second unit, the second one without a new click.
    Navigator->PopupMenu->hide();
    TestPrompt().Answer(mrNo);
    Navigator->Pum_DeleteUnit->trigger();
    EXPECT_EQ(UnitsNode->GetCount(), 2) << "the user said no";
    TestPrompt().Answer(mrYes);
    Navigator->Pum_DeleteUnit->trigger();
    EXPECT_EQ(ChildCaptions(UnitsNode), QStringList({First->GetUnitName()}));
    // The deleted unit was not the selected one, so the selection stays on the first unit's node.
    EXPECT_EQ(Navigator->Selected(), mappings);
}

TEST_F(TNavigatorTest, CloseProjectHandsTheProjectToItsOwner)
{
    for (TTreeNode* node : FramedNodes())
        Navigator->Select(node);
    // All 14 framed nodes were visited, but the cache holds ten, so ten frames are waiting to be
    // released.
    ASSERT_EQ(FramesAlive(), 10);
    QList<TProjectBase*> closed;
    Navigator->OnProjectClosed = [&closed, this](TFrame_ViewConfigNavigator* sender, TProjectBase* project) {
        EXPECT_EQ(sender, Navigator);
        // Checked inside the callback: the owner may destroy the project as soon as it is told, so
        // no frame that refers to it may be left by then.
        EXPECT_EQ(FramesAlive(), 0) << "frames released first";
        closed.append(project);
    };

    // Nodes without the project mark above them are left alone.
    TTreeNode* loose = Tree->AddChildNode(nullptr);
    Navigator->CloseProjectAt(loose);
    EXPECT_TRUE(closed.isEmpty());
    Navigator->CloseProjectAt(nullptr);
    EXPECT_TRUE(closed.isEmpty());

    // The click is on a node two levels below the list of units. Closing has to find the project
    // above it and not act on the clicked node.
    Click(ChildNamed(UnitNode(First), "RS232"), Qt::RightButton);
    Navigator->PopupMenu->hide();
    Navigator->pum_CloseProject->trigger();
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed.first(), Project.get());
    EXPECT_EQ(FramesAlive(), 0);
    EXPECT_EQ(Navigator->CurrentFrame(), nullptr);
    // The loose node made above is the only one left at the top, so closing removed the project's
    // branch and nothing else.
    EXPECT_EQ(Tree->GetTopCount(), 1) << "the project's nodes are gone";
    EXPECT_EQ(Tree->GetTopNode(0), loose);
    // Closing takes away only nodes and frames. What becomes of the project is up to the callback,
    // and this one just records it, so the units are still there.
    EXPECT_EQ(Project->GetUnits(), Units) << "the project itself lives on";
    EXPECT_EQ(Units->GetCount(), 2);
}
