// The project commands through the running main window: a project created,
// closed from the navigator, opened again from the recent list and from the
// File menu, with the tree the window builds for it; the failures and
// cancels that leave no project behind.
#include "FixtureProjects.h"
#include "ProgramTestSupport.h"

#include "app/AppServices.h"
#include "app/dialogs/NewProjectForm.h"
#include "app/dialogs/PasswordForm.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/pages/PageHost.h"
#include "app/pages/ProjectPage.h"
#include "common/CancellingProgress.h"
#include "common/ScriptedModal.h"
#include "common/ScriptedPrompt.h"
#include "foundation/core/FileReplace.h"
#include "foundation/settings/IniFile.h"
#include "foundation/settings/TarvixRegistry.h"
#include "n8model/N8UnitTestSupport.h"
#include "n8model/mappings/Mappings2.h"
#include "n8model/mappings/V1Mappings.h"
#include "n8model/units/UnitsN8.h"
#include "project/UnitListTestSupport.h"
#include "project/folder/ProjectObject.h"
#include "project/images/UserConfigEncrypt.h"
#include "project/unitlist/UnitsObject.h"
#include "views/tree/FrameViewConfigNavigator.h"
#include "views/tree/ProjectTreeModel.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace tarvix::test {
namespace {

// Runs the project commands through a real main window and checks the session, the tree, the
// recent list and the recorded prompts after each. SetUp puts settings, services and unit classes
// in place before it creates the window; TearDown takes them away with the window first. The
// helpers queue prompt answers and a dialog script before they trigger a menu action, because the
// dialog runs inside the trigger. A test that reads the prompt texts clears the earlier ones
// first, so that only those of its own command count.
class MainWindowProject : public TProgramTest
{
protected:
    void SetUp() override
    {
        TProgramTest::SetUp();
        // Lowers the cost of password hashing for the whole process, not for one project; that is
        // why TearDown has to put the default back for the tests that follow.
        TPasswordConfig::SetHashIterations(1000);
        // The program's settings with the unit types of the project tests.
        WriteFile(QStringLiteral("Tarvix.cpf"),
                  FixtureSettings() + u'\n' + QString::fromLatin1(ReadFileBytes(UnitTypesSettingsPath())));
        // Held in an optional so that the scope begins after the base SetUp and ends in TearDown
        // before the base TearDown, not with the fixture object.
        Services.emplace();
        RegisterAppServices(*Services);
        // The seam gets the address of the fixture's own Dialogs, so AddUnit can set the pick
        // there at any later moment and the program sees it. Dialogs must outlive the services.
        Services->Install(UnitDialogsSeam(), &Dialogs);
        TTestUnitParts parts;
        // The factory ignores its unit and builds a new fake list at each call, so units do not
        // share one.
        parts.Maps = [](TUnit&) { return std::make_unique<TFakeMapList>(); };
        Services->Install(TestUnitParts(), parts);
        Classes.emplace();
        TestPrompt().SetLenient(true);
        Window = &CreateForm();
        Window->show();
        // A fatal failure in SetUp keeps the test body from running, so no test works with paths
        // from a scratch folder that could not be made.
        ASSERT_TRUE(Projects.isValid());
    }
    // Takes things down in the reverse order of SetUp: the window goes while the services and unit
    // classes it was built on still exist. Window dangles from the first line on.
    void TearDown() override
    {
        Form.reset();
        Classes.reset();
        Services.reset();
        TPasswordConfig::SetHashIterations(TPasswordConfig::DefaultHashIterations);
        TProgramTest::TearDown();
    }

    // Builds the path only; nothing need exist there. The name may hold further levels, as
    // "plain/North" does in the test of the folders that cannot be made.
    QString ProjectFolder(const QString& name) const { return Projects.filePath(name); }
    QString ProjectIni(const QString& name) const { return ProjectFolder(name) + QStringLiteral("/Project.ini"); }

