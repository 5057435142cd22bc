// The load and program windows of an N8 unit: their registration, the file
// kinds, and whole transfers against the telnet and FTP peers.
#include "n8model/N8UnitTestSupport.h"

#include "common/ScriptedModal.h"
#include "comms/N8TestSupport.h"
#include "comms/n8/CommsThreadN8.h"
#include "comms/n8/ConnectionHistory.h"
#include "comms/n8/EthernetConnection.h"
#include "n8model/N8ViewClasses.h"
#include "peers/FtpPeer.h"
#include "peers/N8TelnetPeer.h"
#include "views/n8connect/UnitConnectForm.h"
#include "views/n8connect/UnitConnectionFrame.h"
#include "views/n8connect/UnitLoadForm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using namespace tarvix::test;
using tarvix::peers::TFtpPeer;
using tarvix::peers::TN8TelnetPeer;

// Registers the connection windows for the length of a test and lets the unit itself make them.
// Window returns a window that is loaded but not shown, so tests work its controls directly and
// read result() afterwards.
class TUnitLoadFormTest : public TN8ProjectTest
{
protected:
    void SetUp() override
    {
        TN8ProjectTest::SetUp();
        // The registrations go into this scope, so it has to exist before
        // RegisterUnitConnectionForms runs. TearDown ends it before the base class takes its own
        // set-up down.
        FForms.emplace();
        RegisterUnitConnectionForms(*FForms);
        Unit = AddN8(12);
        ASSERT_NE(Unit, nullptr);
        History = ConnectionHistoryOf(Unit);
        ASSERT_NE(History, nullptr);
    }
    void TearDown() override
    {
        FForms.reset();
        TN8ProjectTest::TearDown();
    }
    // The window the unit makes, loaded as the unit shows it.
    template <class TForm> std::unique_ptr<TForm> Window(bool program)
    {
        std::unique_ptr<IUnitLoadForm> form =
            program ? Unit->CreateProgramForm(nullptr) : Unit->CreateLoadForm(nullptr);
        // The unit hands out the interface type. The cast gives nullptr when it made another kind
        // of window, and form still owns and deletes that one.
        auto* window = dynamic_cast<TForm*>(form.get());
        if (!window)
            return nullptr;
        // Ownership passes to the pointer returned below. Without the release both smart pointers
        // would delete the window.
        form.release();
        window->LoadView();
        return std::unique_ptr<TForm>(window);
    }

    TUnitN8* Unit = nullptr;
    TConnectionHistory* History = nullptr;
    QTemporaryDir Folder;

private:
    std::optional<TServiceScope> FForms;
};

TEST_F(TUnitLoadFormTest, TheUnitMakesTheRegisteredWindows)
{
    std::unique_ptr<TForm_ViewUnitLoad> load = Window<TForm_ViewUnitLoad>(false);
    ASSERT_NE(load, nullptr);
    // The program window derives from the load window, so the cast in Window would accept either.
    // This check proves that the plain load window was made.
    EXPECT_EQ(dynamic_cast<TForm_ViewUnitProgram*>(load.get()), nullptr);
    EXPECT_EQ(load->windowTitle(), "Load Unit");
    EXPECT_FALSE(load->IsProgram());
    EXPECT_TRUE(load->FrameConnection->ComboBox_SelectConfVersion->isHidden());
    std::unique_ptr<TForm_ViewUnitProgram> program = Window<TForm_ViewUnitProgram>(true);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->windowTitle(), "Program Unit");
    EXPECT_TRUE(program->IsProgram());
    EXPECT_TRUE(program->FrameConnection->SaveDialogs);
    EXPECT_EQ(program->stProgress->text(), QString());
}

TEST_F(TUnitLoadFormTest, TheWindowOpensOnTheKindLastUsed)
{
    // Hidden kinds are reached by their stored name and case does not matter. A name that gives no
    // known kind leaves the window on Ethernet.
    const struct
    {
        const char* Stored;
        int Kind;
    } cases[] = {{"asFile", ckFile},
                 {"ASRADIO", ckRadio},
                 {"asUSB_boot", ckUSBBoot},
                 {"asUnknown", ckEthernet},
                 {"", ckEthernet}};
    for (const auto& c : cases) {
        History->SetOpProgLast(QString::fromLatin1(c.Stored));
        std::unique_ptr<TForm_ViewUnitProgram> program = Window<TForm_ViewUnitProgram>(true);
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->FrameConnection->Kind, c.Kind) << c.Stored;
    }
}

