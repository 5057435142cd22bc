// The main window's unit commands, COM port and status bar on a project of
// test units whose runs on the connected unit the test scripts: the window
// is enabled again after every run, failed loads and refused retypes leave
// the project as it was, and the tree follows copies and host changes.
#include "ProgramTestSupport.h"

#include "app/AppServices.h"
#include "app/ProgressForm.h"
#include "app/dialogs/NewProjectForm.h"
#include "app/dialogs/UnitTypeForm.h"
#include "app/dialogs/UnitsListForm.h"
#include "app/mainwindow/ComPortController.h"
#include "app/mainwindow/MainWindowAdapter.h"
#include "app/mainwindow/ProjectController.h"
#include "app/mainwindow/ProjectSession.h"
#include "app/mainwindow/TreeController.h"
#include "app/mainwindow/UnitController.h"
#include "app/pages/PageHost.h"
#include "app/pages/UnitPage.h"
#include "app/pages/UnitsSerial.h"
#include "app/reports/ProgramPrinter.h"
#include "common/ScriptedModal.h"
#include "common/ScriptedPrompt.h"
#include "foundation/core/Rescale.h"
#include "foundation/settings/ComPorts.h"
#include "foundation/settings/TarvixRegistry.h"
#include "project/UnitListTestSupport.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"
#include "views/commslog/TheCommsForm.h"
#include "views/tree/FrameViewConfigNavigator.h"
#include "views/tree/ProjectTreeModel.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>

#include <stdexcept>

namespace tarvix::test {
namespace {

// What the scripted units answer for their runs on a connected unit.
struct TUnitScript
{
    // An empty function stands for a run that fails: ProgramUnit and LoadFromUnit then return
    // false, so a test that scripts nothing never sees a successful run.
    std::function<bool()> Program;
    std::function<bool(bool newUnit)> Load;
    int ProgramCalls = 0;
    int AfterProgrammingCalls = 0;
    // Both answers start as true, so a unit reports that it can be polled and can send until a
    // test says otherwise. Only the serial-units frame test changes them.
    bool CanBePolled = true;
    bool CanSendComms = true;
};
// The script lives in one static object because the units are made by a factory inside the program
// and made again when a project is reopened. A test can therefore set up a run without holding the
// unit that will perform it.
TUnitScript& Script()
{
    static TUnitScript script;
    return script;
}

// Each override looks the script up at the moment of the call and keeps nothing in the unit. A
// test may therefore change the answers after the unit exists, and a unit created later by the
// type dialog follows the same script.
class TScriptedUnit : public TTestUnit
{
public:
    bool ProgramUnit() override
    {
        // The call is counted before the scripted function runs, so a run that throws still counts
        // as one. The "raising" and "cancelled" cases of the write test expect exactly that.
        ++Script().ProgramCalls;
        return Script().Program ? Script().Program() : false;
    }
    void AfterProgramming() override { ++Script().AfterProgrammingCalls; }
    // The newUnit flag is passed through to the script, which lets a test check whether the
    // command meant a fresh unit or the selected, existing one.
    bool LoadFromUnit(bool newUnit) override { return Script().Load ? Script().Load(newUnit) : false; }
    bool CanBePolled() const override { return Script().CanBePolled; }
    bool CanSendComms() const override { return Script().CanSendComms; }
};

// The unit type dialog: the type shown as `text`, its first protocol when
// it offers any, then OK.
void ChooseType(TTheUnitType_Form& form, const QString& text)
{
    // MatchFixedString compares the whole text without regard to case. A text that is not listed
    // gives -1, which leaves the box with no current type, so the text must be the displayed name
    // and not the stored one, such as "TX Only" for TXONLY.
    form.UnitTypes_ComboBox->setCurrentIndex(form.UnitTypes_ComboBox->findText(text, Qt::MatchFixedString));
    // The protocol list is looked at only after the type has been set, so that a list depending on
    // the type is already the right one. A type without protocols goes straight to OK.
    if (form.ProtocolTypes_ComboBox->count() > 0)
        form.ProtocolTypes_ComboBox->setCurrentIndex(0);
    form.OK_BitBtn->click();
}

// The dialogs of the main window the units open: the address picker
// answers, the communications monitor closes through the window.
class TWindowDialogs : public TFakeUnitDialogs
{
public:
    TTheMainForm* Window = nullptr;
    // Without a window the answer is true, so a delete is not held up. With one, the window's own
    // question decides, and a false from it must reach the delete command so that the unit is
    // kept.
    bool CloseCommsMonitorForDelete() override { return !Window || Window->Units->CloseCommsMonitor(true); }
};

// Most project tests follow one path: NewProject, AddUnit with the picker's answer prepared,
// Reopen so that the tree is built from saved rows, Select, then the command. Prompt answers and
// modal handlers must be queued before the command that needs them, because the dialogs run inside
// that call.
class UnitCommands : public TProgramTest
{
protected:
    void SetUp() override
    {
        TProgramTest::SetUp();
        // The script is static and outlives a fixture, so each test starts by putting back the
        // defaults: no functions, zero counts, and both abilities true.
        Script() = TUnitScript();
        // The unit types of the project tests, the gateway among the radio
        // types, and a 720K of the transmit-only kind.
        const QString types = QString::fromLatin1(ReadFileBytes(UnitTypesSettingsPath()));
        // The first section call keeps what follows the "[TXO]" header and the second cuts at the
        // next header. From "[TXO]\na=1\n[X]\nb=2" the first leaves "a=1\n[X]\nb=2" and the second
        // "a=1", the bare body that is written again below under "[720K]".
        const QString transmitOnly = types.section(QStringLiteral("[TXO]\n"), 1).section(QStringLiteral("\n["), 0, 0);
        // The settings file is written before the services and the window are made, so both start
        // from it. SENSOR is mapped to the 720K type here, which the frequency test relies on, and
        // GATE gets the caption "Gateway" that the retype test picks in the type dialog.
        WriteFile(QStringLiteral("Tarvix.cpf"),
                  ChangeSettings(FixtureSettings() + u'\n' + types,
                                 {{QStringLiteral("Unit_Types"), QStringLiteral("SENSOR"), QStringLiteral("720K")},
                                  {QStringLiteral("UNIT_TYPE_TRANSLATION_RADIO"), QStringLiteral("GATE"),
                                   QStringLiteral("Gateway")}}) +
                      QStringLiteral("\n[720K]\n") + transmitOnly + u'\n');
        Services.emplace();
        // The program's own services are registered first and the test's dialogs, port query, unit
        // parts and unit class after them. The scope must already exist, hence the emplace just
        // before.
        RegisterAppServices(*Services);
        Services->Install(UnitDialogsSeam(), static_cast<IUnitDialogs*>(&Dialogs));
        // The lambda reads Devices each time the ports are queried, not once here. A test can
        // therefore plug in ports after the window is already open.
        Services->Install(ComPortQuerySeam(), TComPortDeviceQuery([this] { return Devices; }));
        TTestUnitParts parts;
        parts.Maps = [](TUnit&) { return std::make_unique<TFakeMapList>(); };
        Services->Install(TestUnitParts(), parts);
        // One factory under "*" serves the different models the tests use, so a RADIO unit and a
        // unit chosen in the type dialog both run by the script.
        Services->Register(UnitClasses(), QStringLiteral("*"),
                           {[](IObjectInterface*) { return std::make_unique<TScriptedUnit>(); }});
        TestPrompt().SetLenient(true);
        Window = &CreateForm();
        // This can only be set once the window exists. Were it left null, the dialogs would agree
        // to every delete without asking, and the Cancel in the comms monitor test would have no
        // effect.
        Dialogs.Window = Window;
        Window->show();
        // The projects are created under this temporary folder, so nothing after this point makes
        // sense if it could not be made.
        ASSERT_TRUE(Projects.isValid());
    }
    void TearDown() override
    {
        // The window goes first because it uses the services while it is being destroyed or closed
        // down. The service scope follows, and the base class cleans up last, the reverse of
        // SetUp.
        Form.reset();
        Services.reset();
        // Scripted functions often capture locals of the test body by reference, and those are
        // gone by now. Dropping the functions here keeps a later test from calling into them.
        Script() = TUnitScript();
        TProgramTest::TearDown();
    }