    // "&New Project" with the name, in the scratch folder.
    void NewProject(const QString& name)
    {
        TScriptedModal modal;
        // The script has to be in place before the trigger below, since the trigger does not
        // return until the dialog has closed.
        modal.Expect<TNewProject_Form>([this, name](TNewProject_Form& form) {
            // One form serves both the create and the open command, and the title tells which one
            // it is in. Tests check that it is back at "Select Project" once a creation is over or
            // declined.
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Create New Project"));
            // Each answer is queued just before the click that asks for it: the folder for the
            // location button here, and below mrOk for the question whether to create the new
            // directory.
            TestPrompt().AnswerText(Projects.path());
            form.Location_BitBtn->click();
            QTest::keyClicks(form.ProjectName_Edit, name);
            TestPrompt().Answer(mrOk);
            form.OK_BitBtn->click();
        });
        Window->NewProject_Menu->trigger();
    }
    // "&Open Project" on the folder.
    void OpenProject(const QString& folder)
    {
        TScriptedModal modal;
        // No name is typed and no answer is queued: the folder exists already, so there is no
        // directory to agree to.
        modal.Expect<TNewProject_Form>([folder](TNewProject_Form& form) {
            TestPrompt().AnswerText(folder);
            form.Location_BitBtn->click();
            form.OK_BitBtn->click();
        });
        Window->OpenProject_Menu->trigger();
    }
    // A unit added to the open project at the address (under the host).
    TUnit* AddUnit(const QString& name, int address, TUnit* host = nullptr)
    {
        TUnits* units = Window->Session->Units();
        // The address comes from the faked dialog, not from a form: the pick is accepted and gives
        // the address the caller asked for. It must be set before the add call, which asks for it.
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        TestPrompt().Answer(mrYes);
        // The current count is passed as the index, so the new unit goes after the last one. With
        // a host the unit is added as a serial unit under it, without one as a unit of its own.
        TUnit* unit = host ? units->AddUnitUnder(units->GetCount(), QStringLiteral("RADIO"), host, 0xFFFF)
                           : units->AddUnit(units->GetCount(), QStringLiteral("RADIO"), 0xFFFF);
        // A refused add gives null, which is passed on; callers assert on the result before they
        // use it.
        if (unit) {
            unit->SetUnitName(name);
            // Writes the name into the unit's stored row. Tests close the project and open it
            // again, and a name set only in memory would be gone by then.
            unit->SaveUnitRow();
        }
        return unit;
    }
    TProjectTreeModel& Tree() const { return *Window->Tree->TreeModel(); }
    // The captions of the node's children.
    QStringList Children(const TTreeNode* node) const
    {
        QStringList captions;
        // The null check sits in the loop condition, so a node that was not found gives an empty
        // list and the caller's comparison fails without a crash. Only direct children are listed.
        for (int index = 0; node && index < node->GetCount(); ++index)
            captions.append(node->GetChild(index)->GetText());
        return captions;
    }
    // Finds the first direct child of the project node with this caption. The result is null both
    // when no project is open and when no caption matches, and Children accepts that null.
    TTreeNode* TopChild(const QString& caption) const
    {
        TTreeNode* project = Window->Tree->ProjectNode();
        for (int index = 0; project && index < project->GetCount(); ++index)
            if (project->GetChild(index)->GetText() == caption)
                return project->GetChild(index);
        return nullptr;
    }
    // Having no project shows in four places that are set separately: the session, the
    // program-wide flag, the tree and the page in front. EXPECT is used throughout, so one run
    // reports each place that disagrees.
    void ExpectNoProject() const
    {
        EXPECT_EQ(Window->Session->Project(), nullptr);
        EXPECT_FALSE(ProgramValues().ProjectOpen);
        EXPECT_EQ(Tree().GetTopCount(), 0);
        EXPECT_EQ(Window->PageControl_Panels->currentWidget(), Window->TabSheet_Main);
    }

    // Holds the projects apart from the settings file, and is deleted with the fixture object,
    // after TearDown has closed the window.
    QTemporaryDir Projects;
    // Not owned here: the window is destroyed by the Form.reset() of TearDown.
    TTheMainForm* Window = nullptr;
    TFakeUnitDialogs Dialogs;
    std::optional<TServiceScope> Services;
    std::optional<TTestUnitClasses> Classes;
};

TEST_F(MainWindowProject, CreatedClosedFromTheNavigatorAndReopenedFromTheRecentList)
{
    NewProject(QStringLiteral("North"));
    // The trailing slash of "North/" stays in the path, so a file name can be appended directly,
    // giving for example ".../North/Project.ini".
    for (const char* file : {"Project.ini", "Units.DBF", "Config.Dat"})
        EXPECT_TRUE(QFileInfo::exists(ProjectFolder(QStringLiteral("North/")) + QLatin1String(file))) << file;
    ASSERT_NE(Window->Session->Project(), nullptr);
    EXPECT_TRUE(ProgramValues().ProjectOpen);
    // Index 0 is the latest project. The list keeps the path of Project.ini, not of the folder.
    EXPECT_EQ(Window->RegEntries->RecentProjectLocation(0), ProjectIni(QStringLiteral("North")));
    TTreeNode* project = Window->Tree->ProjectNode();
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(project->IsProjectNode());
    EXPECT_EQ(project->GetText(), QStringLiteral("North"));
    // A project without units still has its "Units" node, but no node for unassociated serial
    // units.
    EXPECT_EQ(Children(project), QStringList{QStringLiteral("Units")});
    EXPECT_EQ(Window->PageControl_Panels->currentWidget(), Window->TabSheet_Project);
    EXPECT_EQ(TheNewProject_Form()->windowTitle(), QStringLiteral("Select Project"));
    // The folder chosen as the location becomes the working folder, kept with a slash at its end.
    EXPECT_EQ(ProgramValues().WorkingFolder, Projects.path() + u'/');

    // A second project, so that North is no longer the latest.
    NewProject(QStringLiteral("South"));
    EXPECT_EQ(Window->RegEntries->RecentProjectName(0), QStringLiteral("South"));

    // "Close Project" of the navigator's pop-up menu on the project node:
    // the backup is offered first, as when the window closes.
    TestPrompt().Clear();
    // No declines only the backup; the project still closes. Cancel would stop the close, as the
    // N8 menu test below shows.
    TestPrompt().Answer(mrNo);
    Window->Tree->Navigator()->CloseProjectAt(Window->Tree->ProjectNode());
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{QStringLiteral("Would like to save a backup copy of the current project 'South'?")});
    ExpectNoProject();

    // Each recent item is a submenu whose first action opens the project. South was made last and
    // holds item 0, so item 1 is North; opening it swaps the two, as the names at 0 and 1 show
    // below.
    Window->RecentProjectMenuItems.Items[1]->actions()[0]->trigger();
    ASSERT_NE(Window->Session->Project(), nullptr);
    EXPECT_EQ(Window->Tree->ProjectNode()->GetText(), QStringLiteral("North"));
    EXPECT_EQ(Window->RegEntries->RecentProjectName(0), QStringLiteral("North"));
    EXPECT_EQ(Window->RegEntries->RecentProjectName(1), QStringLiteral("South"));
    EXPECT_EQ(Window->PreviousProject_Label->text(), QStringLiteral("North"));
}