TEST_F(TUnitLoadFormTest, LoadingAMissingFileChangesNothing)
{
    Unit->SetUnitName(QStringLiteral("Kept"));
    std::unique_ptr<TForm_ViewUnitLoad> load = Window<TForm_ViewUnitLoad>(false);
    ASSERT_NE(load, nullptr);
    load->FrameConnection->rbFile->click();
    // The message has to repeat the path as entered, with its '..' part unresolved.
    const QString path = QStringLiteral("missing dir/../none.xml");
    load->FrameConnection->edEthernetFileName->setText(path);
    TestPrompt().Clear();
    load->BitBtn_OK->click();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{"File \"missing dir/../none.xml\" not Found"});
    EXPECT_EQ(Unit->GetUnitName(), "Kept");
    EXPECT_EQ(History->GetOpProgLast(), QString());
    // 0 is neither mrOk nor mrCancel: the window is still open for another try.
    EXPECT_EQ(load->result(), 0);
}

TEST_F(TUnitLoadFormTest, ProgrammingANewFileSavesVersion257AndRemembersTheFile)
{
    // Starts the history on another kind, so asFile at the end can only have been written by this
    // save.
    History->SetOpProgLast(QStringLiteral("asEthernet"));
    std::unique_ptr<TForm_ViewUnitProgram> program = Window<TForm_ViewUnitProgram>(true);
    ASSERT_NE(program, nullptr);
    program->FrameConnection->rbFile->click();
    const QString path = Folder.filePath(QStringLiteral("unit.xml"));
    program->FrameConnection->edEthernetFileName->setText(path);
    TestPrompt().Clear();
    program->BitBtn_OK->click();
    EXPECT_EQ(TestPrompt().Texts(), QStringList{"Configuration saved to file"}) << "no overwrite question";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("Version_minor")) << text.left(400).toStdString();
    EXPECT_EQ(program->result(), mrOk);
    EXPECT_EQ(History->GetOpProgLast(), "asFile");
    EXPECT_EQ(History->GetFileSaveLoadLastSuccessful(), path);

    // Loading it back into the unit.
    std::unique_ptr<TForm_ViewUnitLoad> load = Window<TForm_ViewUnitLoad>(false);
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->FrameConnection->Kind, ckFile);
    EXPECT_EQ(load->FrameConnection->edEthernetFileName->text(), path);
}