    void NewProject(const QString& name)
    {
        // The handler is registered before the menu item is triggered, since the trigger does not
        // return until the dialog has closed. The handler runs while the dialog is open and plays
        // the user.
        TScriptedModal modal;
        modal.Expect<TNewProject_Form>([this, name](TNewProject_Form& form) {
            // The folder answer is queued before the click, because the button asks for it at
            // once. In the same way the mrOk below is waiting before OK is clicked.
            TestPrompt().AnswerText(Projects.path());
            form.Location_BitBtn->click();
            QTest::keyClicks(form.ProjectName_Edit, name);
            TestPrompt().Answer(mrOk);
            form.OK_BitBtn->click();
        });
        Window->NewProject_Menu->trigger();
        // A failed ASSERT leaves only this helper and not the test that called it, so the test
        // would go on without an open project.
        ASSERT_TRUE(ProgramValues().ProjectOpen);
    }
    // A unit of the model at the address (under the host), named, with its
    // node where the window puts it.
    TUnit* AddUnit(const QString& name, int address, TUnit* host = nullptr,
                   const QString& model = QStringLiteral("RADIO"))
    {
        TUnits* units = Window->Session->Units();
        // The picker's answer stays in place after this call. Later commands of a test meet the
        // same PickAnswer and PickedAddress unless the test sets them again.
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = address;
        // The current count is used as the index, so the unit goes to the end of the list. Tests
        // rely on this order when they look units up by index.
        TUnit* unit = host ? units->AddUnitUnder(units->GetCount(), model, host, 0xFFFF)
                           : units->AddUnit(units->GetCount(), model, 0xFFFF);
        // The result can be null, which is why callers wrap the call in ASSERT_TRUE. The name is
        // set after the unit has been added and then saved, so that Reopen reads it back and the
        // unit can be found by name.
        if (unit) {
            unit->SetUnitName(name);
            unit->SaveUnitRow();
        }
        return unit;
    }
    // The project closed and opened again: every node as the tree builds it.
    void Reopen()
    {
        // The folder is copied before the project is closed, as it is needed afterwards to open
        // the same project. Units are read anew, so a TUnit pointer taken before this call must
        // not be used after it; look the unit up again by name or index.
        const QString folder = Window->Session->Project()->GetFolder();
        Window->Projects->CloseProject();
        TScriptedModal modal;
        modal.Expect<TNewProject_Form>([folder](TNewProject_Form& form) {
            TestPrompt().AnswerText(folder);
            form.Location_BitBtn->click();
            form.OK_BitBtn->click();
        });
        Window->OpenProject_Menu->trigger();
    }
    // The list is fetched through the session on each call rather than kept, so it is the current
    // one after Reopen. It needs an open project, because the pointer is dereferenced unchecked.
    TUnits& Units() const { return *Window->Session->Units(); }
    TTreeController& Tree() const { return *Window->Tree; }
    TUnitController& Commands() const { return *Window->Units; }
    TTreeNode* NodeOf(const QString& name) const
    {
        // A dynamic_cast of null gives null, so an unknown name and an object that is not a TUnit
        // both end in a null node rather than a crash.
        TUnit* unit = dynamic_cast<TUnit*>(Units().FindByName(name));
        return unit ? Tree().FindNodeOfUnit(unit) : nullptr;
    }
    bool Select(const QString& name) const { return Tree().SelectNode(NodeOf(name)); }
    TTreeNode* TopChild(const QString& caption) const
    {
        // Without a project node the loop is skipped and the result is null, the same as for a
        // caption that is not found. Tests use this null to show that a group node has gone from
        // the tree.
        TTreeNode* project = Tree().ProjectNode();
        for (int index = 0; project && index < project->GetCount(); ++index)
            if (project->GetChild(index)->GetText() == caption)
                return project->GetChild(index);
        return nullptr;
    }
    static QStringList Children(const TTreeNode* node)
    {
        QStringList captions;
        // A null node gives an empty list, so callers can pass the result of TopChild or
        // SerialUnitsOf directly. An empty list alone does not tell a missing node from one
        // without children.
        for (int index = 0; node && index < node->GetCount(); ++index)
            captions.append(node->GetChild(index)->GetText());
        return captions;
    }
    // The host's "Serial Units" node.
    TTreeNode* SerialUnitsOf(const QString& host) const
    {
        TTreeNode* node = NodeOf(host);
        // The node is recognised by its kind and not by its caption. Null means that either the
        // host has no node or the host's node has no such child.
        for (int index = 0; node && index < node->GetCount(); ++index)
            if (Tree().NodeKind(node->GetChild(index)) == TTreeController::HostSerialUnitsKind)
                return node->GetChild(index);
        return nullptr;
    }
    QStringList UnitNames() const
    {
        QStringList names;
        for (const TUnit* unit : Units().Units())
            names.append(unit->GetUnitName());
        return names;
    }