TEST_F(MainWindowProject, UnitsShowUnderUnitsAndSerialUnitsUnderTheirHostOrUnassociated)
{
    NewProject(QStringLiteral("Pumps"));
    // Names and addresses run opposite ways: Pump B has 10 and Pump C has 9. By name the order is
    // B, C and by address C, B. Addresses compared as text would put "10" before "9" and give B, C
    // again, so the check below would catch that.
    TUnit* ten = AddUnit(QStringLiteral("Pump B"), 10);
    TUnit* nine = AddUnit(QStringLiteral("Pump C"), 9);
    // Both must exist before the serial units are added, since ten is handed over as their host.
    ASSERT_TRUE(ten && nine);
    TUnit* serial = AddUnit(QStringLiteral("Serial A"), 100, ten);
    TUnit* lost = AddUnit(QStringLiteral("Serial Z"), 101, ten);
    ASSERT_TRUE(serial && lost);
    // Both serial units start under Pump B. This one is then given a parent ID that none of the
    // units has, so on the next load no host is found for it.
    lost->SetParentUnitID(QStringLiteral("99GONE"));
    lost->SaveUnitRow();
    // Closing and opening again makes the window build its tree from the stored rows, so the check
    // covers what was saved and not only what was in memory.
    Window->Projects->CloseProject();

    OpenProject(ProjectFolder(QStringLiteral("Pumps")));
    ASSERT_NE(Window->Session->Project(), nullptr);
    EXPECT_EQ(Children(Window->Tree->ProjectNode()),
              (QStringList{QStringLiteral("Units"), QStringLiteral("Unassociated Serial Units")}));
    TTreeNode* units = TopChild(QStringLiteral("Units"));
    EXPECT_EQ(Children(units), (QStringList{QStringLiteral("Pump B"), QStringLiteral("Pump C")}));
    EXPECT_EQ(Window->Tree->NodeKind(units), TTreeController::UnitsKind);
    EXPECT_EQ(Children(TopChild(QStringLiteral("Unassociated Serial Units"))), QStringList{QStringLiteral("Serial Z")});
    EXPECT_EQ(Window->Tree->NodeKind(TopChild(QStringLiteral("Unassociated Serial Units"))),
              TTreeController::UnassociatedSerialUnitsKind);
    // The hosted serial unit is somewhere below its host's node.
    TTreeNode* host = units->GetChild(0);
    bool below = false;
    // The depth below the host is left open: the whole tree is walked and a match counts at any
    // level under the host. The host is the first unit node, Pump B, because the order at this
    // point is by name.
    for (TTreeNode* node : Tree().AllNodes())
        below = below || (node->GetText() == QStringLiteral("Serial A") && node->IsDescendantOf(host));
    EXPECT_TRUE(below);
    EXPECT_TRUE(Window->SortbyName_Menu->isChecked());

    // By address 9 comes before 10 (a numeric compare), and back by name.
    Window->SortbyAddress_Menu->trigger();
    EXPECT_TRUE(Window->SortbyAddress_Menu->isChecked());
    EXPECT_FALSE(Window->SortbyName_Menu->isChecked());
    // The "Units" node is looked up anew after the sort, so the check does not depend on whether
    // sorting keeps the old node objects.
    EXPECT_EQ(Children(TopChild(QStringLiteral("Units"))),
              (QStringList{QStringLiteral("Pump C"), QStringLiteral("Pump B")}));
    Window->SortbyName_Menu->trigger();
    EXPECT_EQ(Children(TopChild(QStringLiteral("Units"))),
              (QStringList{QStringLiteral("Pump B"), QStringLiteral("Pump C")}));

    Window->ExpandAll1->trigger();
    for (TTreeNode* node : Tree().AllNodes()) {
        // Leaf nodes have nothing to expand, so only nodes with children are asked.
        if (node->GetCount() > 0) {
            EXPECT_TRUE(Window->Tree->TreeView()->isExpanded(Tree().IndexOf(node))) << node->GetText().toStdString();
        }
    }
}

TEST_F(MainWindowProject, NewProjectAnsweredNoLeavesEverythingAsItWas)
{
    NewProject(QStringLiteral("North"));
    // The pointer is kept to be compared after the command: the same object still in the session
    // means the project was left open, not closed and loaded again.
    TProject* project = Window->Session->Project();
    ASSERT_NE(project, nullptr);
    TestPrompt().Clear();
    TestPrompt().Answer(mrNo);
    // No form is expected here: the answer No has to end the command before the dialog opens.
    TScriptedModal modal;
    Window->NewProject_Menu->trigger();
    EXPECT_EQ(
        TestPrompt().Texts(),
        QStringList{QStringLiteral("Creating a new project will close any open projects.  Do you wish to continue?")});
    EXPECT_EQ(Window->Session->Project(), project);
    EXPECT_TRUE(ProgramValues().ProjectOpen);
    EXPECT_EQ(Window->Tree->ProjectNode()->GetText(), QStringLiteral("North"));
    EXPECT_EQ(TheNewProject_Form()->windowTitle(), QStringLiteral("Select Project"));
}