// "Select File" naming a folder: the program window's save fails and says
// so as every failed save does, and nothing is remembered.
TEST_F(TUnitLoadFormTest, ProgrammingIntoAFolderIsReportedAsAFailedSave)
{
    std::unique_ptr<TForm_ViewUnitProgram> program = Window<TForm_ViewUnitProgram>(true);
    ASSERT_NE(program, nullptr);
    program->FrameConnection->rbFile->click();
    const QString folder = Folder.filePath(QStringLiteral("configs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    TestPrompt().Clear();
    // The picker's answer is queued before the click that asks for it. The field must then take
    // the folder over, or the save below would test another path.
    TestPrompt().AnswerText(folder);
    program->FrameConnection->btnSelectEthernetFile->click();
    ASSERT_EQ(program->FrameConnection->edEthernetFileName->text(), folder);
    TestPrompt().Clear();
    program->BitBtn_OK->click();
    const QStringList shown = TestPrompt().Texts();
    ASSERT_EQ(shown.size(), 1) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("ERROR: Configuration save to file failed\r\n\r\n")))
        << shown[0].toStdString();
    // The fixed opening must be followed by more text, so the length is compared with that of the
    // opening alone.
    EXPECT_GT(shown[0].size(), QStringLiteral("ERROR: Configuration save to file failed\r\n\r\n").size())
        << "what stopped the save is told with it";
    EXPECT_NE(program->result(), mrOk);
    EXPECT_TRUE(program->isEnabled());
    EXPECT_EQ(History->GetFileSaveLoadLastSuccessful(), QString());
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// ---- Whole transfers against the peers ----

class TUnitTransferWindowTest : public TUnitLoadFormTest
{
protected:
    void SetUp() override
    {
        TUnitLoadFormTest::SetUp();
        // The peers are members, so they exist and know their ports before SetUp runs. Installing
        // these ports sends the windows' workers to the peers on the local machine instead of to a
        // unit.
        TN8Ports ports;
        ports.Telnet = Telnet.Port();
        ports.Ftp = Ftp.Port();
        ports.USBUnit = 0x7F000001;
        ports.Timeouts = TestTimeouts();
        FPorts.emplace(N8PortsSeam(), ports);
        // The unit was added as 12 in the base SetUp and the peer reports 12 as its UnitAddress,
        // so project, unit and peer agree.
        Project->SetSystemAddress(12);
        Telnet.UpdateScript([](tarvix::peers::TN8PeerScript& script) {
            // Minor version 1 goes with the 257 the tests write their files in: 257 is 256 + 1,
            // and TProgramVersionTest shows 256 giving minor 0 and 257 giving minor 1.
            script.Config["N8Config.Configuration.Version_minor"] = "1";
            script.Config["N8Config.KAVROProtocol.UnitAddress"] = "12";
        });
        // The program opens these windows inside a command (the page's
        // Program Unit and Load Unit): what they store belongs to it.
        FCommand.emplace(Project.get());
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp. The command was given a plain pointer to the
        // project, so it must end before the base tear-down.
        FCommand.reset();
        FPorts.reset();
        TUnitLoadFormTest::TearDown();
    }

    TN8TelnetPeer Telnet;
    TFtpPeer Ftp;

private:
    std::optional<TScopedInstall<TN8Ports>> FPorts;
    std::optional<TProjectChangeScope> FCommand;
};

TEST_F(TUnitTransferWindowTest, ProgramOverEthernetThenReadBackRecordsTheKind)
{
    QByteArray current;
    ASSERT_TRUE(Unit->WriteUnitConfigurationToStream(nullptr, current, {0, 257}));
    // Programming first reads the unit's current file, so one has to be waiting on the FTP peer.
    // Without it the worker stops to ask whether to go on.
    Ftp.WriteFile("/mnt/fat/config.conf", current.toStdString());

    TScriptedModal modal;
    // ShowProgramForm returns only when its window closes, so what to do in the window is queued
    // beforehand and runs while the window is open.
    modal.Expect<TForm_ViewUnitProgram>([](TForm_ViewUnitProgram& form) {
        form.FrameConnection->rbEthernet->click();
        form.FrameConnection->ComboEthernetAddr->setEditText(QStringLiteral("127.0.0.1"));
        form.BitBtn_OK->click();
        // The click returns while the worker is still busy, so the button can be checked before
        // the transfer ends.
        EXPECT_FALSE(form.BitBtn_OK->isEnabled()) << "while the worker runs";
    });
    TestPrompt().Clear();
    TestPrompt().SetLenient(true);
    EXPECT_EQ(Unit->ShowProgramForm(nullptr), mrOk) << TestPrompt().Texts().join('|').toStdString();
    EXPECT_TRUE(modal.ScriptUsedUp());
    EXPECT_EQ(History->GetOpProgLast(), "asEthernet");
    EXPECT_FALSE(Ftp.ReadFile("/mnt/fat/config.conf").empty());
    EXPECT_FALSE(TestPrompt().Texts().join('|').contains("un-pluging")) << "no USB advice after Ethernet";
}

TEST_F(TUnitTransferWindowTest, AfterAUSBTransferTheNextWindowOpensOnUSB)
{
    QByteArray current;
    ASSERT_TRUE(Unit->WriteUnitConfigurationToStream(nullptr, current, {0, 257}));
    Ftp.WriteFile("/mnt/fat/config.conf", current.toStdString());
    std::unique_ptr<TForm_ViewUnitProgram> program = Window<TForm_ViewUnitProgram>(true);
    ASSERT_NE(program, nullptr);
    TFrame_ViewUnitConnection& frame = *program->FrameConnection;
    // The fixture tree keeps the test from looking at adapters of the machine it runs on.
    frame.USBSetup.SysfsRoot = FixturePath(QStringLiteral("sysfs/none"));
    frame.rbUSB_External->click();
    // With no adapter in the fixture the click leaves the frame not ready, so readiness is set by
    // hand, and only after the click.
    frame.USBReady = true;
    TestPrompt().Clear();
    TestPrompt().SetLenient(true);
    program->BitBtn_OKClick();
    ASSERT_NE(program->Worker(), nullptr);
    // The worker finishing and the window taking its result are two steps, so both are waited for.
    // The 60 seconds are a limit, not a delay.
    EXPECT_TRUE(WaitUntil([&] { return program->Worker()->IsFinished() && program->result() != 0; }, 60000));
    EXPECT_EQ(program->Worker()->GetState(), tsFinished) << program->stProgress->text().toStdString();
    EXPECT_EQ(program->result(), mrOk);
    EXPECT_TRUE(TestPrompt().Texts().join('|').contains("Please reset the USB connection by un-pluging it."));
    EXPECT_EQ(History->GetOpProgLast(), "asUSB_Ext");

    std::unique_ptr<TForm_ViewUnitLoad> next = Window<TForm_ViewUnitLoad>(false);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->FrameConnection->Kind, ckUSBExternal);
    EXPECT_FALSE(next->FrameConnection->edUSB_Status->text().isEmpty()) << "refreshed";
}

} // namespace

