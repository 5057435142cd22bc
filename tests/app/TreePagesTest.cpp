// The project tree's node kinds and the pages of the main window: kinds,
// groups and host unit nodes over every node of the stored legacy project
// and over one node per image; the question about a pending entry; the
// project page's system address, security code and name; the context menu
// and "Show All Units".
#include "FixtureProjects.h"

#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/ConfigImagePage.h"
#include "app/pages/PageHost.h"
#include "app/pages/ProjectPage.h"
#include "app/pages/UnitsPage.h"
#include "common/ScriptedModal.h"
#include "common/ScriptedPrompt.h"
#include "gateways/images/GatewayConfig.h"
#include "gateways/images/SensConfig.h"
#include "legacy/image240c/Maps240c.h"
#include "project/folder/ProjectObject.h"
#include "project/images/UserConfigEncrypt.h"
#include "project/units/UnitObject.h"
#include "views/dialogs/FormViewVexconProjectKavroSecurityKey.h"
#include "views/tables/RowListModel.h"
#include "views/tree/FrameViewConfigNavigator.h"
#include "views/tree/ProjectTreeModel.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <functional>

namespace tarvix::test {
namespace {

// ---- Kinds by image, without a window -------------------------------------------------------

TEST(NodeKinds, FollowTheImageAndForImagesFourAndEightTheData)
{
    TProjectTreeModel tree;
    TTreeNode* project = tree.AddProjectNode(nullptr, QStringLiteral("Project"));
    // Builds a node whose only input is its image: the child is added without data and its image
    // is set afterwards. The second image number stays 10 throughout, so a difference in kind
    // between two of these nodes comes from the first number alone.
    const auto node = [&](int image, TTreeNode* parent = nullptr) {
        TTreeNode* made = tree.AddChildNode(parent ? parent : project);
        tree.SetNodeImages(made, image, 10);
        return made;
    };
    // Kinds for nodes that carry no data. Several images may share a kind: 2 and 19 both give 4.
    // Images 10, 15 and 20 give 25, which is also the answer for a null node, so 25 stands for "no
    // kind". The rows for images 4 and 8 (kinds 6 and 18) hold only while the node has no data;
    // the checks after the loop cover the same images with data.
    const struct
    {
        int Image;
        int Kind;
    } cases[] = {
        {1, 1},   {2, 4},   {19, 4}, {3, 14},  {4, 6},   {5, 8},  {6, 9},  {7, 10},  {8, 18},  {9, 21},
        {11, 11}, {12, 22}, {13, 5}, {14, 23}, {16, 24}, {17, 2}, {18, 3}, {10, 25}, {15, 25}, {20, 25},
    };
    EXPECT_EQ(NodeKindOf(project), 0);
    // A null node is a permitted argument and has a kind of its own, so callers may pass on the
    // result of a failed lookup without testing it first.
    EXPECT_EQ(NodeKindOf(nullptr), 25);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Image);
        EXPECT_EQ(NodeKindOf(node(c.Image)), c.Kind);
    }
    // Image 4: a gateway sensitivity image makes kind 7. Image 8: a
    // configuration image makes kind 20. (An image without a project keeps
    // its file in the current folder.)
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString current = QDir::currentPath();
    // The guard is declared after the temporary folder and is therefore destroyed before it. The
    // process has left the folder by the time the folder is removed; in the other order the
    // removal could fail on systems that lock the current folder.
    const auto restore = qScopeGuard([current] { QDir::setCurrent(current); });
    QDir::setCurrent(folder.path());
    TSensConfig sensitivities(nullptr, false, nullptr);
    TTreeNode* sensNode = tree.AddChildNode(project, QStringLiteral("Sensitivities"), 4, 10, &sensitivities);
    EXPECT_EQ(NodeKindOf(sensNode), 7);
    TUserConfig image;
    TTreeNode* imageNode = tree.AddChildNode(project, QStringLiteral("Mappings"), 8, 10, &image);
    EXPECT_EQ(NodeKindOf(imageNode), 20);
    // The nodes point at the two local images, and locals are destroyed in reverse order, so both
    // images go before the tree does. Clearing here drops the nodes while the images they point to
    // still exist.
    tree.Clear();
}