    QTemporaryDir Projects;
    TTheMainForm* Window = nullptr;
    // The service scope holds a plain pointer to this object. Services is declared after it and so
    // is destroyed before it, which keeps the pointer valid for as long as the scope exists.
    TWindowDialogs Dialogs;
    QStringList Devices;
    std::optional<TServiceScope> Services;
};

// ---- Write and read ----------------------------------------------------------------------------------

TEST_F(UnitCommands, WriteEnablesTheWindowAgainWhateverTheRunDid)
{
    NewProject(QStringLiteral("Write"));
    ASSERT_TRUE(AddUnit(QStringLiteral("Pump"), 5));
    Reopen();
    ASSERT_TRUE(Select(QStringLiteral("Pump")));
    struct TCase
    {
        const char* Name;
        int Answer;
        std::function<bool()> Program;
        int ProgramCalls;
        // AfterProgramming is expected only when the run returned true. Returning false, raising
        // and cancelling all count as a run, but none of them may reach it.
        int AfterCalls;
        QString Error; // shown by the progress display
    };
    const std::vector<TCase> cases = {
        {"answered No", mrNo, [] { return true; }, 0, 0, {}},
        {"written", mrYes, [] { return true; }, 1, 1, {}},
        {"not written", mrYes, [] { return false; }, 1, 0, {}},
        {"raising", mrYes, []() -> bool { throw Exception(QStringLiteral("Port gone")); }, 1, 0,
         QStringLiteral("Port gone")},
        {"cancelled", mrYes, []() -> bool { throw ECancelProgress(QStringLiteral("cancel")); }, 1, 0, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Script().Program = c.Program;
        Script().ProgramCalls = 0;
        Script().AfterProgrammingCalls = 0;
        // A progress display left open by something before is closed too.
        TheProgress().Reset();
        bool enabledDuring = true;
        // The wrapper samples the window's state from inside the run, the only moment at which it
        // should be disabled. For "answered No" the wrapper is never entered, so the flag is not
        // checked there.
        Script().Program = [&] {
            enabledDuring = Window->isEnabled();
            return c.Program();
        };
        TestPrompt().Clear();
        TestPrompt().Answer(c.Answer);
        Commands().ProgramUnit_BitBtnClick();
        EXPECT_EQ(TestPrompt().Texts().value(0), QStringLiteral("Write Configuration To Unit?"));
        EXPECT_EQ(Script().ProgramCalls, c.ProgramCalls);
        EXPECT_EQ(Script().AfterProgrammingCalls, c.AfterCalls);
        if (c.ProgramCalls > 0) {
            EXPECT_FALSE(enabledDuring);
        }
        // Only the raising case names a text: the message of its Exception has to turn up among
        // the prompts. Cancelling is no error to report, so that case names none.
        EXPECT_EQ(TestPrompt().Texts().contains(c.Error), !c.Error.isEmpty());
        EXPECT_TRUE(Window->isEnabled());
        EXPECT_FALSE(TheProgress().IsShowing());
    }
    // What is no failure of the program's own passes on, the window enabled.
    Script().Program = []() -> bool { throw std::runtime_error("bad"); };
    TestPrompt().Answer(mrYes);
    // Exception and ECancelProgress end inside the command, but a std::runtime_error comes out to
    // the caller. The window still has to be enabled on that way out, so this checks the clean-up
    // during unwinding.
    EXPECT_THROW(Commands().ProgramUnit_BitBtnClick(), std::runtime_error);
    EXPECT_TRUE(Window->isEnabled());
}

TEST_F(UnitCommands, ReadAsksBeforeOverwritingAndShowsTheReadAddress)
{
    NewProject(QStringLiteral("Read"));
    ASSERT_TRUE(AddUnit(QStringLiteral("Pump"), 5));
    Reopen();
    ASSERT_TRUE(Select(QStringLiteral("Pump")));
    int loads = 0;
    Script().Load = [&](bool newUnit) {
        // Reading into the selected unit is not a load into a new one, so the flag must arrive as
        // false. The load test further down expects the opposite.
        EXPECT_FALSE(newUnit);
        ++loads;
        return true;
    };
    TestPrompt().Clear();
    TestPrompt().Answer(mrNo);
    Commands().LoadUnit_BitBtnClick();
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Read Configuration From Unit?\r\n\r\n"
                                                               "This will overwrite the current configuration!!")});
    // The unit page's button; its address label shows what was read.
    auto* page = qobject_cast<TUnitPage*>(Window->Pages->MadePageOfKind(NodeKinds::Unit));
    ASSERT_NE(page, nullptr);
    // The label is emptied first, because it could already show "5" from the selection. Finding
    // "5" afterwards shows that the read itself filled it in.
    page->UnitAddress_Label->clear();
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    page->LoadUnit_BitBtn->click();
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Loading Complete.")));
    EXPECT_EQ(page->UnitAddress_Label->text(), QStringLiteral("5"));
    EXPECT_TRUE(Window->isEnabled());
}