// "&New Project" whose folder cannot be made says why, keeps the dialog open
// and makes nothing: a location under a file, a folder that takes no new
// entries (not for root, who writes into it all the same), a name another
// folder or file has; "already exists" is said only of a project.
TEST_F(MainWindowProject, ANewProjectsFolderThatCannotBeMadeIsReportedAsItFailed)
{
    // Takes the system's own text for the error code, so the expected messages match whatever
    // language the system reports errors in.
    const auto reason = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
    // The three messages about a name already taken end with this advice. The messages with a
    // system error end after the reason, since another name would not help there.
    const QString tryAgain = QStringLiteral("\r\n\r\nPlease try again using a different name");
    // This file serves two cases: as a location, where a folder under a file fails with ENOTDIR,
    // and as a name that is already taken by a file.
    WriteFileBytes(ProjectFolder(QStringLiteral("plain")), "a file");
    ASSERT_TRUE(QDir().mkpath(ProjectFolder(QStringLiteral("locked"))));
    ASSERT_TRUE(QDir().mkpath(ProjectFolder(QStringLiteral("Old"))));
    // The Project.ini is what makes "Old" a project. "Empty" below has none, so the same clash of
    // names must be reported as a folder that exists.
    WriteFileBytes(ProjectIni(QStringLiteral("Old")), "[PROJECT_DETAILS]\nNAME=Old\n");
    ASSERT_TRUE(QDir().mkpath(ProjectFolder(QStringLiteral("Empty"))));
    struct TCase
    {
        // The three fields are the location given to the folder prompt, the name typed into the
        // dialog, and the full text of the error that must follow.
        QString Base;
        QString Name;
        QString Message;
    };
    std::vector<TCase> cases = {
        {ProjectFolder(QStringLiteral("plain")), QStringLiteral("North"),
         QStringLiteral("The folder \"") + ProjectFolder(QStringLiteral("plain/North")) +
             QStringLiteral("\" could not be created: ") + reason(ENOTDIR) + u'.'},
        {ProjectFolder(QStringLiteral("plain/deeper")), QStringLiteral("North"),
         QStringLiteral("The folder \"") + ProjectFolder(QStringLiteral("plain/deeper/North")) +
             QStringLiteral("\" could not be created: ") + reason(ENOTDIR) + u'.'},
        {Projects.path(), QStringLiteral("Old"), QStringLiteral("A project with that name already exists!") + tryAgain},
        {Projects.path(), QStringLiteral("Empty"),
         QStringLiteral("The folder \"") + ProjectFolder(QStringLiteral("Empty")) +
             QStringLiteral("\" already exists.") + tryAgain},
        {Projects.path(), QStringLiteral("plain"),
         QStringLiteral("The file \"") + ProjectFolder(QStringLiteral("plain")) + QStringLiteral("\" already exists.") +
             tryAgain},
    };
    // The mode stops everyone but root.
    ASSERT_TRUE(
        QFile::setPermissions(ProjectFolder(QStringLiteral("locked")), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Gives the write permission back however the test is left, an early return from an ASSERT
    // included, and so before the scratch folder is removed.
    const auto unlock = qScopeGuard([this] {
        QFile::setPermissions(ProjectFolder(QStringLiteral("locked")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    if (::geteuid() != 0)
        cases.push_back({ProjectFolder(QStringLiteral("locked")), QStringLiteral("North"),
                         QStringLiteral("The folder \"") + ProjectFolder(QStringLiteral("locked/North")) +
                             QStringLiteral("\" could not be created: ") + reason(EACCES) + u'.'});
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Message.toStdString());
        // Taken anew for each case, so anything a case leaves behind is charged to that case.
        const QStringList before = QDir(Projects.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        TestPrompt().Clear();
        TScriptedModal modal;
        // The case is captured by reference, which holds because the dialog opens and closes
        // within this pass of the loop.
        modal.Expect<TNewProject_Form>([&c](TNewProject_Form& form) {
            TestPrompt().AnswerText(c.Base);
            form.Location_BitBtn->click();
            QTest::keyClicks(form.ProjectName_Edit, c.Name);
            TestPrompt().Answer(mrOk);
            form.OK_BitBtn->click();
            EXPECT_TRUE(form.isVisible()) << "the dialog stays open";
            // The failed OK leaves the dialog open, so the script has to close it; otherwise the
            // trigger below would not return.
            form.Cancel_BitBtn->click();
        });
        Window->NewProject_Menu->trigger();
        // The checks inside the script count only if the dialog was really shown; a script left
        // over would mean they never ran.
        EXPECT_TRUE(modal.ScriptUsedUp());
        std::vector<TPromptRecord> messages;
        // The records hold the folder prompt too. Only messages are kept, which must be two: the
        // question about the new directory, then the error.
        for (const TPromptRecord& record : TestPrompt().Records())
            if (record.Kind == TPromptRecord::Message)
                messages.push_back(record);
        ASSERT_EQ(messages.size(), 2u) << TestPrompt().Texts().join(u'\n').toStdString();
        EXPECT_TRUE(messages[0].Text.startsWith(QStringLiteral("Do you wish to create the new directory")));
        EXPECT_EQ(messages[1].Text, c.Message) << messages[1].Text.toStdString();
        EXPECT_EQ(messages[1].Type, TMsgDlgType::mtError);
        ExpectNoProject();
        EXPECT_EQ(QDir(Projects.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        // The listing above covers only the top level, so a folder made inside "locked" would not
        // show in it and is looked for separately.
        EXPECT_TRUE(QDir(ProjectFolder(QStringLiteral("locked"))).isEmpty());
    }
}

TEST_F(MainWindowProject, ADeletedProjectFolderIsReportedAndLeavesTheRecentList)
{
    NewProject(QStringLiteral("Gone"));
    Window->Projects->CloseProject();
    // Removed behind the program's back, after the close, so the recent list still names a project
    // whose files are gone.
    ASSERT_TRUE(QDir(ProjectFolder(QStringLiteral("Gone"))).removeRecursively());
    TestPrompt().Clear();
    Window->RecentProjectMenuItems.Items[0]->actions()[0]->trigger();
    ASSERT_EQ(TestPrompt().Texts().size(), 1);
    EXPECT_TRUE(TestPrompt().Texts()[0].contains(QStringLiteral("File does not exist")))
        << TestPrompt().Texts()[0].toStdString();
    // A project that cannot be found is dropped from the list, unlike one whose load was cancelled
    // or whose password was wrong; those stay.
    EXPECT_EQ(Window->RegEntries->RecentProjectCount(), 0);
    ExpectNoProject();
}

TEST_F(MainWindowProject, ACancelDuringTheLoadLeavesNoProjectAndNoMessage)
{
    NewProject(QStringLiteral("North"));
    Window->Projects->CloseProject();
    TestPrompt().Clear();
    TCancellingProgress progress;
    // Cancels at the first time the load asks whether to go on.
    progress.CancelAtCheck = 1;
    // The result is true although no project is open afterwards: a cancel is not reported as a
    // failure, so no message follows and the recent entry stays.
    EXPECT_TRUE(Window->Projects->OpenProjectFolder(ProjectIni(QStringLiteral("North")), {}));
    // Shows that the load did ask the progress object, which is not passed in the call; without
    // this the test could not tell a cancel from some other silent end.
    EXPECT_GE(progress.Checks, 1);
    EXPECT_TRUE(TestPrompt().Records().empty());
    ExpectNoProject();
    EXPECT_EQ(Window->RegEntries->RecentProjectCount(), 1);
}

TEST_F(MainWindowProject, ConfigDatLockNoLeavesConfigDatClosed)
{
    const struct
    {
        const char* Name;
        // No value stands for the key being absent from the settings. The file is then held open
        // just as with YES, so of the three cases only NO turns it off.
        std::optional<QString> Value;
        bool Held;
    } cases[] = {
        {"NO", QStringLiteral("NO"), false}, {"absent", std::nullopt, true}, {"YES", QStringLiteral("YES"), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(QStringLiteral("Tarvix.cpf"),
                  ChangeSettings(FixtureSettings(),
                                 {{QStringLiteral("APPLICATION"), QStringLiteral("ConfigDATLock"), c.Value}}) +
                      u'\n' + QString::fromLatin1(ReadFileBytes(UnitTypesSettingsPath())));
        // The window already exists when the file is rewritten, so the new setting is brought in
        // by these two calls, before the project that is to follow it is made.
        FreeConfigDB();
        Window->ReloadApplicationSettings();
        // Each case makes a project under its own name, since the name of an existing project
        // would be refused.
        NewProject(QString::fromLatin1(c.Name));
        ASSERT_NE(Window->Session->Project(), nullptr);
        EXPECT_EQ(Window->Session->Project()->GetKeepFileOpen(), c.Held);
    }
}

TEST_F(MainWindowProject, APasswordOpensTheProjectOnlyWhenItMatches)
{
    NewProject(QStringLiteral("Locked"));
    // Set while the project is open and then closed, so the next opening is the first to ask for
    // the password.
    Window->Session->Project()->GetPasswordConfig()->SetValue(QStringLiteral("Secret"));
    Window->Projects->CloseProject();
    TestPrompt().Clear();
    {
        TScriptedModal modal;
        modal.Expect<TPasswordForm>([](TPasswordForm& form) {
            // Differs from the stored password only in the case of its first letter, so the
            // comparison must be case-sensitive to refuse it.
            QTest::keyClicks(form.SecurityConfirm_MaskEdit, QStringLiteral("secret"));
            form.OK_BitBtn->click();
        });
        Window->RecentProjectMenuItems.Items[0]->actions()[0]->trigger();
    }
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Incorrect Password. Unable to open Project.")});
    ExpectNoProject();
    // Declined, not failed: the project stays in the recent list.
    EXPECT_EQ(Window->RegEntries->RecentProjectCount(), 1);
    {
        // Each attempt has its own script in its own block, so the first one is gone before the
        // second opening starts.
        TScriptedModal modal;
        modal.Expect<TPasswordForm>([](TPasswordForm& form) {
            QTest::keyClicks(form.SecurityConfirm_MaskEdit, QStringLiteral("Secret"));
            form.OK_BitBtn->click();
        });
        Window->RecentProjectMenuItems.Items[0]->actions()[0]->trigger();
    }
    EXPECT_NE(Window->Session->Project(), nullptr);
}

TEST_F(MainWindowProject, EscAndEnterInAPageEditStayThere)
{
    // The scroll box is its parent and deletes it with the window.
    auto* edit = new QLineEdit(Window->Project_ScrollBox);
    Window->ShowProjectPage();
    edit->setFocus();
    // The keys go to the edit first and Esc then to the window itself. Return and Enter are two
    // keys in Qt, the main one and the one on the keypad, so both are sent. None of them may close
    // the window.
    QTest::keyClick(edit, Qt::Key_Escape);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
    EXPECT_TRUE(Window->isVisible());
    QTest::keyClick(Window, Qt::Key_Escape);
    EXPECT_TRUE(Window->isVisible());
}

// The stored legacy project (FixtureProjects.h) opened through "&Open
// Project" of the program with its own unit classes and shipped settings.
class MainWindowStoredProject : public TProgramServicesTest
{
protected:
    static QStringList Children(const TTreeNode* node)
    {
        QStringList captions;
        for (int index = 0; node && index < node->GetCount(); ++index)
            captions.append(node->GetChild(index)->GetText());
        return captions;
    }
    // Looks among the direct children of any node, and takes null as well, so calls can be nested:
    // when one step of a path is missing, the whole path gives null.
    TTreeNode* Child(TTreeNode* node, const QString& caption) const
    {
        for (int index = 0; node && index < node->GetCount(); ++index)
            if (node->GetChild(index)->GetText() == caption)
                return node->GetChild(index);
        return nullptr;
    }
};

TEST_F(MainWindowStoredProject, TheLegacyProjectShowsItsUnitsAndTheSerialUnitUnderItsHost)
{
    const QString folder = Scratch.filePath(QStringLiteral("legacy"));
    // The test works on a copy, so whatever opening the project writes does not reach the stored
    // fixture.
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), folder));
    OpenProjectThroughWindow(*Window, folder);
    ASSERT_NE(Window->Session->Project(), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_TRUE(ProgramValues().ProjectOpen);
    EXPECT_EQ(Window->RegEntries->RecentProjectLocation(0), folder + QStringLiteral("/Project.ini"));
    EXPECT_EQ(Window->PageControl_Panels->currentWidget(), Window->TabSheet_Project);

    TTreeNode* project = Window->Tree->ProjectNode();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->GetText(), QStringLiteral("Waterworks"));
    // Every serial unit has its host: no "Unassociated Serial Units".
    EXPECT_EQ(Children(project), QStringList{QStringLiteral("Units")});
    TTreeNode* units = Child(project, QStringLiteral("Units"));
    EXPECT_EQ(Window->Tree->NodeKind(units), TTreeController::UnitsKind);
    // The radio units by name; the serial unit not among them.
    EXPECT_EQ(Children(units), (QStringList{QStringLiteral("Control Room"), QStringLiteral("Pump House"),
                                            QStringLiteral("Reservoir"), QStringLiteral("Well Pump")}));
    // Walks Units, Well Pump, Serial Units. A host keeps its serial units under a group node of
    // their own, not directly under itself.
    TTreeNode* serial = Child(Child(units, QStringLiteral("Well Pump")), QStringLiteral("Serial Units"));
    ASSERT_NE(serial, nullptr);
    EXPECT_EQ(Children(serial), QStringList{QStringLiteral("Flow Meter")});
    EXPECT_EQ(Window->Tree->NodeKind(serial), TTreeController::HostSerialUnitsKind);
}

// Two copies of one project in two folders: the File menu's recent items
// tell them apart by their folders, and each opens its own copy.
TEST_F(MainWindowStoredProject, RecentItemsOfProjectsOfOneNameShowTheirFolders)
{
    // Both copies have the same project name and the same last folder name, so only the longer
    // path can tell the two items apart.
    const QString first = Scratch.filePath(QStringLiteral("first/legacy"));
    const QString second = Scratch.filePath(QStringLiteral("second/legacy"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), first));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), second));
    OpenProjectThroughWindow(*Window, first);
    ASSERT_NE(Window->Session->Project(), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    OpenProjectThroughWindow(*Window, second);
    ASSERT_NE(Window->Session->Project(), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    // A reference to the window's own list, so the titles read after the reopening below are the
    // current ones without fetching the list again.
    const QList<QMenu*>& items = Window->RecentProjectMenuItems.Items;
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items[0]->title(), QStringLiteral("Waterworks (") + QDir::toNativeSeparators(second) + u')');
    EXPECT_EQ(items[1]->title(), QStringLiteral("Waterworks (") + QDir::toNativeSeparators(first) + u')');
    EXPECT_FALSE(items[2]->menuAction()->isVisible());
    // The older item opens the first copy and moves to the top.
    Window->Projects->CloseProject();
    items[1]->actions()[0]->trigger();
    ASSERT_NE(Window->Session->Project(), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    EXPECT_EQ(Window->RegEntries->RecentProjectLocation(0), first + QStringLiteral("/Project.ini"));
    EXPECT_EQ(items[0]->title(), QStringLiteral("Waterworks (") + QDir::toNativeSeparators(first) + u')');
    EXPECT_EQ(items[1]->title(), QStringLiteral("Waterworks (") + QDir::toNativeSeparators(second) + u')');
}

// A long folder keeps its start and its end in the caption; an ampersand of
// the name shows as itself.
TEST(RecentProjectCaption, ShortensLongFoldersAndKeepsAmpersands)
{
    // Qt takes a single ampersand in a menu text as the mark of a shortcut letter and shows a
    // doubled one as one, so "R&D" has to become "R&&D". The slash at the end of the folder is
    // dropped.
    EXPECT_EQ(RecentProjectCaption(QStringLiteral("R&D"), QStringLiteral("/work/rd/")),
              QStringLiteral("R&&D (/work/rd)"));
    const QString folder = QStringLiteral("/home/engineer/projects/2024/customers/north-region/pump-stations/Plant7/");
    const QString caption = RecentProjectCaption(QStringLiteral("Plant"), folder);
    // The folder has 72 characters without its last slash and may take at most 60. "Plant ()" adds
    // 8, so the limit is 68, where the full caption would have 80.
    EXPECT_LE(caption.size(), QStringLiteral("Plant ()").size() + 60) << caption.toStdString();
    EXPECT_TRUE(caption.startsWith(QStringLiteral("Plant (/home/engineer/"))) << caption.toStdString();
    EXPECT_TRUE(caption.endsWith(QStringLiteral("pump-stations/Plant7)"))) << caption.toStdString();
    // U+2026 is the ellipsis character, which marks where the middle was cut out.
    EXPECT_TRUE(caption.contains(QChar(0x2026))) << caption.toStdString();
}

TEST_F(MainWindowStoredProject, CloseProjectOfAnN8NodeOffersTheBackupAsTheWindowsCloseDoes)
{
    const QString folder = Scratch.filePath(QStringLiteral("n8"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("n8"), folder));
    OpenProjectThroughWindow(*Window, folder);
    ASSERT_NE(Window->Session->Project(), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    TFrame_ViewConfigNavigator& navigator = *Window->Tree->Navigator();
    TTreeNode* north =
        Child(Child(Window->Tree->ProjectNode(), QStringLiteral("Units")), QStringLiteral("North Field"));
    ASSERT_NE(north, nullptr);
    // Marks the project as not yet backed up, so that there is a backup to offer when it closes.
    Window->Session->Project()->SetBackedUp(false);

    // The right button on an N8 unit's node opens the navigator's menu.
    QTreeView* view = Window->Tree->TreeView();
    const QModelIndex index = Window->Tree->TreeModel()->IndexOf(north);
    // The node must be scrolled into view first: visualRect gives a place in the viewport, and the
    // click is sent to the viewport at that place.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, view->visualRect(index).center());
    EXPECT_TRUE(navigator.PopupMenu->isVisible());
    EXPECT_TRUE(navigator.pum_CloseProject->isVisible());
    EXPECT_TRUE(navigator.Pum_DeleteUnit->isVisible());
    // The tree has a menu of its own, which must not open along with the navigator's.
    EXPECT_FALSE(Window->Tree->PopupMenu_TreeView->isVisible());
    // The menu was opened only to check it; the command is run below by triggering its action
    // directly.
    navigator.PopupMenu->hide();

    // Cancel to the backup offer keeps the project and its tree.
    const QString question = QStringLiteral("Would like to save a backup copy of the current project 'Irrigation'?");
    TestPrompt().Clear();
    TestPrompt().Answer(mrCancel);
    navigator.pum_CloseProject->trigger();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{question});
    ASSERT_NE(Window->Session->Project(), nullptr);
    EXPECT_TRUE(ProgramValues().ProjectOpen);
    // The node found for the unit must be the very one held from before, so the tree was neither
    // emptied nor built anew by the cancelled close.
    EXPECT_EQ(Window->Tree->FindNodeOfUnit(UnitOfNode(north)), north);

    // No: the project closes, the blank page shows.
    TestPrompt().Clear();
    TestPrompt().Answer(mrNo);
    navigator.pum_CloseProject->trigger();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{question});
    EXPECT_EQ(Window->Session->Project(), nullptr);
    EXPECT_FALSE(ProgramValues().ProjectOpen);
    EXPECT_EQ(Window->Tree->TreeModel()->GetTopCount(), 0);
    EXPECT_EQ(Window->PageControl_Panels->currentWidget(), Window->TabSheet_Main);
}

// Close Project with a child node of an N8 unit selected (its "IO" page
// shown, its mapping page made before): every page of the project's nodes
// goes with the project, none is made for the nodes the selection passes
// while the tree empties, and nothing of them runs once the project is
// freed; the project opens again with its IO mapping. From the navigator's
// menu on the unit and on the child node, and from File > Open Project.
TEST_F(MainWindowStoredProject, ClosingWithAnN8ChildNodeSelectedLeavesNoPageOfTheProjectBehind)
{
    const QString folder = Scratch.filePath(QStringLiteral("n8"));
    ASSERT_TRUE(CopyFixtureProject(QStringLiteral("n8"), folder));
    OpenProjectThroughWindow(*Window, folder);
    ASSERT_NE(Window->Session->Project(), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    {
        auto* north = dynamic_cast<TUnitN8*>(Window->Session->Units()->FindByName(QStringLiteral("North Field")));
        ASSERT_NE(north, nullptr);
        // Gives the unit its one IO mapping. Each round closes the project and expects a count of
        // 1 after the next opening, so the mapping has to come back from the files.
        ASSERT_NE(AddValveRunToItself(*north), nullptr);
    }
    TFrame_ViewConfigNavigator& navigator = *Window->Tree->Navigator();
    QWidget* host = navigator.Host();
    ASSERT_NE(host, nullptr);
    QTreeView* view = Window->Tree->TreeView();

    enum class TRoad
    {
        MenuOnUnit,
        MenuOnChild,
        OpenProjectAgain
    };
    for (const TRoad road : {TRoad::MenuOnUnit, TRoad::MenuOnChild, TRoad::OpenProjectAgain}) {
        SCOPED_TRACE(int(road));
        // The two menu rounds end with no project open, so the round that follows each opens it
        // again. The first round finds it open already.
        if (!Window->Session->Project())
            OpenProjectThroughWindow(*Window, folder);
        ASSERT_NE(Window->Session->Project(), nullptr);
        // Looked up in each round, because the unit belongs to the project and a pointer from
        // before the close would no longer hold.
        const auto* north = dynamic_cast<TUnitN8*>(Window->Session->Units()->FindByName(QStringLiteral("North Field")));
        ASSERT_NE(north, nullptr);
        EXPECT_EQ(north->GetMappings()->GetLegacyWrite()->GetCount(), 1);
        TTreeNode* unit = NodeAt(QStringLiteral("Units/North Field"));
        ASSERT_NE(unit, nullptr);
        const auto clickNode = [&](TTreeNode* node, Qt::MouseButton button) {
            const QModelIndex index = Window->Tree->TreeModel()->IndexOf(node);
            // A row under a collapsed parent has no rectangle to click on, so every ancestor is
            // expanded first, from the direct parent up to the top.
            for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
                view->expand(up);
            view->scrollTo(index);
            QTest::mouseClick(view->viewport(), button, {}, view->visualRect(index).center());
            // Lets work that the click has queued run before the next step looks at the result.
            QCoreApplication::processEvents();
        };
        // The unit's pages made: its own, its mapping page, then its "IO".
        clickNode(unit, Qt::LeftButton);
        clickNode(NodeAt(QStringLiteral("Units/North Field/Mappings")), Qt::LeftButton);
        TTreeNode* io = NodeAt(QStringLiteral("Units/North Field/IO"));
        ASSERT_NE(io, nullptr);
        clickNode(io, Qt::LeftButton);
        ASSERT_EQ(Window->Tree->Selected(), io);
        // Makes sure there are pages to lose; without any, the check for an empty host after the
        // close would prove nothing.
        ASSERT_FALSE(host->findChildren<TFrame_View*>().isEmpty());

        TestPrompt().Clear();
        if (road == TRoad::OpenProjectAgain) {
            // Open Project closes the project first (no backup offered).
            OpenProjectThroughWindow(*Window, folder);
            ASSERT_NE(Window->Session->Project(), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
        } else {
            // The right click goes to the unit or to its selected child, as the menu must open on
            // both.
            clickNode(road == TRoad::MenuOnUnit ? unit : io, Qt::RightButton);
            ASSERT_TRUE(navigator.PopupMenu->isVisible());
            navigator.PopupMenu->hide();
            TestPrompt().Answer(mrNo);
            navigator.pum_CloseProject->trigger();
            EXPECT_EQ(Window->Session->Project(), nullptr);
        }
        // Nothing of the closed project's pages is left, nor made meanwhile.
        EXPECT_TRUE(host->findChildren<TFrame_View*>().isEmpty());
        // Calls still queued by the closed pages, and calls those queue in turn, get their chance
        // to run here, with the old project already freed.
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
    }
    // Opened again: the IO mapping is there, shown on the unit's mapping page.
    OpenProjectThroughWindow(*Window, folder);
    ASSERT_NE(Window->Session->Project(), nullptr);
    auto* north = dynamic_cast<TUnitN8*>(Window->Session->Units()->FindByName(QStringLiteral("North Field")));
    ASSERT_NE(north, nullptr);
    EXPECT_EQ(north->GetMappings()->GetLegacyWrite()->GetCount(), 1);
}

// A project in a folder whose name looks like a text pattern ("%1", "%2"):
// opened, changed and closed through the window, every file of it written
// under its own name and nothing said but what the commands say.

class FolderName : public TProjectCopyTest
{
protected:
    // The fixture project copied into the folder and opened from there.
    void OpenIn(const QString& name)
    {
        // The ASSERTs in this helper leave only the helper, so the test wraps the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        Folder = Scratch.filePath(name);
        ASSERT_TRUE(CopyFixtureProject(QStringLiteral("legacy"), Folder));
        TestPrompt().Clear();
        OpenProjectThroughWindow(*Window, Folder);
        ASSERT_TRUE(ProgramValues().ProjectOpen) << TestPrompt().Texts().join(u'\n').toStdString();
    }
    TProject* Project() const { return Window->Session->Project(); }
    TProjectPage* ProjectPage() const { return Window->Pages->PageAs<TProjectPage>(NodeKinds::Project); }
    // Temporaries of a save left in the folder, and any other name the
    // program did not mean to write.
    QStringList Leftovers() const
    {
        QStringList names;
        // Hidden files have to be asked for, since QDir leaves names with a leading dot out of a
        // plain listing and those are among the ones looked for.
        for (const QString& name : QDir(Folder).entryList(QDir::Files | QDir::Hidden))
            if (IsReplaceTemporaryName(name) || name.startsWith(u'.'))
                names << name;
        return names;
    }
};

TEST_F(FolderName, AProjectInAFolderNamedLikeAPatternOpensChangesAndClosesWhole)
{
    // QString::arg fills the lowest numbered marker in the whole text, those of an inserted value
    // included. With this name put into "%1/%2" the text becomes "Plant %1 North %2/%2", and a
    // second arg would fill the marker inside the folder name and so give a wrong path.
    const QString name = QStringLiteral("Plant %1 North %2");
    ASSERT_NO_FATAL_FAILURE(OpenIn(name));
    for (const QString& text : TestPrompt().Texts())
        EXPECT_FALSE(text.contains(QStringLiteral("Cannot"))) << text.toStdString();
    EXPECT_EQ(Project()->GetFolder(), Folder + u'/');

    // The project's name and system address from its page (Project.ini), a
    // new unit (its tables, Config.Dat and images).
    ASSERT_TRUE(Click(QString()));
    TProjectPage* page = ProjectPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ProjectLocation_Label->text(), Folder + u'/');
    TestPrompt().Clear();
    // The text is selected first so that typing replaces the old name and is not added to it. The
    // new name carries a marker too.
    page->ProjectName_Edit->selectAll();
    QTest::keyClicks(page->ProjectName_Edit, QStringLiteral("Waterworks %1"));
    page->SystemAddress_Edit->selectAll();
    QTest::keyClicks(page->SystemAddress_Edit, QStringLiteral("4321"));
    TestPrompt().Answer(mrOk); // all units need reprogramming
    page->UpdateSystemAddress_SpeedButton->click();
    ASSERT_NO_FATAL_FAILURE(NewUnitAt(QStringLiteral("240-1"), 40));
    ASSERT_NE(Units().FindByAddress(40), nullptr) << TestPrompt().Texts().join(u'\n').toStdString();
    for (const QString& text : TestPrompt().Texts())
        EXPECT_FALSE(text.contains(QStringLiteral("Cannot"))) << text.toStdString();

    ASSERT_NO_FATAL_FAILURE(Reopen());
    // Checked after the reopening, so name, address and unit must have come back from the files in
    // the folder.
    EXPECT_EQ(Project()->GetName(), QStringLiteral("Waterworks %1"));
    EXPECT_EQ(Project()->GetSystemAddress(), 4321);
    EXPECT_NE(Units().FindByAddress(40), nullptr);
    // Reads the name straight from the file, so an error that the program made alike in writing
    // and reading would still show.
    const TIniFile ini(ProjectIniPathIn(Folder));
    EXPECT_EQ(ini.ReadString(TProject::DetailsSection, QStringLiteral("NAME"), QString()),
              QStringLiteral("Waterworks %1"));
    // The project is closed before the folder is searched, so files written by the close are
    // covered too.
    Window->Projects->CloseProject();
    EXPECT_TRUE(Leftovers().isEmpty()) << Leftovers().join(u' ').toStdString();
    // Nothing was written outside the folder: the scratch space holds it and
    // the settings alone.
    EXPECT_TRUE(QFileInfo(Folder).isDir());
    // A path with its markers filled in would start the same way but end differently, such as
    // "Plant x North %2", so any other entry beginning with "Plant " means a file went astray.
    for (const QString& entry : QDir(Scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        EXPECT_FALSE(entry.startsWith(QStringLiteral("Plant ")) && entry != name) << entry.toStdString();
}

} // namespace
} // namespace tarvix::test
