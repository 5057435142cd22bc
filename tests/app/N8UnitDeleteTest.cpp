// Deleting and retyping N8-family units of the stored N8 project through
// the window: the unit leaves the tree, its frames, Config.Dat and its rows
// at once; reopened, the project holds exactly what the user left; nothing
// runs afterwards on the unit or page that went. A legacy unit retyped as
// an N8 unit the same.
#include "FixtureProjects.h"

#include "app/dialogs/UnitTypeForm.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/mainwindow/UnitController.h"
#include "app/pages/NodeKinds.h"
#include "n8model/N8UnitTestSupport.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/units/UnitsN8.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "project/units/UnitObject.h"
#include "views/n8/BroadcastUnitSelectorForm.h"
#include "views/n8/UnitN8Frames.h"
#include "views/tables/RowListModel.h"
#include "views/tree/FrameViewConfigNavigator.h"
#include "views/tree/ProjectTreeModel.h"
#include "views/tree/TreeViewItemObject.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>
#include <QTreeView>

namespace tarvix::test {
namespace {

class N8UnitDelete : public TProgramServicesTest
{
protected:
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        Folder = Scratch.filePath(QStringLiteral("n8"));
        ASSERT_TRUE(CopyFixtureProject(QStringLiteral("n8"), Folder));
        Open();
    }

    void Open()
    {
        OpenProjectThroughWindow(*Window, Folder);
        ASSERT_NE(Window->Session->Project(), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
        TestPrompt().Clear();
    }
    void Reopen()
    {
        // Opening closes the open project first.
        Open();
    }

    TTreeController& Tree() const { return *Window->Tree; }
    TUnits& Units() const { return *Window->Session->Units(); }
    TTreeNode* UnitsNode() const
    {
        TTreeNode* project = Tree().ProjectNode();
        for (int index = 0; project && index < project->GetCount(); ++index)
            if (project->GetChild(index)->GetText() == QLatin1String("Units"))
                return project->GetChild(index);
        return nullptr;
    }
    QStringList UnitCaptions() const
    {
        QStringList captions;
        const TTreeNode* units = UnitsNode();
        for (int index = 0; units && index < units->GetCount(); ++index)
            captions.append(units->GetChild(index)->GetText());
        return captions;
    }
    // "name type address" of every unit of the list, in list order.
    QStringList ListedUnits() const
    {
        QStringList units;
        for (int index = 0; index < Units().GetCount(); ++index)
            if (const TUnit* unit = Units().UnitItem(index))
                units.append(unit->GetUnitName() + u' ' + unit->GetStoredTypeName() + u' ' + unit->GetAddressText());
        return units;
    }
    TTreeNode* UnitNode(const QString& caption) const
    {
        TTreeNode* units = UnitsNode();
        for (int index = 0; units && index < units->GetCount(); ++index)
            if (units->GetChild(index)->GetText() == caption)
                return units->GetChild(index);
        return nullptr;
    }
    bool Click(TTreeNode* node)
    {
        QTreeView* view = Tree().TreeView();
        const QModelIndex index = Tree().TreeModel()->IndexOf(node);
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        return Tree().Selected() == node;
    }
    // "Change Unit Type" of the tree's menu to `type`, the address kept.
    void ChangeTypeTo(const QString& type)
    {
        TestPrompt().Answer(mrNo); // "Do you wish to manually select the address?"
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>([type](TTheUnitType_Form& form) {
            form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(type, Qt::MatchFixedString));
            form.OK_BitBtn->click();
        });
        Tree().CopyTo_MenuItem->trigger();
    }
    // The "Type name" of each unit element of Config.Dat (UTF-16 with its
    // byte order mark), in file order.
    QStringList ConfigDatUnits() const
    {
        const QByteArray bytes = ReadFileBytes(Folder + QStringLiteral("/Config.Dat"));
        const QString text = QStringDecoder(QStringDecoder::Utf16)(bytes);
        static const QRegularExpression element(QStringLiteral("<Unit [^>]*Type=\"([^\"]*)\" name=\"([^\"]*)\""));
        QStringList units;
        for (const QRegularExpressionMatch& match : element.globalMatch(text))
            units.append(match.captured(1) + u' ' + match.captured(2));
        return units;
    }