// Two branches are built: units with one unit that has a debounce, a serial units and a kindless
// node, and orphans with one unit that has a mappings node. The group is taken from the branch a
// node hangs in, and the host is the unit node above it.
TEST(NodeKinds, GroupsAndHostNodesFollowTheParents)
{
    TProjectTreeModel tree;
    TTreeNode* project = tree.AddProjectNode(nullptr, QStringLiteral("Project"));
    const auto node = [&](int image, TTreeNode* parent) {
        TTreeNode* made = tree.AddChildNode(parent);
        tree.SetNodeImages(made, image, 10);
        return made;
    };
    TTreeNode* units = node(1, project);
    TTreeNode* unit = node(19, units);
    TTreeNode* debounce = node(13, unit);
    TTreeNode* serialUnits = node(17, unit);
    TTreeNode* orphans = node(18, project);
    TTreeNode* orphan = node(2, orphans);
    TTreeNode* orphanMappings = node(8, orphan);
    TTreeNode* plain = node(10, unit);
    // A unit node directly under its list has no host, while the setting nodes below it name that
    // unit. The last row is the exception to climbing: its parent is a unit, but image 10 gives no
    // kind, so it gets neither a group nor a host.
    const struct
    {
        const char* Name;
        TTreeNode* Node;
        TNodeGroup Group;
        TTreeNode* Host;
    } cases[] = {
        {"project", project, TNodeGroup::None, nullptr},
        {"units", units, TNodeGroup::RadioUnits, nullptr},
        {"unit", unit, TNodeGroup::RadioUnits, nullptr},
        {"debounce", debounce, TNodeGroup::RadioUnits, unit},
        {"serial units", serialUnits, TNodeGroup::HostSerialUnits, unit},
        {"orphans", orphans, TNodeGroup::UnassociatedSerialUnits, nullptr},
        {"orphan", orphan, TNodeGroup::UnassociatedSerialUnits, nullptr},
        {"orphan's mappings", orphanMappings, TNodeGroup::UnassociatedSerialUnits, orphan},
        {"no kind", plain, TNodeGroup::None, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(NodeGroupOf(c.Node), c.Group);
        EXPECT_EQ(HostUnitNodeOf(c.Node), c.Host);
    }
    tree.Clear();
}

// ---- The stored legacy project through the window ------------------------------------------

class TreePages : public TProgramServicesTest
{
protected:
    // The base set-up has to run first, because the scratch folder and the main window are used
    // right after it. The project is copied and the copy is opened, so tests may write to it
    // freely. A failed assertion here makes the test framework skip the test body, which relies on
    // an open project.
    void SetUp() override
    {
        TProgramServicesTest::SetUp();
        Folder = Scratch.filePath(QStringLiteral("legacy"));
        ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), Folder));
        OpenProjectThroughWindow(*Window, Folder);
        ASSERT_NE(Project(), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
        // The tests compare the whole list of recorded texts or their number. Anything recorded
        // while the project was opening would be counted in those comparisons, so the record
        // starts empty.
        TestPrompt().Clear();
    }

    // Asks the session again at each call instead of keeping a pointer. Tests close and reopen the
    // project in mid-run, and this then gives null or the new object, where a stored pointer would
    // refer to the closed project.
    TProject* Project() const { return Window->Session->Project(); }
    TTreeController& Tree() const { return *Window->Tree; }
    TPageHost& Pages() const { return *Window->Pages; }
    // Selects the node as a click would.
    bool Click(TTreeNode* node)
    {
        QTreeView* view = Tree().TreeView();
        const QModelIndex index = Tree().TreeModel()->IndexOf(node);
        // The click position is in viewport coordinates. Without scrolling first, a node far down
        // the tree would have its rectangle outside the visible part and the click would miss it.
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        // False is a proper result and not only a failure: a pending entry can hold the selection
        // where it is. Callers that need the move assert true, and the pending entry test expects
        // false.
        return Tree().Selected() == node;
    }
    TProjectPage* ProjectPage() { return Pages().PageAs<TProjectPage>(NodeKinds::Project); }
    QString StoredSystemAddress() const
    {
        const QSettings ini(Folder + QStringLiteral("/Project.ini"), QSettings::IniFormat);
        return ini.value(QStringLiteral("PROJECT_DETAILS/SystemAddress")).toString();
    }

    QString Folder;
};