// ---- Load into a new unit ------------------------------------------------------------------------------

TEST_F(UnitCommands, AFailedLoadIntoANewUnitRemovesItsNodeAndTheUnit)
{
    NewProject(QStringLiteral("Load"));
    ASSERT_TRUE(AddUnit(QStringLiteral("Pump"), 5));
    Reopen();
    const std::vector<std::pair<const char*, std::function<bool(bool)>>> failures = {
        {"refused", [](bool) { return false; }},
        {"raising", [](bool) -> bool { throw Exception(QStringLiteral("No answer")); }},
    };
    for (const auto& [name, load] : failures) {
        SCOPED_TRACE(name);
        Script().Load = load;
        Dialogs.PickAnswer = true;
        Dialogs.PickedAddress = 7;
        TestPrompt().Clear();
        {
            TScriptedModal modal;
            modal.Expect<TTheUnitType_Form>(
                [](TTheUnitType_Form& form) { ChooseType(form, QStringLiteral("Radio Unit")); });
            Window->UnitOptions_LoadNew->trigger();
        }
        // The new unit exists while the load runs, so a failed load has to take back two things:
        // the entry in the project's list, checked here, and the node in the tree, checked next.
        EXPECT_EQ(UnitNames(), QStringList{QStringLiteral("Pump")});
        EXPECT_EQ(Children(TopChild(QStringLiteral("Units"))), QStringList{QStringLiteral("Pump")});
        EXPECT_TRUE(Window->isEnabled());
        EXPECT_FALSE(TheProgress().IsShowing());
    }
    // The prompts are cleared at the start of each pass, so after the loop they hold those of the
    // last case, the raising one, with its message.
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("No answer")));

    // Read: the new unit stays, selected, and the read is announced.
    Script().Load = [](bool newUnit) { return newUnit; };
    TestPrompt().Clear();
    {
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>(
            [](TTheUnitType_Form& form) { ChooseType(form, QStringLiteral("Radio Unit")); });
        Window->UnitOptions_LoadNew->trigger();
    }
    ASSERT_EQ(Units().GetCount(), 2);
    EXPECT_EQ(Commands().SelectedUnit(), Units().UnitItem(1));
    EXPECT_TRUE(TestPrompt().Texts().contains(QStringLiteral("Loading Complete.")));
}

TEST_F(UnitCommands, UnitCommandsOfTheMenuNeedAnOpenProject)
{
    // SetUp opens no project, so the three commands are tried on a bare window. Comparing the
    // whole list shows that the message is the only prompt and no further question follows it.
    for (QAction* item : {Window->UnitOptions_NewUnit, Window->UnitOptions_LoadNew, Window->MenuItem_LoadUnitAddress}) {
        SCOPED_TRACE(item->objectName().toStdString());
        TestPrompt().Clear();
        item->trigger();
        EXPECT_EQ(TestPrompt().Texts(),
                  QStringList{QStringLiteral("Please open a project before performing any unit options.")});
    }
}

// ---- Change unit type ----------------------------------------------------------------------------------

TEST_F(UnitCommands, ChangingToAGatewayTypeKeepsTheOldUnit)
{
    NewProject(QStringLiteral("Retype"));
    ASSERT_TRUE(AddUnit(QStringLiteral("Pump"), 5));
    Reopen();
    // The pointer is taken after Reopen, as an earlier one would be stale. It serves below to tell
    // the same object from a new one that merely has the same name.
    TUnit* old = Units().UnitItem(0);
    ASSERT_TRUE(Select(QStringLiteral("Pump")));
    Dialogs.PickAnswer = true;
    Dialogs.PickedAddress = 20;
    TestPrompt().Clear();
    {
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>([](TTheUnitType_Form& form) { ChooseType(form, QStringLiteral("Gateway")); });
        Commands().CopyTo_MenuItemClick();
    }
    EXPECT_TRUE(TestPrompt().Texts().contains(
        QStringLiteral("Error: The gateway unit type is not allowed for this operation.")));
    ASSERT_EQ(Units().GetCount(), 1);
    EXPECT_EQ(Units().UnitItem(0), old);
    EXPECT_EQ(Children(TopChild(QStringLiteral("Units"))), QStringList{QStringLiteral("Pump")});

    // Another type: the new unit takes the old one's name, settings and base
    // address; the old one goes.
    old->SetNumTx(QStringLiteral("3"));
    ASSERT_TRUE(Select(QStringLiteral("Pump")));
    TestPrompt().Answer(mrNo); // "Do you wish to manually select the address?"
    {
        TScriptedModal modal;
        modal.Expect<TTheUnitType_Form>([](TTheUnitType_Form& form) { ChooseType(form, QStringLiteral("TX Only")); });
        Commands().CopyTo_MenuItemClick();
    }
    ASSERT_EQ(Units().GetCount(), 1);
    TUnit* retyped = Units().UnitItem(0);
    EXPECT_NE(retyped, old);
    EXPECT_EQ(retyped->GetUnitName(), QStringLiteral("Pump"));
    EXPECT_EQ(retyped->GetStoredTypeName(), QStringLiteral("TXONLY"));
    EXPECT_EQ(retyped->GetNumTx(), QStringLiteral("3"));
    // The picker still holds 20 from the refused attempt, but the question about choosing the
    // address by hand was answered No. The 5 therefore comes from the old unit and not from the
    // dialog.
    EXPECT_EQ(retyped->GetAddressText(), QStringLiteral("5"));
    EXPECT_EQ(Children(TopChild(QStringLiteral("Units"))), QStringList{QStringLiteral("Pump")});
    EXPECT_EQ(Commands().SelectedUnit(), retyped);
}

// ---- Copy, delete, serial hosts ------------------------------------------------------------------------------