namespace {

using namespace tarvix::test;

class TUnitHeldTransferTest : public TUnitTransferWindowTest
{
protected:
    // A program window whose worker is held by the unit's shell.
    std::unique_ptr<TForm_ViewUnitProgram> StartHeld()
    {
        // The hold is set before the window starts, so the worker cannot get past this command
        // first.
        Telnet.UpdateScript(
            [](tarvix::peers::TN8PeerScript& s) { s.HoldCommand = "cfg read N8Config.identification.DeviceName"; });
        std::unique_ptr<TForm_ViewUnitProgram> program = Window<TForm_ViewUnitProgram>(true);
        if (!program)
            return nullptr;
        program->FrameConnection->rbEthernet->click();
        program->FrameConnection->ComboEthernetAddr->setEditText(QStringLiteral("127.0.0.1"));
        TestPrompt().Clear();
        TestPrompt().SetLenient(true);
        program->BitBtn_OKClick();
        // Once the peer has counted the command, the worker is known to be in the middle of the
        // transfer. The check is an EXPECT because ASSERT only works in functions returning void.
        EXPECT_TRUE(
            WaitUntil([&] { return Telnet.CountOf("cfg read N8Config.identification.DeviceName") > 0; }, 20000));
        return program;
    }
};

TEST_F(TUnitHeldTransferTest, CancelWhileRunningOnlyEndsTheWorkerASecondCancelCloses)
{
    std::unique_ptr<TForm_ViewUnitProgram> program = StartHeld();
    ASSERT_NE(program, nullptr);
    ASSERT_NE(program->Worker(), nullptr);
    EXPECT_FALSE(program->BitBtn_OK->isEnabled());
    program->BitBtn_Cancel->click();
    EXPECT_EQ(program->result(), 0) << "the window stays open";
    EXPECT_TRUE(WaitUntil([&] { return program->Worker()->IsFinished() && program->BitBtn_OK->isEnabled(); }, 20000));
    EXPECT_EQ(program->Worker()->GetState(), tsCancelled);
    EXPECT_EQ(program->result(), 0);
    // A cancelled transfer is not remembered, unlike a finished one.
    EXPECT_EQ(History->GetOpProgLast(), QString());
    // With no worker left, the same button now closes the window.
    program->BitBtn_Cancel->click();
    EXPECT_EQ(program->result(), mrCancel);
}

TEST_F(TUnitHeldTransferTest, DestroyingTheWindowEndsARunningWorker)
{
    std::unique_ptr<TForm_ViewUnitProgram> program = StartHeld();
    ASSERT_NE(program, nullptr);
    bool destroyed = false;
    // The window is destroyed from the event loop that WaitUntil runs, with the worker still held
    // at its command. destroyed turns true only once the reset has returned, so the destructor has
    // to end the worker without any help from the peer.
    QTimer::singleShot(0, [&] {
        program.reset();
        destroyed = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return destroyed; }, 20000));
}

} // namespace