TEST_F(TreePages, EveryNodeOfTheStoredProjectHasItsKindGroupHostAndPage)
{
    const QString pump = QStringLiteral("Units/Pump House");
    const QString reservoir = QStringLiteral("Units/Reservoir");
    const QString room = QStringLiteral("Units/Control Room");
    const QString well = QStringLiteral("Units/Well Pump");
    const QString meter = well + QStringLiteral("/Serial Units/Flow Meter");
    // The text of a node does not decide its kind: "Mappings" is kind 18 under Pump House and 19
    // under Reservoir. A null sheet name skips the sheet check for that row. Flow Meter shows both
    // roles of a unit: its own host is Well Pump, and it is in turn the host of its Debounce node.
    const struct
    {
        QString Path;
        int Kind;
        TNodeGroup Group;
        QString Host; // path of the host unit node; "-" none
        const char* Sheet;
    } cases[] = {
        {QString(), 0, TNodeGroup::None, "-", "TabSheet_Project"},
        {"Units", 1, TNodeGroup::RadioUnits, "-", "TabSheet_UnitCreate"},
        {pump, 4, TNodeGroup::RadioUnits, "-", nullptr},
        {pump + "/Mappings", 18, TNodeGroup::RadioUnits, pump, "TabSheet_MappingsConfig"},
        {pump + "/UpdateTimes", 14, TNodeGroup::RadioUnits, pump, "TabSheet_UpdateTimes"},
        {pump + "/Sensitivities", 6, TNodeGroup::RadioUnits, pump, "TabSheet_Sensitivities"},
        {pump + "/Pulsed Inputs", 9, TNodeGroup::RadioUnits, pump, "TabSheet_PulsedInputs"},
        {pump + "/Setpoints", 8, TNodeGroup::RadioUnits, pump, "TabSheet_Setpoints"},
        {pump + "/Debounce", 5, TNodeGroup::RadioUnits, pump, nullptr},
        {pump + "/Unit Details", 22, TNodeGroup::RadioUnits, pump, nullptr},
        {reservoir, 4, TNodeGroup::RadioUnits, "-", nullptr},
        {reservoir + "/Mappings", 19, TNodeGroup::RadioUnits, reservoir, "TabSheet_General"},
        {reservoir + "/Thermocouple", 24, TNodeGroup::RadioUnits, reservoir, "TabSheet_General"},
        {room + "/Comm's Fail Times", 11, TNodeGroup::RadioUnits, room, "TabSheet_DropTimes"},
        {room + "/Block Mappings", 20, TNodeGroup::RadioUnits, room, "TabSheet_UserConfig"},
        {room + "/Fieldbus Config", 20, TNodeGroup::RadioUnits, room, "TabSheet_UserConfig"},
        {well + "/Output Reset Times", 11, TNodeGroup::RadioUnits, well, "TabSheet_DropTimes"},
        {well + "/Serial Units", 2, TNodeGroup::HostSerialUnits, well, "TabSheet_General"},
        {meter, 4, TNodeGroup::HostSerialUnits, well, nullptr},
        {meter + "/Debounce", 5, TNodeGroup::HostSerialUnits, meter, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        TTreeNode* node = NodeAt(c.Path);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(Tree().NodeKind(node), c.Kind);
        EXPECT_EQ(NodeGroupOf(node), c.Group);
        EXPECT_EQ(HostUnitNodeOf(node), c.Host == QLatin1String("-") ? nullptr : NodeAt(c.Host));
        // The lookups above work on any node, selected or not; the sheet check below needs the
        // node to be selected. The selection therefore moves in table order, and the first row
        // clicks the project node, which is already selected after opening.
        ASSERT_TRUE(Click(node));
        QWidget* sheet = Window->PageControl_Panels->currentWidget();
        ASSERT_NE(sheet, nullptr);
        // The unit pages are checked in their own test; the rest show their own sheet.
        if (c.Sheet) {
            EXPECT_EQ(sheet->objectName(), QLatin1String(c.Sheet));
        }
        // Exactly the current page's scroll box is visible.
        EXPECT_TRUE(Pages().CurrentPage() == nullptr || Pages().CurrentPage()->isVisibleTo(Window));
    }
    // The selection's units: a serial unit's setting group finds the host.
    ASSERT_TRUE(Click(NodeAt(meter + "/Debounce")));
    EXPECT_EQ(Tree().SelectedUnit()->GetUnitName(), QStringLiteral("Flow Meter"));
    EXPECT_EQ(Tree().SelectedParentUnit()->GetUnitName(), QStringLiteral("Flow Meter"));
    // The serial host is one unit further up than the host node checked in the table. From Flow
    // Meter's Debounce node, the host node is Flow Meter itself, while the serial host is Well
    // Pump, the unit that Flow Meter is attached to.
    EXPECT_EQ(Tree().SelectedSerialHost()->GetUnitName(), QStringLiteral("Well Pump"));
    ASSERT_TRUE(Click(NodeAt(pump + "/Mappings")));
    // The two mapping lookups tell unit families apart. Pump House has ordinary mappings and gives
    // null for the 240c list, and Control Room gives the 240c list. Pump House hangs directly
    // under "Units", so it has no serial host.
    EXPECT_NE(Tree().SelectedMappings(), nullptr);
    EXPECT_EQ(Tree().SelectedMaps240c(), nullptr);
    EXPECT_EQ(Tree().SelectedSerialHost(), nullptr);
    ASSERT_TRUE(Click(NodeAt(room + "/Mappings")));
    EXPECT_NE(Tree().SelectedMaps240c(), nullptr);
    // The search covers the unit's own node as well as its children: kind 4 returns the Control
    // Room node itself, and kind 11 returns a child of it. A kind the unit has no node for, here
    // 5, gives null.
    EXPECT_EQ(Tree().FindUnitChildNode(Tree().SelectedParentUnit(), 4), NodeAt(room));
    EXPECT_EQ(Tree().FindUnitChildNode(Tree().SelectedParentUnit(), 11), NodeAt(room + "/Comm's Fail Times"));
    EXPECT_EQ(Tree().FindUnitChildNode(Tree().SelectedParentUnit(), 5), nullptr);
}

TEST_F(TreePages, APendingEntryIsAskedAboutBeforeTheSelectionMoves)
{
    TTreeNode* projectNode = Tree().ProjectNode();
    TTreeNode* units = NodeAt(QStringLiteral("Units"));
    ASSERT_EQ(Tree().Selected(), projectNode);
    const QString stored = QString::number(Project()->GetSystemAddress());
    TProjectPage* page = ProjectPage();
    page->SystemAddress_Edit->selectAll();
    QTest::keyClicks(page->SystemAddress_Edit, QStringLiteral("77"));
    EXPECT_FALSE(Pages().EntriesSettled);
    // Set only so that the refusal can be seen to clear it. Without this line the later check for
    // a false mark could pass on a project that was never marked as backed up.
    Project()->SetBackedUp(true);

    // OK: the selection stays, the project counts as changed.
    TestPrompt().Answer(mrOk);
    // The question is asked inside the click, so its answer has to be queued beforehand. OK means
    // "stay and settle it": the click returns false, and the entry remains pending, which is why
    // the next click on the same node asks again.
    EXPECT_FALSE(Click(units));
    EXPECT_EQ(
        TestPrompt().Texts(),
        QStringList{QStringLiteral("Entry for System Address has not been saved.  Please save or cancel to continue")});
    EXPECT_EQ(Tree().Selected(), projectNode);
    EXPECT_EQ(Window->PageControl_Panels->currentWidget(), Window->TabSheet_Project);
    EXPECT_FALSE(Project()->GetBackedUp());
    EXPECT_FALSE(Pages().EntriesSettled);

    // Cancel: the typed value is dropped and the selection moves.
    TestPrompt().Clear();
    TestPrompt().Answer(mrCancel);
    // Cancel settles the entry by dropping it, so the same click goes on to move the selection.
    // Exactly one question may be recorded: leaving the page must not ask a second time once the
    // typed 77 has been given up.
    EXPECT_TRUE(Click(units));
    EXPECT_EQ(TestPrompt().Records().size(), 1u);
    EXPECT_TRUE(Pages().EntriesSettled);
    EXPECT_EQ(Window->PageControl_Panels->currentWidget()->objectName(), QStringLiteral("TabSheet_UnitCreate"));
    EXPECT_EQ(QString::number(Project()->GetSystemAddress()), stored);
    // Back on the project page the stored address shows again.
    TestPrompt().Clear();
    EXPECT_TRUE(Click(projectNode));
    EXPECT_EQ(page->SystemAddress_Edit->text(), stored);
    EXPECT_TRUE(TestPrompt().Records().empty());
}

TEST_F(TreePages, TheSystemAddressIsCheckedBeforeItIsStored)
{
    TProjectPage* page = ProjectPage();
    const int stored = Project()->GetSystemAddress();
    const QString range = QStringLiteral("System Address must be between 32767 and 1.");
    const QString integer = QStringLiteral("Invalid System Address.  System Address can only be an Integer");
    // 32768 and 0 lie just outside the permitted range of 1 to 32767 and get the range message.
    // Text that is not a whole number, such as 12.5, gets the other message; it is not rounded to
    // 12 and stored.
    const struct
    {
        const char* Text;
        QString Message; // empty: stored
    } cases[] = {{"32768", range}, {"0", range}, {"-5", range}, {"abc", integer}, {"12.5", integer}, {"", integer}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TestPrompt().Clear();
        page->SystemAddress_Edit->setText(QLatin1String(c.Text));
        EXPECT_FALSE(Pages().EntriesSettled);
        TestPrompt().Answer(mrOk);
        page->UpdateSystemAddress_SpeedButton->click();
        const QStringList texts = TestPrompt().Texts();
        // The order of the two texts is part of the behaviour. The question about reprogramming
        // comes first, and the value is checked only after OK, so a refused value gives two
        // records: the question and then the reason.
        ASSERT_EQ(texts.size(), 2);
        EXPECT_EQ(texts[0], QStringLiteral("If the system address is changed all units will need to be reprogrammed."));
        EXPECT_EQ(texts[1], c.Message);
        EXPECT_EQ(Project()->GetSystemAddress(), stored);
        // A refused value counts as settled although nothing was stored, so the user can leave the
        // page without being asked about it. Cancelling the question, checked after this loop,
        // differs: there the entry stays pending.
        EXPECT_TRUE(Pages().EntriesSettled);
    }
    // Cancel at the question leaves the entry pending.
    TestPrompt().Clear();
    page->SystemAddress_Edit->setText(QStringLiteral("1"));
    TestPrompt().Answer(mrCancel);
    page->UpdateSystemAddress_SpeedButton->click();
    EXPECT_FALSE(Pages().EntriesSettled);
    EXPECT_EQ(Project()->GetSystemAddress(), stored);
    // The cross shows the stored value again.
    page->CancelSystemAddress_SpeedButton->click();
    EXPECT_EQ(page->SystemAddress_Edit->text(), QString::number(stored));
    EXPECT_TRUE(Pages().EntriesSettled);
    // A valid one is in Project.ini.
    for (const char* text : {"1", "32767"}) {
        TestPrompt().Clear();
        page->SystemAddress_Edit->setText(QLatin1String(text));
        TestPrompt().Answer(mrOk);
        page->UpdateSystemAddress_SpeedButton->click();
        // One record means the question alone, with no refusal after it. The texts used are 1 and
        // 32767, the two ends of the range, so both limits are themselves valid. The value is then
        // compared in the file and in the open project, because a store that reached only one of
        // them would be lost or unseen.
        EXPECT_EQ(TestPrompt().Records().size(), 1u);
        EXPECT_EQ(StoredSystemAddress(), QLatin1String(text));
        EXPECT_EQ(Project()->GetSystemAddress(), QString::fromLatin1(text).toInt());
    }
}

TEST_F(TreePages, TheSecurityCodeIsSetFromTheProjectPage)
{
    TProjectPage* page = ProjectPage();
    EXPECT_FALSE(page->EnableSecurity_CheckBox->isChecked());
    // Declined: no dialog, the box stays clear.
    TestPrompt().Answer(mrCancel);
    // A click toggles the box before the page can ask anything, so after a refusal the page has to
    // put it back. The check that follows covers this reversal and not merely an untouched box.
    page->EnableSecurity_CheckBox->click();
    EXPECT_FALSE(page->EnableSecurity_CheckBox->isChecked());
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{QStringLiteral(
                  "Are you sure you want to add a security code\r\n\r\nAll units will need to be reprogrammed")});
    // Accepted: the dialog's code is stored and the image enabled.
    TestPrompt().Clear();
    {
        TScriptedModal modal;
        // The dialog runs inside the button's click, which does not return until the dialog
        // closes. What to do in it must be registered before the click. The code is typed into
        // both fields because the dialog has a second one for confirming it.
        modal.Expect<TForm_ViewVexconProjectKavroSecurityKey>([](TForm_ViewVexconProjectKavroSecurityKey& form) {
            QTest::keyClicks(form.MaskEdit_SecurityCode, QStringLiteral("K3y!code"));
            QTest::keyClicks(form.MaskEdit_SecurityConfirm, QStringLiteral("K3y!code"));
            form.BitBtn_OK->click();
        });
        TestPrompt().Answer(mrOk);
        page->BitBtn_EditSecurityCode->click();
    }
    EXPECT_TRUE(page->EnableSecurity_CheckBox->isChecked());
    // A separate object is built on the project folder, so the check concerns what was stored
    // there and not what the open project holds in memory. The path is given with its trailing
    // slash.
    TEncryptConfig stored(Folder + u'/');
    EXPECT_TRUE(stored.GetEnabled());
    EXPECT_EQ(stored.GetValue(), QStringLiteral("K3y!code"));
    // Changing asks the other question; Cancel in the dialog keeps the code.
    TestPrompt().Clear();
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewVexconProjectKavroSecurityKey>(
            [](TForm_ViewVexconProjectKavroSecurityKey& form) { form.BitBtn_Cancel->click(); });
        TestPrompt().Answer(mrOk);
        page->BitBtn_EditSecurityCode->click();
    }
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{QStringLiteral(
                  "Are you sure you want to change the security code\r\n\r\nAll units will need to be reprogrammed")});
    EXPECT_TRUE(page->EnableSecurity_CheckBox->isChecked());
    // Unticking asks the warning: Cancel keeps the code, OK erases it.
    TestPrompt().Clear();
    // Each click on the ticked box asks once. After Cancel the box must be ticked again, since the
    // click itself had cleared it, and the code must still be there for the second click to erase.
    // The warning is counted between the two clicks, so the expected number is 1.
    TestPrompt().Answer(mrCancel);
    page->EnableSecurity_CheckBox->click();
    EXPECT_TRUE(page->EnableSecurity_CheckBox->isChecked());
    EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtWarning), 1);
    TestPrompt().Answer(mrOk);
    page->EnableSecurity_CheckBox->click();
    EXPECT_FALSE(page->EnableSecurity_CheckBox->isChecked());
    EXPECT_FALSE(TEncryptConfig(Folder + u'/').GetEnabled());
}