TEST_F(UnitCommands, ACopiedSerialUnitJoinsTheSameHost)
{
    NewProject(QStringLiteral("Copy"));
    TUnit* host = AddUnit(QStringLiteral("Host"), 10);
    ASSERT_TRUE(host && AddUnit(QStringLiteral("Meter"), 100, host));
    Reopen();
    ASSERT_TRUE(Select(QStringLiteral("Meter")));
    Dialogs.PickedAddress = 101;
    Commands().Context_CopyClick();
    ASSERT_EQ(Units().GetCount(), 3);
    TUnit* copy = Units().UnitItem(2);
    // The host is looked up again by name because the pointer from AddUnit belongs to the project
    // before Reopen. The copy was added at the end, so it is the third unit, index 2.
    EXPECT_EQ(copy->GetParentUnitID(), Units().FindByName(QStringLiteral("Host"))->GetUnitID());
    ASSERT_EQ(SerialUnitsOf(QStringLiteral("Host"))->GetCount(), 2);
    EXPECT_EQ(UnitOfNode(SerialUnitsOf(QStringLiteral("Host"))->GetChild(1)), copy);
    // Serial units hang below their host and not directly under "Units". The copy must not show up
    // here as a second entry, while the copy of the radio unit further down must.
    EXPECT_EQ(Children(TopChild(QStringLiteral("Units"))), QStringList{QStringLiteral("Host")});
    EXPECT_EQ(Commands().SelectedUnit(), Units().FindByName(QStringLiteral("Meter")));

    // A radio unit's copy goes under "Units".
    ASSERT_TRUE(Select(QStringLiteral("Host")));
    Dialogs.PickedAddress = 11;
    Commands().Context_CopyClick();
    ASSERT_EQ(Units().GetCount(), 4);
    EXPECT_EQ(Children(TopChild(QStringLiteral("Units"))).size(), 2);
}

TEST_F(UnitCommands, MovingTheLastUnassociatedSerialUnitToAHostRemovesTheirNode)
{
    NewProject(QStringLiteral("Hosts"));
    TUnit* host = AddUnit(QStringLiteral("Host"), 10);
    TUnit* lost = AddUnit(QStringLiteral("Lost"), 100, host);
    ASSERT_TRUE(host && lost);
    // No unit in the project has this ID, so the serial unit has lost its host. The row is saved
    // because the tree sorts it into the unassociated group from the saved data when the project
    // is opened again.
    lost->SetParentUnitID(QStringLiteral("99GONE"));
    lost->SaveUnitRow();
    // Opened again: the units are read afresh (`host` and `lost` are gone).
    Reopen();
    ASSERT_NE(TopChild(QStringLiteral("Unassociated Serial Units")), nullptr);

    // Not a serial unit: refused.
    ASSERT_TRUE(Select(QStringLiteral("Host")));
    TestPrompt().Clear();
    Commands().Context_SelectSerialUnitsHostClick();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{QStringLiteral("Select a serial unit to perform this task")});

    ASSERT_TRUE(Select(QStringLiteral("Lost")));
    {
        TScriptedModal modal;
        modal.Expect<TForm_UnitsList>([](TForm_UnitsList& form) {
            EXPECT_EQ(form.windowTitle(), QStringLiteral("Select a host unit for 'Lost'"));
            // A double click on the first row picks that host and closes the list. That row is
            // "Host", the project's only radio unit, as the parent ID compared at the end
            // confirms.
            form.ListView_UnitsDblClick(0);
        });
        Commands().Context_SelectSerialUnitsHostClick();
    }
    EXPECT_EQ(TopChild(QStringLiteral("Unassociated Serial Units")), nullptr);
    EXPECT_EQ(Children(SerialUnitsOf(QStringLiteral("Host"))), QStringList{QStringLiteral("Lost")});
    EXPECT_EQ(Commands().SelectedUnit(), Units().FindByName(QStringLiteral("Lost")));
    EXPECT_EQ(dynamic_cast<TUnit*>(Units().FindByName(QStringLiteral("Lost")))->GetParentUnitID(),
              Units().FindByName(QStringLiteral("Host"))->GetUnitID());
}

TEST_F(UnitCommands, DeleteAsksToCloseTheCommsMonitorAndCancelKeepsTheUnit)
{
    NewProject(QStringLiteral("Delete"));
    ASSERT_TRUE(AddUnit(QStringLiteral("Pump"), 5));
    Reopen();
    ASSERT_TRUE(Select(QStringLiteral("Pump")));
    Commands().Diagnostics_BitBtnClick();
    TTheComms_Form* monitor = TheComms_Form();
    ASSERT_TRUE(monitor->isVisible());
    EXPECT_EQ(monitor->GetConnection(), 0);

    TestPrompt().Clear();
    // Answers are used in the order they are queued: Yes to deleting the unit, then Cancel to
    // closing the monitor. The monitor question is thus the second text, index 1.
    TestPrompt().Answer(mrYes).Answer(mrCancel);
    Commands().DeleteUnit_BitBtnClick();
    EXPECT_EQ(TestPrompt().Texts().value(1), QStringLiteral("Monitor Comms Form will be closed. Continue?"));
    EXPECT_EQ(Units().GetCount(), 1);
    EXPECT_NE(NodeOf(QStringLiteral("Pump")), nullptr);
    EXPECT_TRUE(monitor->isVisible());

    // The unit page's "Delete Unit" runs the same command.
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes).Answer(mrOk);
    auto* deleteButton = Window->findChild<QPushButton*>(QStringLiteral("DeleteUnit_BitBtn"));
    ASSERT_NE(deleteButton, nullptr);
    // isVisibleTo asks whether the button would be seen inside the window, which shows that the
    // unit page is the one in front. The click then goes through the real button and not through
    // the controller.
    ASSERT_TRUE(deleteButton->isVisibleTo(Window));
    deleteButton->click();
    EXPECT_EQ(Units().GetCount(), 0);
    EXPECT_TRUE(Children(TopChild(QStringLiteral("Units"))).isEmpty());
    EXPECT_FALSE(monitor->isVisible());

    // The tree menu's delete wants a unit node.
    Tree().SelectNode(TopChild(QStringLiteral("Units")));
    TestPrompt().Clear();
    Commands().Context_DeleteClick();
    EXPECT_EQ(TestPrompt().Texts(),
              QStringList{QStringLiteral("Select a Unit Node with the left mouse button before using the Delete "
                                         "function.")});
}