namespace {

using namespace tarvix::test;

TEST_F(TUnitTransferWindowTest, ProgramThenLoadIntoANewUnitGivesTheSameConfiguration)
{
    QByteArray current;
    ASSERT_TRUE(Unit->WriteUnitConfigurationToStream(nullptr, current, {0, 257}));
    Ftp.WriteFile("/mnt/fat/config.conf", current.toStdString());
    // Name and password are changed after the peer got its file, so finding the new name there
    // later proves that the program run wrote it.
    Unit->SetUnitName(QStringLiteral("Station South"));
    Unit->FieldOf(QStringLiteral("Password"))->SetValue(QStringLiteral("n3w-pass"));
    // A unit made from a connected one starts with the default sensitivity
    // blocks, which an empty table read from the file does not clear.
    Unit->ResetSensitivityBlocks();
    // This password comes first in the list of logins to try. After the transfer the unit's own
    // password is the last programmed one, and the history holds both.
    History->SetPasswordLastSuccessful(QStringLiteral("vosk"));

    auto runOnPeer = [](auto& form) {
        form.FrameConnection->rbEthernet->click();
        form.FrameConnection->ComboEthernetAddr->setEditText(QStringLiteral("127.0.0.1"));
        form.BitBtn_OK->click();
    };
    TScriptedModal modal;
    modal.Expect<TForm_ViewUnitProgram>(runOnPeer);
    TestPrompt().Clear();
    TestPrompt().SetLenient(true);
    ASSERT_EQ(Unit->ShowProgramForm(nullptr), mrOk) << TestPrompt().Texts().join('|').toStdString();
    EXPECT_EQ(History->GetOpProgLast(), "asEthernet");
    // The password written is the one tried after the last successful one.
    EXPECT_EQ(History->GetPasswordLastProgrammed(), "n3w-pass");
    const QString written = QString::fromStdString(Ftp.ReadFile("/mnt/fat/config.conf"));
    EXPECT_TRUE(written.contains("Station South"));

    // Read back into a new unit.
    Telnet.UpdateScript([](tarvix::peers::TN8PeerScript& script) {
        // The telnet peer answers from its script, not from the file sent by FTP, so the new name
        // has to be entered here too.
        script.Config["N8Config.identification.DeviceName"] = "Station South";
    });
    modal.Expect<TForm_ViewUnitLoad>([&](TForm_ViewUnitLoad& form) {
        EXPECT_EQ(form.SourceUnit, Unit);
        runOnPeer(form);
        // Last successful, last programmed; the default equals the first.
        ASSERT_EQ(DefaultN8LoginPassword(), "vosk");
        // Three candidates go in: vosk, n3w-pass and the default vosk. The repeat is dropped and
        // two remain.
        EXPECT_EQ(form.LoginList.Count(), 2);
        // EXPECT_EQ does not stop the function, so this guard keeps entry 1 from being read when
        // the list is shorter.
        if (form.LoginList.Count() == 2) {
            EXPECT_EQ(form.LoginList.Password(0), "vosk");
            EXPECT_EQ(form.LoginList.Password(1), "n3w-pass");
        }
    });
    std::unique_ptr<TUnitBase> created;
    // The load window opens inside this call, and the new unit comes back through the pointer,
    // which stays null unless a unit was handed over.
    Unit->CreateFromConnectedUnit(nullptr, false, &created);
    ASSERT_NE(created, nullptr) << TestPrompt().Texts().join('|').toStdString();
    EXPECT_TRUE(modal.ScriptUsedUp());
    const QStringList theirs = QString::fromUtf8(SavedDocument(*created)).split('\n');
    const QStringList ours = QString::fromUtf8(SavedDocument(*Unit)).split('\n');
    EXPECT_EQ(theirs.size(), ours.size());
    // qMin keeps the loop inside the shorter document when the line counts differ, so the first
    // differing line is still shown.
    for (int i = 0; i < qMin(theirs.size(), ours.size()); ++i)
        EXPECT_EQ(theirs[i], ours[i]) << "line " << i;
}

TEST_F(TUnitHeldTransferTest, TheLoginListIsRebuiltFromTheHistoryWithoutDuplicates)
{
    History->SetPasswordLastSuccessful(QString());
    // The candidates are the empty last successful password, then the default twice, as last
    // programmed and as default. Two entries remain, in that order.
    History->SetPasswordLastProgrammed(DefaultN8LoginPassword());
    std::unique_ptr<TForm_ViewUnitProgram> program = StartHeld();
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(program->LoginList.Count(), 2);
    EXPECT_EQ(program->LoginList.Password(0), QString()) << "an empty password is a candidate";
    EXPECT_EQ(program->LoginList.Password(1), DefaultN8LoginPassword());
    EXPECT_EQ(program->LoginList.Name(0), DefaultN8LoginName());
}

} // namespace