// The code's characters are bytes: one past U+00FF is refused in the dialog,
// which stays open with nothing stored; any byte character survives a reopen.
TEST_F(TreePages, ASecurityCodeIsStoredAsTypedOrRefused)
{
    TProjectPage* page = ProjectPage();
    const QString userCfg = QDir(Folder).filePath(QStringLiteral("UserCfg.bin"));
    // The baseline is read before the dialog opens. The refused attempt is compared with it while
    // the dialog is still open, which shows that the check comes before the write and that no part
    // of the code reaches the file.
    const QByteArray before = ReadFileBytes(userCfg);
    const QString code = QStringLiteral("Grüße°\u00FF1");
    {
        TScriptedModal modal;
        modal.Expect<TForm_ViewVexconProjectKavroSecurityKey>([&](TForm_ViewVexconProjectKavroSecurityKey& form) {
            form.MaskEdit_SecurityCode->setText(QStringLiteral("K€y–€1"));
            form.MaskEdit_SecurityConfirm->setText(QStringLiteral("K€y–€1"));
            // The question that led to this dialog is already on record. Clearing it here makes
            // the error the first text, which the check on the start of the message depends on.
            TestPrompt().Clear();
            form.BitBtn_OK->click();
            ASSERT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1) << TestPrompt().Texts().join(u'\n').toStdString();
            // The message names the refused characters once each, in the order they first appear.
            // "K€y–€1" contains the euro sign twice and the dash once, both above U+00FF, and the
            // message lists "€–". The letters and the digit fit in a byte and are not listed.
            EXPECT_TRUE(TestPrompt().Texts().constFirst().startsWith(
                QStringLiteral("A security code cannot hold the characters \"€–\"")))
                << TestPrompt().Texts().constFirst().toStdString();
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(ReadFileBytes(userCfg), before);
            form.MaskEdit_SecurityCode->setText(code);
            form.MaskEdit_SecurityConfirm->setText(code);
            TestPrompt().Clear();
            form.BitBtn_OK->click();
            EXPECT_TRUE(TestPrompt().Records().empty()) << TestPrompt().Texts().join(u'\n').toStdString();
        });
        TestPrompt().Answer(mrOk);
        page->EnableSecurity_CheckBox->click();
        EXPECT_TRUE(modal.ScriptUsedUp());
    }
    EXPECT_TRUE(page->EnableSecurity_CheckBox->isChecked());

    // Closing and opening again forces the code to come from the file. The page is fetched again
    // afterwards, and its box must be ticked from the stored state and not from the earlier click.
    Window->Projects->CloseProject();
    OpenProjectThroughWindow(*Window, Folder);
    ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
    ASSERT_NE(Project()->GetEncryptConfig(), nullptr);
    EXPECT_EQ(Project()->GetEncryptConfig()->GetValue(), code);
    page = ProjectPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->EnableSecurity_CheckBox->isChecked());
    // The dialog shows the stored code again, byte for byte.
    TScriptedModal modal;
    modal.Expect<TForm_ViewVexconProjectKavroSecurityKey>([&](TForm_ViewVexconProjectKavroSecurityKey& form) {
        EXPECT_EQ(form.MaskEdit_SecurityCode->text(), code);
        // One byte is expected for each of the eight characters: G 47, r 72, ü FC, ß DF, e 65, °
        // B0, U+00FF FF and 1 31. An encoding such as UTF-8 would turn ü into two bytes and make
        // the result longer.
        EXPECT_EQ(TForm_ViewVexconProjectKavroSecurityKey::CodeAsHex(form.MaskEdit_SecurityCode->text()),
                  QStringLiteral("4772FCDF65B0FF31"));
        form.BitBtn_Cancel->click();
    });
    TestPrompt().Answer(mrOk);
    page->BitBtn_EditSecurityCode->click();
    // The comparisons of the code stand inside the scripted step. If the dialog never opened they
    // would not run and the test would pass without them, so the script has to be shown as used
    // up.
    EXPECT_TRUE(modal.ScriptUsedUp());
}