// Deleting the last serial unit whose host is gone takes "Unassociated
// Serial Units" with it, as the project opened again has no such node;
// while another is left, the node stays with it.
TEST_F(UnitCommands, DeletingTheLastUnassociatedSerialUnitRemovesTheirNode)
{
    NewProject(QStringLiteral("Hosts"));
    TUnit* host = AddUnit(QStringLiteral("Host"), 10);
    TUnit* first = AddUnit(QStringLiteral("Lost"), 100, host);
    TUnit* second = AddUnit(QStringLiteral("Stray"), 101, host);
    ASSERT_TRUE(host && first && second);
    for (TUnit* lost : {first, second}) {
        lost->SetParentUnitID(QStringLiteral("99GONE"));
        lost->SaveUnitRow();
    }
    Reopen();
    const QString group = QStringLiteral("Unassociated Serial Units");
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping:
    // without them the comma in the list would split the macro's arguments.
    ASSERT_EQ(Children(TopChild(group)), (QStringList{QStringLiteral("Lost"), QStringLiteral("Stray")}));

    ASSERT_TRUE(Select(QStringLiteral("Lost")));
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    Commands().DeleteUnit_BitBtnClick();
    EXPECT_EQ(Units().FindByName(QStringLiteral("Lost")), nullptr);
    EXPECT_EQ(Children(TopChild(group)), QStringList{QStringLiteral("Stray")});

    ASSERT_TRUE(Select(QStringLiteral("Stray")));
    TestPrompt().Clear();
    TestPrompt().Answer(mrYes);
    Commands().DeleteUnit_BitBtnClick();
    EXPECT_EQ(Units().FindByName(QStringLiteral("Stray")), nullptr);
    EXPECT_EQ(TopChild(group), nullptr);
    // The tree was changed step by step by the two deletes. Opening the project again builds it
    // from the saved rows, and both ways must lead to the same tree.
    Reopen();
    EXPECT_EQ(TopChild(group), nullptr);
    EXPECT_EQ(Children(TopChild(QStringLiteral("Units"))), QStringList{QStringLiteral("Host")});
}

TEST_F(UnitCommands, ClosingTheProjectClosesTheCommsMonitorWithoutAsking)
{
    NewProject(QStringLiteral("Monitor"));
    ASSERT_TRUE(AddUnit(QStringLiteral("Pump"), 5));
    Reopen();
    ASSERT_TRUE(Select(QStringLiteral("Pump")));
    Commands().Diagnostics_BitBtnClick();
    ASSERT_TRUE(TheComms_Form()->isVisible());
    TestPrompt().Clear();
    Window->Projects->CloseProject();
    EXPECT_FALSE(TheComms_Form()->isVisible());
    EXPECT_FALSE(TestPrompt().Texts().contains(QStringLiteral("Monitor Comms Form will be closed. Continue?")));
}

// ---- Radio dialogs ---------------------------------------------------------------------------------------------

TEST_F(UnitCommands, FrequencyOpensOnlyForAUnitWithoutOutputsThatIsNoK720)
{
    NewProject(QStringLiteral("Radio"));
    ASSERT_TRUE(AddUnit(QStringLiteral("Outputs"), 5));
    ASSERT_TRUE(AddUnit(QStringLiteral("Sender"), 6, nullptr, QStringLiteral("TXONLY")));
    ASSERT_TRUE(AddUnit(QStringLiteral("K"), 7, nullptr, QStringLiteral("SENSOR")));
    Reopen();
    QStringList opened;
    TUnitRadioForms forms;
    // The seam records the unit's name instead of opening a dialog, so the list shows exactly
    // which units got through. "Outputs" is a RADIO unit and "K" is a SENSOR, which SetUp made a
    // 720K, so only the TXONLY unit is left.
    forms.TxFrequency = [&](TUnit& unit) { opened.append(unit.GetUnitName()); };
    TScopedInstall install(UnitRadioFormsSeam(), forms);
    for (const char* name : {"Outputs", "Sender", "K"}) {
        ASSERT_TRUE(Select(QLatin1String(name))) << name;
        Commands().Frequency_BitBtnClick();
    }
    EXPECT_EQ(opened, QStringList{QStringLiteral("Sender")});
}

// ---- COM port and status bar ------------------------------------------------------------------------------