namespace {

using namespace tarvix::test;

TEST_F(TUnitTransferWindowTest, ConnectRecordsTheAddressAndKindOfAnAcceptedConnection)
{
    History->SetOpDiagLast(QStringLiteral("asEthernet"));
    TForm_ViewUnitConnect dialog(nullptr, Unit);
    dialog.LoadView();
    EXPECT_EQ(dialog.windowTitle(), "Connect to Unit");
    EXPECT_EQ(dialog.BitBtn_OK->text(), "Connect");
    dialog.FrameConnection->ComboEthernetAddr->setEditText(QStringLiteral("127.0.0.1"));
    TestPrompt().Clear();
    TestPrompt().SetLenient(true);
    // Connecting is over when the click returns, unlike a transfer, so the result is read at once.
    dialog.BitBtn_OK->click();
    EXPECT_EQ(dialog.result(), mrOk) << TestPrompt().Texts().join('|').toStdString();
    EXPECT_EQ(History->GetEthernetIPAddressLastSuccessful(), 0x7F000001u);
    EXPECT_EQ(History->GetOpDiagLast(), "asEthernet");
    ASSERT_NE(dialog.Connection, nullptr);
    EXPECT_TRUE(dialog.Connection->IsConnected());
    // An accepted connection stays open after the dialog has its result, so the test closes it.
    dialog.Connection->Close();
}

// The unit judges the device the connection reached: an N8 unit refuses a
// mesh unit and the dialog stays open; the mesh unit answers through the unit
// base, which accepts it.
TEST_F(TUnitTransferWindowTest, ConnectLetsTheUnitJudgeTheDeviceItReached)
{
    Telnet.UpdateScript(
        [](tarvix::peers::TN8PeerScript& script) { script.Config["N8Config.identification.ProductName"] = "N8M"; });
    TUnitN8M* mesh = AddN8M(14);
    ASSERT_NE(mesh, nullptr);
    // Both rows reach the same peer, which calls itself N8M. Only the unit that judges it differs:
    // the N8 refuses and leaves the result at 0, the mesh unit accepts with mrOk.
    const struct
    {
        TUnit* Unit;
        int Result;
        bool Refused;
    } cases[] = {{Unit, 0, true}, {mesh, mrOk, false}};
    for (const auto& c : cases) {
        TConnectionHistory* history = ConnectionHistoryOf(c.Unit);
        ASSERT_NE(history, nullptr);
        TForm_ViewUnitConnect dialog(nullptr, c.Unit);
        dialog.LoadView();
        dialog.FrameConnection->ComboEthernetAddr->setEditText(QStringLiteral("127.0.0.1"));
        TestPrompt().Clear();
        TestPrompt().SetLenient(true);
        dialog.BitBtn_OK->click();
        const QString name = c.Unit->GetTypeName();
        EXPECT_EQ(dialog.result(), c.Result) << name.toStdString() << TestPrompt().Texts().join('|').toStdString();
        EXPECT_EQ(TestPrompt().Texts().join('|').contains(QStringLiteral("The connected device is not a 'N8'")),
                  c.Refused)
            << name.toStdString();
        EXPECT_EQ(history->GetOpDiagLast(), c.Refused ? QString() : QStringLiteral("asEthernet")) << name.toStdString();
        EXPECT_FALSE(dialog.Busy);
        if (dialog.Connection)
            dialog.Connection->Close();
    }
}

TEST_F(TUnitTransferWindowTest, AFailedConnectionKeepsTheDialogOpenWithoutTheUSBAdvice)
{
    // A port nobody listens on.
    TN8Ports ports = N8PortsSeam().Get();
    {
        // The peer lives only for this block: it takes a free port and gives it up when destroyed,
        // so the number kept in ports leads to a closed port.
        TN8TelnetPeer gone;
        ports.Telnet = gone.Port();
    }
    // Laid over the fixture's ports until the test ends. It is a local, so it goes before TearDown
    // removes the ones beneath.
    TScopedInstall<TN8Ports> closed(N8PortsSeam(), ports);
    TForm_ViewUnitConnect dialog(nullptr, Unit);
    dialog.LoadView();
    dialog.FrameConnection->ComboEthernetAddr->setEditText(QStringLiteral("127.0.0.1"));
    TestPrompt().Clear();
    TestPrompt().SetLenient(true);
    dialog.BitBtn_OK->click();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(TestPrompt().Texts(), QStringList{"Connection failed - Bad Connection"});
    EXPECT_EQ(History->GetOpDiagLast(), QString());
    EXPECT_FALSE(dialog.Busy);
    EXPECT_TRUE(dialog.FrameConnection->isEnabled());
}

} // namespace

namespace {

using namespace tarvix::test;

TEST_F(TUnitTransferWindowTest, AFailedReadResetsTheUnitOnlyAfterProcessingBegan)
{
    struct TCase
    {
        const char* What;
        bool FilePresent;
        bool Reset;
    };
    // In the first row the file never arrives, so the unit is left as it was. In the second it
    // arrives and processing begins, so the failure comes too late to keep the old values.
    const TCase cases[] = {{"no file on the unit", false, false}, {"a broken file", true, true}};
    for (const TCase& c : cases) {
        Unit->FieldOf(QStringLiteral("Location"))->SetValue(QStringLiteral("Pump house 3"));
        if (c.FilePresent)
            Ftp.WriteFile("/mnt/fat/config.conf", "<?xml version=\"1.0\"?>\n<group name=\"N8Config\"><broken");
        else
            Ftp.RemoveFile("/mnt/fat/config.conf");
        std::unique_ptr<TForm_ViewUnitLoad> load = Window<TForm_ViewUnitLoad>(false);
        ASSERT_NE(load, nullptr);
        load->FrameConnection->rbEthernet->click();
        load->FrameConnection->ComboEthernetAddr->setEditText(QStringLiteral("127.0.0.1"));
        TestPrompt().Clear();
        TestPrompt().SetLenient(true);
        load->BitBtn_OKClick();
        ASSERT_NE(load->Worker(), nullptr);
        EXPECT_TRUE(WaitUntil([&] { return load->Worker()->IsFinished() && load->BitBtn_OK->isEnabled(); }, 60000))
            << c.What;
        EXPECT_EQ(load->Worker()->GetState(), tsFailed) << c.What << ": " << load->stProgress->text().toStdString();
        EXPECT_EQ(load->Worker()->GetConfigProcessed(), c.Reset) << c.What;
        // The comparison asks whether the mark is gone and must match Reset: with no file the
        // Location is still Pump house 3, so the left side is false, as the row says.
        EXPECT_EQ(Unit->FieldOf(QStringLiteral("Location"))->GetValue() != QStringLiteral("Pump house 3"), c.Reset)
            << c.What;
        EXPECT_EQ(load->result(), 0) << c.What;
    }
}

} // namespace