TEST_F(TreePages, TheProjectNameAndBackupFolderAreTheProjects)
{
    TProjectPage* page = ProjectPage();
    EXPECT_EQ(page->ProjectName_Edit->text(), QStringLiteral("Waterworks"));
    EXPECT_EQ(page->ProjectLocation_Label->text(), Project()->GetFolder());
    Project()->SetBackedUp(true);
    // The change of text alone stores the name; no button is pressed. It has to reach the project,
    // the tree's project node and the first recent entry, and it clears the backup mark, so these
    // move together.
    page->ProjectName_Edit->setText(QStringLiteral("Waterworks East"));
    EXPECT_EQ(Project()->GetName(), QStringLiteral("Waterworks East"));
    EXPECT_EQ(Tree().ProjectNode()->GetText(), QStringLiteral("Waterworks East"));
    EXPECT_EQ(Window->RegEntries->RecentProjectName(0), QStringLiteral("Waterworks East"));
    EXPECT_FALSE(Project()->GetBackedUp());
    // "..." takes the chosen folder.
    const QString backups = Scratch.filePath(QStringLiteral("backups"));
    // The folder answer is queued first because the button's click asks for it before returning.
    // The chosen folder must then appear both in the edit and in the project.
    TestPrompt().AnswerText(backups);
    page->BitBtn_BackupDirectory->click();
    EXPECT_EQ(page->Edit_BackupPath->text(), backups);
    EXPECT_EQ(Project()->GetBackupDir(), backups);
}