TEST_F(UnitCommands, ChoosingAPortSetsTheSettingsTheProjectAndThePanel)
{
    Devices = {QStringLiteral("/dev/ttyS2"), QStringLiteral("/dev/ttyUSB0")};
    NewProject(QStringLiteral("Port"));
    // The port items are made when the menu is about to open, so it has to pop up once before its
    // actions can be read.
    Window->Utilities_Menu->popup(QPoint(0, 0));
    const QList<QAction*> items = Window->SerialPortSetup_Menu->actions();
    ASSERT_EQ(items.size(), 2);
    // Device numbers start at 0 and COM numbers at 1, with USB ports counted from 101: ttyS2
    // becomes 2 + 1 = COM3 and ttyUSB0 becomes 100 + 0 + 1 = COM101. The status tip keeps the
    // device's path.
    EXPECT_EQ(items[0]->text(), QStringLiteral("COM3"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("COM101"));
    EXPECT_EQ(items[1]->statusTip(), QStringLiteral("/dev/ttyUSB0"));
    Window->Utilities_Menu->hide();

    items[0]->trigger();
    EXPECT_EQ(Window->RegEntries->ComPort, 3);
    EXPECT_EQ(Window->Session->Project()->GetStoredCommPort(), 3);
    EXPECT_EQ(ProjectHost().GetCommPort(), 3);
    EXPECT_EQ(Window->StatusPanel[0]->text(), QStringLiteral(" Comm Port 3 Selected"));
    // The main menu and the status bar's popup each have their own items. Both must be refilled
    // after a choice, so that the tick is on the same port in each.
    for (QMenu* menu : {Window->SerialPortSetup_Menu, Window->ComPorts->PopupMenu_ComPort}) {
        const QList<QAction*> refilled = menu->actions();
        ASSERT_EQ(refilled.size(), 2);
        EXPECT_TRUE(refilled[0]->isChecked());
        EXPECT_FALSE(refilled[1]->isChecked());
    }

    // Without per-user settings: refilled, none checked, nothing chosen.
    std::unique_ptr<TTarvixRegEntries> entries = std::move(Window->RegEntries);
    EXPECT_EQ(ProjectHost().GetCommPort(), 0);
    Window->SerialPortSetup_Menu->actions()[1]->trigger();
    for (QMenu* menu : {Window->SerialPortSetup_Menu, Window->ComPorts->PopupMenu_ComPort})
        for (QAction* item : menu->actions())
            EXPECT_FALSE(item->isChecked()) << item->text().toStdString();
    EXPECT_EQ(Window->Session->Project()->GetStoredCommPort(), 3);
    EXPECT_EQ(Window->StatusPanel[0]->text(), QStringLiteral(" Comm Port 3 Selected"));
    // The settings are put back before the test ends, so that the window is closed with them in
    // place.
    Window->RegEntries = std::move(entries);
}

TEST_F(UnitCommands, ThePortPanelPopsUpThePortsOnlyWhenThereAreAny)
{
    QStatusBar* bar = Window->Main_StatusBar;
    QMenu* popup = Window->ComPorts->PopupMenu_ComPort;
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(popup->isVisible());

    Devices = {QStringLiteral("/dev/ttyS0")};
    // Outside the port corner nothing happens.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(TComPortController::PortAreaWidth + 5, 5));
    EXPECT_FALSE(popup->isVisible());
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(5, 5));
    // The popup need not be visible by the time the click returns, so the test waits up to two
    // seconds for it.
    EXPECT_TRUE(WaitUntil([popup] { return popup->isVisible(); }, 2000));
    popup->hide();

    // The hand cursor over the corner only.
    QMouseEvent inside(QEvent::MouseMove, QPointF(10, 5), bar->mapToGlobal(QPointF(10, 5)), Qt::NoButton, Qt::NoButton,
                       {});
    // The event is sent straight to the status bar, so the result does not depend on where the
    // real mouse pointer is. It is handled before sendEvent returns, and the cursor can be checked
    // at once.
    QCoreApplication::sendEvent(bar, &inside);
    EXPECT_EQ(bar->cursor().shape(), Qt::PointingHandCursor);
    QMouseEvent outside(QEvent::MouseMove, QPointF(400, 5), bar->mapToGlobal(QPointF(400, 5)), Qt::NoButton,
                        Qt::NoButton, {});
    QCoreApplication::sendEvent(bar, &outside);
    EXPECT_EQ(bar->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(UnitCommands, TheHintPanelFollowsStatusTipsAndTheWindowsWidth)
{
    QStatusTipEvent tip(QStringLiteral("Configure Advanced Serial Expansion Module Features"));
    QCoreApplication::sendEvent(Window, &tip);
    EXPECT_EQ(Window->StatusPanel[1]->text(), QStringLiteral(" Configure Advanced Serial Expansion Module Features"));
    EXPECT_TRUE(Window->StatusPanel[0]->isVisible());

    Window->resize(900, 600);
    QCoreApplication::processEvents();
    // The hint panel gets what the port panel and a scaled reserve of 160 leave over. In a window
    // 900 wide with a port panel of 200 and no scaling that is 900 - 200 - 160 = 540.
    EXPECT_EQ(Window->StatusPanel[1]->maximumWidth(),
              Window->width() - Window->StatusPanel[0]->width() - ScalePixels(160));
}

TEST_F(UnitCommands, ThePortPanelShowsItsWholeTextForAnyPortNumber)
{
    Window->resize(1280, 800);
    QLabel* panel = Window->StatusPanel[0];
    // The numbers have one, three and five digits, so the text grows from pass to pass and the
    // panel has to widen with it.
    for (int port : {1, 198, 65535}) {
        SCOPED_TRACE(port);
        Window->ComPorts->SelectComPort(port);
        const QString text = QStringLiteral(" Comm Port %1 Selected").arg(port);
        ASSERT_EQ(panel->text(), text);
        EXPECT_TRUE(WaitUntil(
            [&] {
                // The usable width is the contents rectangle less the label's margin on both
                // sides. It has to hold the measured width of the text, or the end of the text
                // would be cut off.
                return panel->contentsRect().width() - 2 * panel->margin() >=
                       panel->fontMetrics().horizontalAdvance(text);
            },
            5000))
            << panel->width();
        // Never narrower than the corner that answers clicks; the hint panel
        // makes room for it.
        EXPECT_GE(panel->width(), TComPortController::PortAreaWidth);
        EXPECT_TRUE(WaitUntil(
            [&] {
                return Window->StatusPanel[1]->maximumWidth() == Window->width() - panel->width() - ScalePixels(160);
            },
            5000));
    }
}

TEST_F(UnitCommands, PrinterSetupOpensOnTheProgramsPrinter)
{
    QPrinter* seen = nullptr;
    TScopedInstall install(PageSetupDialogSeam(), TPageSetupDialog([&](QPrinter& printer, QWidget* owner) {
                               seen = &printer;
                               EXPECT_EQ(owner, Window);
                               return int(mrOk);
                           }));
    Window->PrinterSetup_Menu->trigger();
    // Addresses are compared: the dialog must receive the shared printer itself, not a copy, or
    // the settings made in it would be lost to later printing. The printer is freed only after
    // this check.
    EXPECT_EQ(seen, &ProgramPrinter());
    // Without the development switch the two debug items stay hidden.
    EXPECT_FALSE(Window->Menu_FilePrint->isVisible());
    EXPECT_FALSE(Window->Menu_FileDevDebug->isVisible());
    FreeProgramPrinter();
}

// ---- The serial-units frame ---------------------------------------------------------------------------------

TEST_F(UnitCommands, TheSerialUnitsFrameSaysWhyItsButtonsAreOff)
{
    NewProject(QStringLiteral("Frame"));
    TUnit* host = AddUnit(QStringLiteral("Host"), 10);
    ASSERT_TRUE(host);
    TFrame_UnitsSerial frame(*Window->WindowInterface);
    // The frame must be shown, because isVisible on the label further down is true only if its
    // parents are visible too.
    frame.show();
    struct TCase
    {
        bool Polled;
        bool Sends;
        bool Enabled;
        QString Message;
    };
    // The two messages have separate causes: a unit that can be polled but cannot send gives
    // DisabledMessage, and one that cannot be polled gives UnsupportedMessage even though it could
    // send. Only both abilities together enable the buttons.
    for (const TCase& c : std::vector<TCase>{{true, true, true, {}},
                                             {true, false, false, TFrame_UnitsSerial::DisabledMessage},
                                             {false, true, false, TFrame_UnitsSerial::UnsupportedMessage}}) {
        SCOPED_TRACE(c.Message.toStdString());
        Script().CanBePolled = c.Polled;
        Script().CanSendComms = c.Sends;
        frame.ShowForUnit(host, true);
        EXPECT_TRUE(frame.IsShown());
        EXPECT_EQ(frame.AddSerialUnit_BitBtn->isEnabled(), c.Enabled);
        EXPECT_EQ(frame.LoadSerialUnit_BitBtn->isEnabled(), c.Enabled);
        EXPECT_EQ(frame.Message_Label->isVisible(), !c.Message.isEmpty());
        if (!c.Message.isEmpty()) {
            EXPECT_EQ(frame.Message_Label->text(), c.Message);
        }
    }
    EXPECT_EQ(TFrame_UnitsSerial::UnsupportedMessage,
              QStringLiteral("This configuration does not support serial expansion.\n (see Protocol Type selection)"));
    // Navy without serial units, maroon with.
    EXPECT_EQ(frame.Message_Label->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
    // The colour is worked out when the frame is shown for a unit, so ShowForUnit is called again
    // after the serial unit has been added. The host pointer is still good because this test never
    // reopens the project.
    ASSERT_TRUE(AddUnit(QStringLiteral("Meter"), 100, host));
    frame.ShowForUnit(host, true);
    EXPECT_EQ(frame.Message_Label->palette().color(QPalette::WindowText), QColor(0x80, 0, 0));
    frame.ShowForUnit(host, false);
    EXPECT_FALSE(frame.IsShown());
}

TEST_F(UnitCommands, TheProtocolTypeIsReadOnlyAfterOKToTheGatewayQuestion)
{
    NewProject(QStringLiteral("Protocol"));
    const QString question = QStringLiteral("Option available for gateway modules only, Continue?");
    TestPrompt().Clear();
    TestPrompt().Answer(mrCancel);
    Window->MenuItem_ReadUserType->trigger();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{question});
    // No module answers here: the protocol is not recognised.
    TestPrompt().Clear();
    TestPrompt().Answer(mrOk);
    Window->MenuItem_ReadUserType->trigger();
    EXPECT_EQ(TestPrompt().Texts().value(0), question);
    // The question comes first and the result last. Only these two texts are compared, so prompts
    // in between would not fail the test.
    EXPECT_EQ(TestPrompt().Texts().last(), QStringLiteral("Configured Protocol Driver is: Unknown Protocol Type"));
}

TEST_F(UnitCommands, ARunOnAUnitEndsWithTheProgramsBeep)
{
    // This looks only at what the program has put into the seam; no unit is run here.
    EXPECT_TRUE(UnitFormsSeam().Get().Beep);
}

TEST_F(UnitCommands, LoadingANewSerialUnitAlwaysEnablesTheFrameAgain)
{
    NewProject(QStringLiteral("Serial"));
    ASSERT_TRUE(AddUnit(QStringLiteral("Host"), 10));
    Reopen();
    TFrame_UnitsSerial frame(*Window->WindowInterface);
    frame.show();
    struct TCase
    {
        const char* Name;
        std::function<bool(bool)> Load;
    };
    const std::vector<TCase> cases = {
        {"read", [](bool) { return true; }},
        {"refused", [](bool) { return false; }},
        {"raising", [](bool) -> bool { throw Exception(QStringLiteral("Module silent")); }},
    };
    int address = 100;
    // The count starts at 1 for the host and grows only with the "read" case. The host's serial
    // children are therefore always units - 1: one after the first pass, and still one after both
    // failures.
    int units = 1;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The host's serial node is selected anew on each pass, since a load may move the
        // selection and the command needs to know the host.
        ASSERT_TRUE(Tree().SelectNode(SerialUnitsOf(QStringLiteral("Host"))));
        bool enabledDuring = true;
        Script().Load = [&](bool newUnit) {
            enabledDuring = frame.isEnabled();
            return c.Load(newUnit);
        };
        Dialogs.PickAnswer = true;
        // Each pass takes the next address, 100, 101 and 102, so the unit kept from the "read"
        // case does not clash with the later ones.
        Dialogs.PickedAddress = address++;
        {
            TScriptedModal modal;
            modal.Expect<TTheUnitType_Form>(
                [](TTheUnitType_Form& form) { ChooseType(form, QStringLiteral("Serial Unit")); });
            frame.LoadSerialUnit_BitBtn->click();
        }
        EXPECT_FALSE(enabledDuring);
        EXPECT_TRUE(frame.isEnabled());
        EXPECT_FALSE(TheProgress().IsShowing());
        // Name is a const char*, and comparing it directly with a literal would compare addresses.
        // Making a std::string of it compares the characters.
        if (std::string(c.Name) == "read")
            ++units;
        EXPECT_EQ(Units().GetCount(), units);
        EXPECT_EQ(SerialUnitsOf(QStringLiteral("Host"))->GetCount(), units - 1);
    }
}

} // namespace
} // namespace tarvix::test