namespace {

using namespace tarvix::test;

// The minor version a program window writes into a new file.
QString MinorVersionOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("no file");
    const QString text = QString::fromUtf8(file.readAll());
    // The search for the value starts at the item, so the value of an earlier item is not taken.
    // Both positions are tested afterwards, since indexOf gives -1 when nothing is found.
    const qsizetype item = text.indexOf(QStringLiteral("<item name=\"Version_minor\">"));
    const qsizetype value = text.indexOf(QStringLiteral("<val>"), item);
    if (item < 0 || value < 0)
        return QStringLiteral("no version");
    // The opening tag is 5 characters long. With value at 100 and the next tag at 106, the text
    // taken is 106 - 100 - 5 = 1 character, starting at 105.
    return text.mid(value + 5, text.indexOf(QLatin1Char('<'), value + 5) - value - 5);
}

class TProgramVersionTest : public TUnitLoadFormTest
{
protected:
    QByteArray ExtraSettings() const override
    {
        // The two lists pair up by position: Old firmware is 256, New firmware 257. The default
        // index counts from 0, so 1 is New firmware.
        return "ConfigVersionOptions=Old firmware, New firmware\nConfigVersionValues=256, 257\n"
               "ConfigVersionDefaultIndex=1\n";
    }
};

TEST_F(TProgramVersionTest, TheSelectedOptionGivesTheVersionOfTheFile)
{
    // Option 0 gives 256, written as minor 0, and option 1 gives 257, written as minor 1. With
    // nothing selected, index -1, the file gets minor 1 as well.
    const struct
    {
        int Selected;
        const char* Minor;
    } cases[] = {{0, "0"}, {1, "1"}, {-1, "1"}};
    for (const auto& c : cases) {
        std::unique_ptr<TForm_ViewUnitProgram> program = Window<TForm_ViewUnitProgram>(true);
        ASSERT_NE(program, nullptr);
        program->FrameConnection->rbFile->click();
        EXPECT_FALSE(program->FrameConnection->ComboBox_SelectConfVersion->isHidden());
        EXPECT_EQ(program->FrameConnection->ComboBox_SelectConfVersion->currentIndex(), 1);
        program->FrameConnection->ComboBox_SelectConfVersion->setCurrentIndex(c.Selected);
        // Each row gets a file of its own: -1, 0 and 1 give v0.xml, v1.xml and v2.xml. No row
        // meets an existing file, which could raise an overwrite question.
        const QString path = Folder.filePath(QStringLiteral("v%1.xml").arg(c.Selected + 1));
        program->FrameConnection->edEthernetFileName->setText(path);
        TestPrompt().Clear();
        TestPrompt().SetLenient(true);
        program->BitBtn_OK->click();
        EXPECT_EQ(program->result(), mrOk) << c.Selected << TestPrompt().Texts().join('|').toStdString();
        EXPECT_EQ(MinorVersionOf(path), QString::fromLatin1(c.Minor)) << c.Selected;
    }
}

} // namespace

namespace {

using namespace tarvix::test;

// The worker is inside a window-thread question nobody has answered yet
// (whether to go on without the unit's current file) when the window is
// destroyed: the destruction answers it and ends the worker.
TEST_F(TUnitTransferWindowTest, DestroyingTheWindowWhileTheWorkerWaitsForAnAnswerEndsIt)
{
    // With the unit's file gone the worker's read fails, and that failure is what leads to the
    // question.
    Ftp.RemoveFile("/mnt/fat/config.conf");
    std::unique_ptr<TForm_ViewUnitProgram> program = Window<TForm_ViewUnitProgram>(true);
    ASSERT_NE(program, nullptr);
    program->FrameConnection->rbEthernet->click();
    program->FrameConnection->ComboEthernetAddr->setEditText(QStringLiteral("127.0.0.1"));
    TestPrompt().Clear();
    TestPrompt().SetLenient(true);
    bool readFailed = false;
    QObject::connect(program.get(), &TForm_ViewUnitLoad::StatusLineChanged, [&readFailed](const QString& text) {
        readFailed = readFailed || text.startsWith(QStringLiteral("Read configuration file - Failed"));
    });
    program->BitBtn_OKClick();
    ASSERT_NE(program->Worker(), nullptr);
    // Let the worker's calls through one at a time until it reports the
    // failed read; its question follows at once and waits.
    QElapsedTimer clock;
    clock.start();
    while (!readFailed && clock.elapsed() < 30000) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    ASSERT_TRUE(readFailed) << program->stProgress->text().toStdString();
    // No events are handled during this sleep. The worker has time to reach its question and then
    // waits, because the window thread is not there to show it.
    QThread::msleep(200);
    const QString question = QStringLiteral("Error reading the modules configuration file!");
    ASSERT_FALSE(TestPrompt().Texts().join(u'|').contains(question)) << "not answered yet";

    clock.restart();
    // The test runs in the window thread, so the destructor has to deal with the worker's waiting
    // call itself. If it only waited for the worker, each would wait for the other without end.
    program.reset();
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_TRUE(TestPrompt().Texts().join(u'|').contains(question)) << "answered while the window went away";
    EXPECT_EQ(History->GetOpProgLast(), QString());
}

} // namespace