// A name or default backup folder that Project.ini refuses (a letter it
// cannot hold, added at the end) is no change: the page shows the value in
// force, the project backed up stays backed up, and closing it asks nothing
// about a backup. A name the file takes is a change: the question comes.
TEST_F(TreePages, ARefusedNameOrBackupFolderLeavesTheProjectBackedUp)
{
    TProjectPage* page = ProjectPage();
    ASSERT_NE(page, nullptr);
    const QString name = Project()->GetName();
    const QString folder = Project()->GetBackupDir();
    const QByteArray ini = ReadFileBytes(Folder + QStringLiteral("/Project.ini"));
    const struct
    {
        const char* What;
        QLineEdit* Edit;
        // A function and not a value, so that it reads the project after the insertion. The stored
        // text next to it was read before, and comparing the two shows that the refusal left the
        // project unchanged.
        std::function<QString()> Held;
        QString Stored;
    } cases[] = {
        {"project name", page->ProjectName_Edit, [this] { return Project()->GetName(); }, name},
        {"backup folder", page->Edit_BackupPath, [this] { return Project()->GetBackupDir(); }, folder},
    };
    Project()->SetBackedUp(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TestPrompt().Clear();
        c.Edit->setFocus();
        // Inserting replaces selected text. Moving to the end without extending the selection
        // makes sure the letter is added to the old value instead of taking its place.
        c.Edit->end(false);
        c.Edit->insert(QStringLiteral("\u0416")); // as pasted: one change of the text
        // The page also has to put the old text back into the edit. That is a further change of
        // the text, and it must neither raise a second error nor be taken as an edit that clears
        // the backup mark.
        EXPECT_EQ(TestPrompt().CountOf(TMsgDlgType::mtError), 1) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_EQ(c.Held(), c.Stored);
        EXPECT_EQ(c.Edit->text(), c.Stored);
        EXPECT_TRUE(Project()->GetBackedUp());
    }
    EXPECT_EQ(Tree().ProjectNode()->GetText(), name);
    EXPECT_EQ(ReadFileBytes(Folder + QStringLiteral("/Project.ini")), ini);

    TestPrompt().Clear();
    // This answer is a trap and should not be used. If the question came, Cancel would keep the
    // project open, so both checks below, no text and no project, would fail.
    TestPrompt().Answer(mrCancel);
    Tree().Navigator()->CloseProjectAt(Tree().ProjectNode());
    EXPECT_EQ(TestPrompt().Texts(), QStringList());
    ASSERT_EQ(Project(), nullptr);

    // A name taken clears the mark.
    OpenProjectThroughWindow(*Window, Folder);
    ASSERT_NE(Project(), nullptr);
    ASSERT_TRUE(Click(Tree().ProjectNode()));
    page = ProjectPage();
    ASSERT_NE(page, nullptr);
    Project()->SetBackedUp(true);
    page->ProjectName_Edit->setFocus();
    page->ProjectName_Edit->end(false);
    // U+00E9 fits in a byte and is accepted, unlike U+0416 above. The new name takes effect at
    // once and clears the mark, so the close that follows asks its question with the new name in
    // it, and Cancel leaves the project open.
    page->ProjectName_Edit->insert(QStringLiteral("\u00E9"));
    EXPECT_EQ(Project()->GetName(), name + QStringLiteral("\u00E9"));
    EXPECT_FALSE(Project()->GetBackedUp());
    TestPrompt().Clear();
    TestPrompt().Answer(mrCancel);
    Tree().Navigator()->CloseProjectAt(Tree().ProjectNode());
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{QStringLiteral("Would like to save a backup copy of the current project '") + name +
                          QStringLiteral("\u00E9'?")});
    EXPECT_NE(Project(), nullptr);
}

TEST_F(TreePages, TheContextMenuShowsTheUnitItemsOnlyForTheSelectedUnit)
{
    QMenu* shown = nullptr;
    QPoint at;
    // Replaces the step that puts the menu on the screen, so no open menu waits for a choice. The
    // menu and its global position are recorded instead and can be compared after the click.
    Tree().PopupAt = [&](QMenu* menu, const QPoint& position) {
        shown = menu;
        at = position;
    };
    const auto visible = [&] {
        QStringList captions;
        for (QAction* action : Tree().PopupMenu_TreeView->actions())
            if (action->isVisible() && !action->isSeparator())
                captions.append(action->text());
        return captions;
    };
    QTreeView* view = Tree().TreeView();
    const auto rightClick = [&](TTreeNode* node) {
        // Resetting first makes sure that a menu recorded by an earlier click cannot be mistaken
        // for the result of this one.
        shown = nullptr;
        const QModelIndex index = Tree().TreeModel()->IndexOf(node);
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::RightButton, {}, view->visualRect(index).center());
    };
    TTreeNode* pump = NodeAt(QStringLiteral("Units/Pump House"));
    TTreeNode* meter = NodeAt(QStringLiteral("Units/Well Pump/Serial Units/Flow Meter"));
    // A unit node that is not the selected one, and the (selected) project
    // node: "Change Unit Type" alone. Legacy nodes offer no "Close Project".
    ASSERT_EQ(Tree().Selected(), Tree().ProjectNode());
    for (TTreeNode* node : {pump, Tree().ProjectNode()}) {
        rightClick(node);
        EXPECT_EQ(shown, Tree().PopupMenu_TreeView);
        EXPECT_EQ(visible(), QStringList{QStringLiteral("Change Unit Type")});
    }
    // A right click does not select the node under the pointer. This is why Pump House offered
    // only the type change above: the unit items depend on the selection, and they appear once the
    // unit has been selected with the left button.
    EXPECT_EQ(Tree().Selected(), Tree().ProjectNode());
    // The selected unit: copy (its flag) and delete; no host item without
    // unassociated serial units.
    ASSERT_TRUE(Click(pump));
    rightClick(pump);
    EXPECT_EQ(visible(), (QStringList{QStringLiteral("&Copy Unit"), QStringLiteral("&Delete Unit"),
                                      QStringLiteral("Change Unit Type")}));
    const QRect text = view->visualRect(Tree().TreeModel()->IndexOf(pump));
    EXPECT_EQ(at, view->viewport()->mapToGlobal(text.center()));
    ASSERT_TRUE(Click(meter));
    rightClick(meter);
    EXPECT_FALSE(Tree().Context_SelectSerialUnitsHost->isVisible());
    // Enter on the selected node: at the text's left edge plus 10.
    shown = nullptr;
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(shown, Tree().PopupMenu_TreeView);
    const QRect meterText = view->visualRect(Tree().TreeModel()->IndexOf(meter));
    // The keyboard has no click position, so the place is worked out from the node's rectangle: 10
    // pixels in from the left and halfway down. With a left edge of 40, a top of 100 and a bottom
    // of 119, that is the viewport point (50, 109), given in global coordinates.
    EXPECT_EQ(at,
              view->viewport()->mapToGlobal(QPoint(meterText.left() + 10, (meterText.top() + meterText.bottom()) / 2)));
    shown = nullptr;
    QTest::keyClick(view, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(shown, nullptr);
}