    QString Folder;
};

TEST_F(N8UnitDelete, DeletedFromItsPageTheUnitLeavesTheProjectForGood)
{
    ASSERT_TRUE(Click(UnitNode(QStringLiteral("All Valves"))));
    auto* page = Window->findChild<TFrame_ViewUnitBase*>();
    ASSERT_NE(page, nullptr);
    TestPrompt().Answer(mrYes);
    page->Button_DeleteUnit->click();
    ASSERT_TRUE(WaitUntil([&] { return UnitNode(QStringLiteral("All Valves")) == nullptr; }, 5000));
    EXPECT_EQ(UnitCaptions(), (QStringList{QStringLiteral("Mesh Relay"), QStringLiteral("North Field")}));
    EXPECT_EQ(ConfigDatUnits(), (QStringList{QStringLiteral("N8 North Field"), QStringLiteral("N8M Mesh Relay")}));

    Reopen();
    EXPECT_EQ(UnitCaptions(), (QStringList{QStringLiteral("Mesh Relay"), QStringLiteral("North Field")}));
    EXPECT_EQ(Units().GetCount(), 2) << ListedUnits().join(u'\n').toStdString();
}

// The unit dialogs with the program's own broadcast group selector.
class TBroadcastSelectorDialogs : public TFakeUnitDialogs
{
public:
    int ShowBroadcastUnitSelector(QObject* owner, TUnitBase* unit) override
    {
        auto* parent = qobject_cast<QWidget*>(owner);
        TForm_ViewUnitBroadcastUnitSelector form(parent ? parent->window() : nullptr, unit);
        return form.ShowModal();
    }
};

// A member's page, kept by the navigator while its broadcast group is
// deleted, names the group no more: it shows DISABLED at once, as the file
// no longer refers to the group.
TEST_F(N8UnitDelete, DeletingABroadcastGroupShowsItsMembersPageDisabledAtOnce)
{
    TBroadcastSelectorDialogs dialogs;
    const TScopedInstall<IUnitDialogs*> install(UnitDialogsSeam(), &dialogs);
    const auto pageOf = [this](const QString& name) -> TFrame_ViewUnitN8* {
        for (TFrame_ViewUnitN8* page : Window->findChildren<TFrame_ViewUnitN8*>())
            if (page->isVisible() && page->GetUnit() == Units().FindByName(name))
                return page;
        return nullptr;
    };
    ASSERT_TRUE(Click(UnitNode(QStringLiteral("North Field"))));
    TFrame_ViewUnitN8* page = pageOf(QStringLiteral("North Field"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Label_BroadcastAddress->text(), QStringLiteral("DISABLED"));
    TScriptedModal modal;
    modal.Expect<TForm_ViewUnitBroadcastUnitSelector>([](TForm_ViewUnitBroadcastUnitSelector& form) {
        ASSERT_EQ(form.GetGroups().size(), 1);
        form.ListView_Units->selectionModel()->setCurrentIndex(
            form.ListView_Units->model()->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        form.Button_OK->click();
    });
    page->Button_BroadcastAddress->click();
    ASSERT_EQ(page->Label_BroadcastAddress->text(), QStringLiteral("All Valves"));
    const QString groupID = Units().FindByName(QStringLiteral("All Valves"))->GetUnitID();
    const auto configDat = [this] {
        const QByteArray bytes = ReadFileBytes(Folder + QStringLiteral("/Config.Dat"));
        return QString(QStringDecoder(QStringDecoder::Utf16)(bytes));
    };
    ASSERT_TRUE(
        configDat().contains(QStringLiteral("<BroadcastAddrID>") + groupID + QStringLiteral("</BroadcastAddrID>")));

    ASSERT_TRUE(Click(UnitNode(QStringLiteral("All Valves"))));
    auto* groupPage = Window->findChild<TFrame_ViewUnitBase*>();
    for (TFrame_ViewUnitBase* each : Window->findChildren<TFrame_ViewUnitBase*>())
        if (each->isVisible())
            groupPage = each;
    ASSERT_NE(groupPage, nullptr);
    TestPrompt().Answer(mrYes);
    groupPage->Button_DeleteUnit->click();
    ASSERT_TRUE(WaitUntil([&] { return UnitNode(QStringLiteral("All Valves")) == nullptr; }, 5000));
    EXPECT_FALSE(configDat().contains(groupID));

    ASSERT_TRUE(Click(UnitNode(QStringLiteral("North Field"))));
    EXPECT_EQ(pageOf(QStringLiteral("North Field")), page); // the page the navigator kept
    EXPECT_EQ(page->Label_BroadcastAddress->text(), QStringLiteral("DISABLED"));
}

// A broadcast group retyped goes as a deleted one goes: its members name it
// no more, on their page at once, in Config.Dat, and after a reopen.
TEST_F(N8UnitDelete, RetypingABroadcastGroupClearsEveryMembersReference)
{
    TBroadcastSelectorDialogs dialogs;
    const TScopedInstall<IUnitDialogs*> install(UnitDialogsSeam(), &dialogs);
    const auto pageOf = [this](const QString& name) -> TFrame_ViewUnitN8* {
        for (TFrame_ViewUnitN8* page : Window->findChildren<TFrame_ViewUnitN8*>())
            if (page->isVisible() && page->GetUnit() == Units().FindByName(name))
                return page;
        return nullptr;
    };
    const auto configDat = [this] {
        const QByteArray bytes = ReadFileBytes(Folder + QStringLiteral("/Config.Dat"));
        return QString(QStringDecoder(QStringDecoder::Utf16)(bytes));
    };
    const QString groupID = Units().FindByName(QStringLiteral("All Valves"))->GetUnitID();
    // North Field joins the group (Mesh Relay's type has no broadcast group).
    {
        ASSERT_TRUE(Click(UnitNode(QStringLiteral("North Field"))));
        TFrame_ViewUnitN8* page = pageOf(QStringLiteral("North Field"));
        ASSERT_NE(page, nullptr);
        TScriptedModal modal;
        modal.Expect<TForm_ViewUnitBroadcastUnitSelector>([](TForm_ViewUnitBroadcastUnitSelector& form) {
            ASSERT_EQ(form.GetGroups().size(), 1);
            form.ListView_Units->selectionModel()->setCurrentIndex(form.ListView_Units->model()->index(0, 0),
                                                                   QItemSelectionModel::ClearAndSelect |
                                                                       QItemSelectionModel::Rows);
            form.Button_OK->click();
        });
        page->Button_BroadcastAddress->click();
        ASSERT_EQ(page->Label_BroadcastAddress->text(), QStringLiteral("All Valves"));
    }
    const QString reference = QStringLiteral("<BroadcastAddrID>") + groupID + QStringLiteral("</BroadcastAddrID>");
    ASSERT_EQ(configDat().count(reference), 1);
    TFrame_ViewUnitN8* northPage = pageOf(QStringLiteral("North Field"));

    ASSERT_TRUE(Click(UnitNode(QStringLiteral("All Valves"))));
    ChangeTypeTo(QStringLiteral("240-1"));
    ASSERT_EQ(ListedUnits().filter(QStringLiteral("All Valves")), QStringList{QStringLiteral("All Valves 240-1 7")});
    EXPECT_FALSE(configDat().contains(groupID));
    ASSERT_TRUE(Click(UnitNode(QStringLiteral("North Field"))));
    EXPECT_EQ(pageOf(QStringLiteral("North Field")), northPage); // the page the navigator kept
    EXPECT_EQ(northPage->Label_BroadcastAddress->text(), QStringLiteral("DISABLED"));

    Reopen();
    EXPECT_FALSE(configDat().contains(groupID));
    ASSERT_TRUE(Click(UnitNode(QStringLiteral("North Field"))));
    TFrame_ViewUnitN8* page = pageOf(QStringLiteral("North Field"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Label_BroadcastAddress->text(), QStringLiteral("DISABLED"));
}

TEST_F(N8UnitDelete, ChangingAnN8UnitsTypeLeavesOneUnitAtItsAddress)
{
    ASSERT_TRUE(Click(UnitNode(QStringLiteral("All Valves"))));
    ChangeTypeTo(QStringLiteral("240-1"));

    // One "All Valves": the new unit, selected; the old node is gone.
    EXPECT_EQ(UnitCaptions().count(QStringLiteral("All Valves")), 1) << UnitCaptions().join(u',').toStdString();
    TUnit* retyped = Tree().SelectedUnit();
    ASSERT_NE(retyped, nullptr);
    EXPECT_EQ(retyped->GetUnitName(), QStringLiteral("All Valves"));
    EXPECT_EQ(retyped->GetStoredTypeName(), QStringLiteral("240-1"));
    EXPECT_EQ(retyped->GetAddressText(), QStringLiteral("7"));
    EXPECT_EQ(Units().GetCount(), 3);
    EXPECT_FALSE(ConfigDatUnits().contains(QStringLiteral("N8B All Valves")));

    // Every unit node of the tree stands for a unit of the project.
    for (const QString& caption : UnitCaptions()) {
        SCOPED_TRACE(caption.toStdString());
        TTreeNode* node = UnitNode(caption);
        ASSERT_NE(node, nullptr);
        EXPECT_NE(Units().IndexOf(UnitOfNode(node)), -1);
    }

    Reopen();
    EXPECT_EQ(ListedUnits().filter(QStringLiteral("All Valves")), QStringList{QStringLiteral("All Valves 240-1 7")})
        << ListedUnits().join(u'\n').toStdString();
    EXPECT_EQ(UnitCaptions().count(QStringLiteral("All Valves")), 1);
}

TEST_F(N8UnitDelete, AfterARetypeTheOtherN8PagesDeleteAndTheProjectReopens)
{
    // The retyped unit's page was shown before the change.
    ASSERT_TRUE(Click(UnitNode(QStringLiteral("North Field"))));
    ASSERT_TRUE(Click(UnitNode(QStringLiteral("All Valves"))));
    ChangeTypeTo(QStringLiteral("240-1"));
    ASSERT_NE(Tree().SelectedUnit(), nullptr);

    // Open Project with the new unit selected.
    Reopen();
    EXPECT_EQ(UnitCaptions(),
              (QStringList{QStringLiteral("All Valves"), QStringLiteral("Mesh Relay"), QStringLiteral("North Field")}));

    // The N8 page's "Delete Unit" runs on the unit it shows.
    ASSERT_TRUE(Click(UnitNode(QStringLiteral("Mesh Relay"))));
    auto pages = Window->findChildren<TFrame_ViewUnitBase*>();
    TFrame_ViewUnitBase* page = nullptr;
    for (TFrame_ViewUnitBase* candidate : pages)
        if (candidate->isVisibleTo(Window) && candidate->GetUnit() == Tree().SelectedUnit())
            page = candidate;
    ASSERT_NE(page, nullptr);
    TestPrompt().Answer(mrYes);
    page->Button_DeleteUnit->click();
    ASSERT_TRUE(WaitUntil([&] { return UnitNode(QStringLiteral("Mesh Relay")) == nullptr; }, 5000));
    EXPECT_EQ(UnitCaptions(), (QStringList{QStringLiteral("All Valves"), QStringLiteral("North Field")}));
}

// The other way: a legacy unit retyped as an N8 unit.
TEST_F(N8UnitDelete, ALegacyUnitRetypedAsAnN8KeepsItsNameAndAddress)
{
    Folder = Scratch.filePath(QStringLiteral("legacy"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), Folder));
    Open();
    ASSERT_TRUE(Click(UnitNode(QStringLiteral("Pump House"))));
    ChangeTypeTo(QStringLiteral("N8"));
    EXPECT_EQ(UnitCaptions().count(QStringLiteral("Pump House")), 1) << UnitCaptions().join(u',').toStdString();
    EXPECT_EQ(ListedUnits().filter(QStringLiteral("Pump House")), QStringList{QStringLiteral("Pump House N8 5")});

    Reopen();
    EXPECT_EQ(ListedUnits().filter(QStringLiteral("Pump House")), QStringList{QStringLiteral("Pump House N8 5")})
        << ListedUnits().join(u'\n').toStdString();
    EXPECT_EQ(UnitCaptions().count(QStringLiteral("Pump House")), 1);
    EXPECT_TRUE(ConfigDatUnits().contains(QStringLiteral("N8 Pump House")))
        << ConfigDatUnits().join(u',').toStdString();
}

// A unit whose child pages were made (its mapping page with an IO mapping,
// its "IO" page) deleted or retyped: no page of it is left behind, nor made
// for the nodes the selection passes as its nodes go, and the window goes
// on (its pages' timers and repaints find nothing of the unit).
TEST_F(N8UnitDelete, NoPageOfAUnitDeletedOrRetypedIsLeftBehind)
{
    enum class TRoad
    {
        NavigatorMenu,
        PageButton,
        ChangeType
    };
    for (const TRoad road : {TRoad::NavigatorMenu, TRoad::PageButton, TRoad::ChangeType}) {
        SCOPED_TRACE(int(road));
        // A fresh copy of the project each time.
        Folder = Scratch.filePath(QStringLiteral("n8-%1").arg(int(road)));
        ASSERT_TRUE(CopyFixtureProject(QStringLiteral("n8"), Folder));
        ASSERT_NO_FATAL_FAILURE(Open());
        auto* north = dynamic_cast<TUnitN8*>(Units().FindByName(QStringLiteral("North Field")));
        ASSERT_NE(north, nullptr);
        ASSERT_NE(AddValveRunToItself(*north), nullptr);
        TTreeNode* unit = UnitNode(QStringLiteral("North Field"));
        ASSERT_NE(unit, nullptr);
        Tree().TreeView()->expand(Tree().TreeModel()->IndexOf(unit));
        ASSERT_TRUE(Click(unit));
        for (const QString& child : {QStringLiteral("Mappings"), QStringLiteral("IO")}) {
            TTreeNode* node = nullptr;
            for (int index = 0; index < unit->GetCount(); ++index)
                if (unit->GetChild(index)->GetText() == child)
                    node = unit->GetChild(index);
            ASSERT_TRUE(Click(node)) << child.toStdString();
        }
        TestPrompt().Clear();
        if (road != TRoad::ChangeType)
            TestPrompt().Answer(mrYes);
        if (road == TRoad::NavigatorMenu) {
            TFrame_ViewConfigNavigator& navigator = *Tree().Navigator();
            QTreeView* view = Tree().TreeView();
            QTest::mouseClick(view->viewport(), Qt::RightButton, {},
                              view->visualRect(Tree().TreeModel()->IndexOf(unit)).center());
            ASSERT_TRUE(navigator.Pum_DeleteUnit->isVisible());
            navigator.PopupMenu->hide();
            navigator.Pum_DeleteUnit->trigger();
        } else {
            ASSERT_TRUE(Click(unit));
            if (road == TRoad::PageButton) {
                TFrame_ViewUnitBase* page = nullptr;
                for (TFrame_ViewUnitBase* each : Window->findChildren<TFrame_ViewUnitBase*>())
                    if (each->isVisibleTo(Window) && each->GetUnit() == north)
                        page = each;
                ASSERT_NE(page, nullptr);
                page->Button_DeleteUnit->click();
            } else {
                ChangeTypeTo(QStringLiteral("240-1"));
            }
        }
        ASSERT_TRUE(WaitUntil(
            [&] {
                const TTreeNode* node = UnitNode(QStringLiteral("North Field"));
                return road == TRoad::ChangeType ? node && !TTreeViewItem::TreeItemOfNode(node) : !node;
            },
            5000))
            << TestPrompt().Texts().join(u'\n').toStdString();
        // Every page left is the page of a node the navigator keeps.
        const TFrame_ViewConfigNavigator& navigator = *Tree().Navigator();
        for (QWidget* frame : navigator.Host()->findChildren<TFrame_View*>(QString(), Qt::FindDirectChildrenOnly)) {
            bool kept = false;
            for (TTreeViewItem* item : navigator.Cache().Items())
                kept = kept || item->GetFrame() == frame;
            EXPECT_TRUE(kept) << frame->metaObject()->className();
        }
        WaitUntil([] { return false; }, 50);
    }
}

} // namespace
} // namespace tarvix::test