namespace {

using namespace tarvix::test;

// The hidden radio kind, reached through the remembered kind, writes over
// the peers like Ethernet and is remembered as itself.
TEST_F(TUnitTransferWindowTest, ARadioTransferRunsTheWorkerAndIsRemembered)
{
    QByteArray current;
    ASSERT_TRUE(Unit->WriteUnitConfigurationToStream(nullptr, current, {0, 257}));
    Ftp.WriteFile("/mnt/fat/config.conf", current.toStdString());
    Unit->FieldOf(QStringLiteral("Password"))->SetValue(QStringLiteral("radio-pass"));
    // No visible button leads to the radio kind, so it is chosen through the history, which the
    // window reads while loading.
    History->SetOpProgLast(QStringLiteral("asRadio"));
    std::unique_ptr<TForm_ViewUnitProgram> program = Window<TForm_ViewUnitProgram>(true);
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(program->FrameConnection->Kind, ckRadio);
    EXPECT_TRUE(program->FrameConnection->rbRadio->isHidden());
    // The radio kind takes its address from a box of its own, not from the Ethernet one.
    program->FrameConnection->cbRadioIP->setEditText(QStringLiteral("127.0.0.1"));
    TestPrompt().Clear();
    TestPrompt().SetLenient(true);
    program->BitBtn_OK->click();
    ASSERT_NE(program->Worker(), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return program->Worker()->IsFinished() && program->result() != 0; }, 60000));
    EXPECT_EQ(program->Worker()->GetState(), tsFinished) << program->stProgress->text().toStdString();
    EXPECT_EQ(program->result(), mrOk);
    EXPECT_EQ(History->GetOpProgLast(), "asRadio");
    EXPECT_EQ(History->GetPasswordLastProgrammed(), "radio-pass");
    EXPECT_FALSE(TestPrompt().Texts().join('|').contains("un-pluging"));
    EXPECT_TRUE(QString::fromStdString(Ftp.ReadFile("/mnt/fat/config.conf")).contains("radio-pass"));
}

// The hidden USB boot kind writes the configuration into the file picked
// on the drive; the next load window offers that file and reads it back.
TEST_F(TUnitTransferWindowTest, AUSBBootTransferWritesTheFileAndReadsItBack)
{
    History->SetOpProgLast(QStringLiteral("asUSB_boot"));
    const QString path = Folder.filePath(QStringLiteral("boot/config.xml"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    auto* location = Unit->FieldOf(QStringLiteral("Location"));
    location->SetValue(QStringLiteral("Borehole 7"));
    {
        std::unique_ptr<TForm_ViewUnitProgram> program = Window<TForm_ViewUnitProgram>(true);
        ASSERT_NE(program, nullptr);
        ASSERT_EQ(program->FrameConnection->Kind, ckUSBBoot);
        TestPrompt().Clear();
        TestPrompt().AnswerText(path);
        program->FrameConnection->btnSelectUSBFile->click();
        EXPECT_EQ(program->FrameConnection->USBPath, path);
        program->BitBtn_OK->click();
        EXPECT_EQ(program->result(), mrOk) << TestPrompt().Texts().join('|').toStdString();
        // The file is written before the click returns, so there is no worker and nothing to wait
        // for.
        EXPECT_EQ(program->Worker(), nullptr) << "a file kind runs in the window";
    }
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(History->GetOpProgLast(), "asUSB_boot");
    EXPECT_EQ(History->GetUSBMSDPathLastSuccessful(), path);

    // Overwritten after the save, so the old value at the end can only have come from the file.
    location->SetValue(QStringLiteral("changed since"));
    std::unique_ptr<TForm_ViewUnitLoad> load = Window<TForm_ViewUnitLoad>(false);
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->FrameConnection->Kind, ckUSBBoot);
    EXPECT_EQ(load->FrameConnection->ComboUSBPath->currentText(), path);
    TestPrompt().Clear();
    TestPrompt().SetLenient(true);
    load->BitBtn_OK->click();
    EXPECT_EQ(load->result(), mrOk) << TestPrompt().Texts().join('|').toStdString();
    EXPECT_EQ(location->GetValue(), QStringLiteral("Borehole 7"));
}

} // namespace