TEST_F(TreePages, ShowAllUnitsExpandsTheUnitsWithSerialUnits)
{
    QTreeView* view = Tree().TreeView();
    // Starting from a fully collapsed tree makes the menu command the only reason for a node to be
    // expanded afterwards.
    view->collapseAll();
    const auto expanded = [&](const QString& path) {
        return view->isExpanded(Tree().TreeModel()->IndexOf(NodeAt(path)));
    };
    Window->Menu_ShowAllUnits->trigger();
    EXPECT_TRUE(expanded(QString()));
    EXPECT_TRUE(expanded(QStringLiteral("Units")));
    EXPECT_TRUE(expanded(QStringLiteral("Units/Well Pump")));
    EXPECT_TRUE(expanded(QStringLiteral("Units/Well Pump/Serial Units")));
    // Pump House has child nodes, its settings, but no serial units among them. Having children is
    // therefore not enough for the command to expand a unit.
    EXPECT_FALSE(expanded(QStringLiteral("Units/Pump House")));
}

TEST_F(TreePages, RebuildingTheSelectedUnitNodeKeepsItsPlaceInTheSortedTree)
{
    ASSERT_TRUE(Click(NodeAt(QStringLiteral("Units/Pump House/Mappings"))));
    // The selection must be the unit's own node. With a setting node below it selected the call
    // throws and does not climb to the unit, so callers have to select the unit first.
    EXPECT_THROW(Tree().RebuildSelectedUnitNode(), EUnitException);
    ASSERT_TRUE(Click(NodeAt(QStringLiteral("Units/Pump House"))));
    TTreeNode* units = NodeAt(QStringLiteral("Units"));
    const auto names = [units] {
        QStringList texts;
        for (int i = 0; i < units->GetCount(); ++i)
            texts.append(units->GetChild(i)->GetText());
        return texts;
    };
    const QStringList before = names();
    const int children = Tree().Selected()->GetCount();
    Tree().RebuildSelectedUnitNode();
    EXPECT_EQ(names(), before);
    // The rebuild may replace the node, so it is looked up by its path again and an earlier
    // pointer is not reused. The selection has to follow to the node now in the tree, with as many
    // children as before.
    TTreeNode* rebuilt = NodeAt(QStringLiteral("Units/Pump House"));
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(Tree().Selected(), rebuilt);
    EXPECT_EQ(rebuilt->GetCount(), children);
    EXPECT_EQ(units->GetCount(), 4);
}

TEST_F(TreePages, LeavingAConfigurationImagePageWritesTheImageOnce)
{
    // The gateway gets a Modbus master image.
    TTreeNode* roomNode = NodeAt(QStringLiteral("Units/Control Room"));
    TUnit* room = UnitOfNode(roomNode);
    ASSERT_NE(TMaps240c::Of(room), nullptr);
    TMaps240c::Of(room)->ChangeGatewayConfig(ptModbusMaster);
    // Changing the gateway's configuration creates the image but the tree is brought up to date
    // separately; the search below looks for the image among the tree's nodes and so needs this
    // step first.
    ASSERT_TRUE(Tree().RebuildUnitChildNodes(room));
    TTreeNode* imageNode = nullptr;
    // Nodes are recognised by the type of their data. A node without data gives a null cast and is
    // passed over. There is no early exit, so with several gateway images the last one would be
    // used.
    for (TTreeNode* node : Tree().TreeModel()->AllNodes())
        if (dynamic_cast<TGatewayConfig*>(node->GetUserConfig()))
            imageNode = node;
    ASSERT_NE(imageNode, nullptr);
    EXPECT_EQ(imageNode->GetParent(), roomNode);
    EXPECT_EQ(Tree().NodeKind(imageNode), 20);
    TUserConfig* image = imageNode->GetUserConfig();
    // A copy of the name, because the file is read once more after the project has closed, when
    // the image and its node are no longer to be used.
    const QString file = image->GetFileName();
    const auto bytes = [&file] { return ReadFileBytes(file); };

    ASSERT_TRUE(Click(imageNode));
    auto* page = qobject_cast<TConfigImagePage*>(Pages().CurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), QStringLiteral("TabSheet_UserConfig"));
    EXPECT_EQ(page->CurrentImage(), image);
    EXPECT_EQ(page->ListModel(), image->GetListView());
    EXPECT_EQ(page->AddSerialMapping_BitBtn->text(), QStringLiteral("New Serial Mapping"));
    EXPECT_FALSE(Pages().PageApplied);
    // A changed poll delay goes into the image when the page is left.
    const int delay = page->Controls().Serial.Number;
    page->Controls().Serial.Number = delay + 25;
    // Read after the control was changed but before the page is left. A difference from the later
    // bytes can then only come from leaving the page, not from setting the number.
    const QByteArray before = bytes();
    Project()->SetBackedUp(true);
    ASSERT_TRUE(Click(roomNode));
    EXPECT_TRUE(Pages().PageApplied);
    const QByteArray written = bytes();
    EXPECT_NE(written, before);
    // The typed delay arrives in header word 4 unchanged: a control moved from 100 to 125 gives
    // 125 there. The backup mark is cleared by the same write, since the backup no longer matches
    // the project.
    EXPECT_EQ(image->HeaderWord(4), delay + 25);
    EXPECT_FALSE(Project()->GetBackedUp());
    // Shown again and left unchanged: nothing is written.
    ASSERT_TRUE(Click(imageNode));
    EXPECT_EQ(page->Controls().Serial.Number, delay + 25);
    EXPECT_FALSE(Pages().PageApplied);
    const QByteArray shown = bytes();
    ASSERT_TRUE(Click(roomNode));
    EXPECT_EQ(bytes(), shown);
    // Closing the project with the page shown and changed writes it too.
    ASSERT_TRUE(Click(imageNode));
    page->Controls().Serial.Number = delay + 50;
    // No node is clicked before closing, so the page is never left in the usual way. The close
    // itself has to write the changed page while the image still exists.
    Window->Projects->CloseProject();
    EXPECT_EQ(Project(), nullptr);
    EXPECT_NE(bytes(), shown);
}

TEST_F(TreePages, CloseProjectFromTheTreeWritesAChangedImagePageAndOffersTheBackup)
{
    TTreeNode* roomNode = NodeAt(QStringLiteral("Units/Control Room"));
    TUnit* room = UnitOfNode(roomNode);
    ASSERT_NE(TMaps240c::Of(room), nullptr);
    TMaps240c::Of(room)->ChangeGatewayConfig(ptModbusMaster);
    ASSERT_TRUE(Tree().RebuildUnitChildNodes(room));
    TTreeNode* imageNode = nullptr;
    for (TTreeNode* node : Tree().TreeModel()->AllNodes())
        if (dynamic_cast<TGatewayConfig*>(node->GetUserConfig()))
            imageNode = node;
    ASSERT_NE(imageNode, nullptr);
    const QString file = imageNode->GetUserConfig()->GetFileName();
    ASSERT_TRUE(Click(imageNode));
    auto* page = qobject_cast<TConfigImagePage*>(Pages().CurrentPage());
    ASSERT_NE(page, nullptr);
    const int delay = page->Controls().Serial.Number;
    page->Controls().Serial.Number = delay + 30;
    const QByteArray before = ReadFileBytes(file);
    // With this mark set and nothing changed, closing asks no question. The question expected
    // below therefore appears only if the page writes its image first and so clears the mark;
    // asking before writing would miss the change.
    Project()->SetBackedUp(true);

    // "Close Project" as the navigator's menu gives it, on the project node:
    // the page writes its image first; Cancel to the backup keeps the
    // project open with its tree.
    const QString question = QStringLiteral("Would like to save a backup copy of the current project 'Waterworks'?");
    TestPrompt().Clear();
    TestPrompt().Answer(mrCancel);
    Tree().Navigator()->CloseProjectAt(Tree().ProjectNode());
    EXPECT_EQ(TestPrompt().Texts(), QStringList{question});
    ASSERT_NE(Project(), nullptr);
    // The node is compared by address: after Cancel the tree is the same one, not one built again.
    // The image has nevertheless been written, because the page is saved before the question and
    // Cancel does not undo that.
    EXPECT_EQ(NodeAt(QStringLiteral("Units/Control Room")), roomNode);
    EXPECT_NE(ReadFileBytes(file), before);

    // No: closed; the image holds the typed delay when the project is open
    // again.
    TestPrompt().Clear();
    TestPrompt().Answer(mrNo);
    Tree().Navigator()->CloseProjectAt(Tree().ProjectNode());
    EXPECT_EQ(TestPrompt().Texts(), QStringList{question});
    EXPECT_EQ(Project(), nullptr);
    OpenProjectThroughWindow(*Window, Folder);
    ASSERT_NE(Project(), nullptr);
    // The page and node pointers from before the close must not be used here. The image is found
    // again in the newly built tree, so its header word comes from the file: a delay of 100 has to
    // read 130.
    TGatewayConfig* image = nullptr;
    for (TTreeNode* node : Tree().TreeModel()->AllNodes())
        if (auto* config = dynamic_cast<TGatewayConfig*>(node->GetUserConfig()))
            image = config;
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->HeaderWord(4), delay + 30);
}

TEST_F(TreePages, The240cMappingListReachesTheTreeThroughItsHost)
{
    const T240cHost& host = T240cHostSeam().Get();
    // The host is a set of replaceable calls, and the checks below go through them instead of the
    // tree controller. These three are tested for being set before they are used.
    ASSERT_TRUE(host.SelectedNode && host.AddChildNode && host.ReloadMappings);
    TTreeNode* roomNode = NodeAt(QStringLiteral("Units/Control Room"));
    TUnit* room = UnitOfNode(roomNode);
    TMaps240c* maps = TMaps240c::Of(room);
    ASSERT_NE(maps, nullptr);
    EXPECT_EQ(host.UnitNode(room), roomNode);
    host.SelectNode(roomNode);
    EXPECT_EQ(host.SelectedNode(), roomNode);
    // A link-mapping node under the unit, standing for the list.
    TTreeNode* link = host.AddChildNode(roomNode, QStringLiteral("Link Mappings"), 14, 10, maps);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetParent(), roomNode);
    // Both nodes belong to the same unit, but only the link node was given the list as its data.
    // The unit's own node must not count as showing it, or an update of the list would be taken as
    // one of the wrong node.
    EXPECT_TRUE(host.NodeShowsList(link, maps));
    EXPECT_FALSE(host.NodeShowsList(roomNode, maps));
    EXPECT_EQ(Tree().NodeKind(link), NodeKinds::LinkMappings);
    // The pointer is not usable after this call, so the removal is checked by looking up the path.
    host.DeleteNode(link);
    EXPECT_EQ(NodeAt(QStringLiteral("Units/Control Room/Link Mappings")), nullptr);
    // The reload gives every unit its setting-group nodes again and shows
    // the selection's page again.
    const int children = roomNode->GetCount();
    ASSERT_TRUE(Click(NodeAt(QStringLiteral("Units/Pump House/Mappings"))));
    // The count was taken after the link node had been deleted, so it covers the unit's regular
    // children only. The nodes are looked up by path afterwards because the reload makes setting
    // nodes anew. The window must be enabled when the call returns, or the program would accept no
    // further input.
    host.ReloadMappings();
    EXPECT_EQ(NodeAt(QStringLiteral("Units/Control Room"))->GetCount(), children);
    EXPECT_NE(NodeAt(QStringLiteral("Units/Control Room/Fieldbus Config")), nullptr);
    EXPECT_TRUE(Window->isEnabled());
}

} // namespace
} // namespace tarvix::test
