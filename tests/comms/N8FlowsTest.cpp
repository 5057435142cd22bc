// The N8 read and write flows end to end against the scripted N8 shell and a
// real FTP server playing the unit's file system.
#include "comms/n8/CommsThreadN8.h"

#include "common/ScriptedPrompt.h"
#include "comms/N8TestSupport.h"
#include "peers/FtpPeer.h"
#include "peers/N8TelnetPeer.h"

#include <gtest/gtest.h>

using tarvix::peers::TFtpPeer;
using tarvix::peers::TN8PeerScript;
using tarvix::peers::TN8TelnetPeer;
using namespace tarvix::test;
using namespace std::chrono_literals;

namespace {

// Reads and writes one configuration file through complete communication threads: each logs in
// over Telnet, queries the device, then moves this file over FTP. The same path is needed in two
// string types, one for the test server and one for the thread, and both must name the same file.
// Scripts decide how the unit answers and scripted prompts stand in for the user, so each test
// sets both before it runs the thread. The fake unit is the model that loads or merges the file.
const std::string ConfigPath = "/mnt/fat/config.conf";
const QString RemoteFile = QStringLiteral("/mnt/fat/config.conf");

// Shared by the read and the write test, since both flows ask the same question. The dialogs are
// compared by their exact text, line breaks included.
const QString NotCompatibleQuestion =
    QStringLiteral("This module is not compatible with configurations in this system!\r\n\r\n  Would you like to do a "
                   "'Product Reconfiguration'?\r\n\r\n  The modules existing setup/configuration will be lost "
                   "!!!!\r\n\r\n  A module RESET will be enforced!");

// Holds everything a thread works on, so one thread after another can run in a test against the
// same file, unit and login list. Read and Write only create the thread; RunToEnd or Resume starts
// it. Settings of the fake unit and texts in Statuses carry over to the next thread of the same
// test.
class N8FlowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestPrompt().SetLenient(false);
        // Each test starts with the file in place; those about a missing file remove it
        // themselves.
        Ftp.WriteFile(ConfigPath, UnitConfigFile.toStdString());
    }

    // A peer with the plain N8 script changed by `change`.
    void UseScript(const std::function<void(TN8PeerScript&)>& change)
    {
        TN8PeerScript script = TN8PeerScript::PlainN8();
        change(script);
        // Replaces the peer, so command counts begin at zero again, but its port changes as well.
        // Parameters taken earlier still point to the old peer.
        Telnet = std::make_unique<TN8TelnetPeer>(script);
    }

    // The ports are read at the time of the call, so a script has to be installed before Params,
    // Read or Write is called.
    TLoginParams Params() { return PeerLoginParams(Telnet->Port(), Ftp.Port(), &Logins); }

    // A thread for the read flow. The fake unit is passed twice because it fills two roles here,
    // where the write flow takes it once.
    std::unique_ptr<TCommsThreadN8> Read()
    {
        auto thread = TCommsThreadN8::CreateRead(nullptr, &Unit, &Unit, &Stream, RemoteFile, Params());
        Watch(*thread);
        return thread;
    }
    std::unique_ptr<TCommsThreadN8> Write()
    {
        auto thread = TCommsThreadN8::CreateWrite(nullptr, &Unit, &Stream, RemoteFile, Params());
        Watch(*thread);
        return thread;
    }
    // Collects the status texts in the order in which they are set. The handler keeps a pointer to
    // the fixture, so the thread must not outlive it; as a local of the test it does not.
    void Watch(TCommsThreadN8& thread)
    {
        thread.SetOnStatusChange([this](TThreadBase* self) { Statuses << self->GetStatusText(); });
    }

    // The threads are given the addresses of Logins, Unit and Stream. As members these live until
    // the fixture is destroyed, after the test body and its threads have ended.
    TFtpPeer Ftp;
    std::unique_ptr<TN8TelnetPeer> Telnet = std::make_unique<TN8TelnetPeer>();
    TLoginList Logins;
    TFakeN8Unit Unit;
    QByteArray Stream;
    QStringList Statuses;
};

// ---- Read ------------------------------------------------------------------------------------------------

TEST_F(N8FlowsTest, AReadHandsTheUnitsFileToTheModel)
{
    auto thread = Read();
    ASSERT_TRUE(RunToEnd(*thread));

    EXPECT_EQ(thread->GetState(), tsFinished);
    EXPECT_EQ(thread->GetStatusText(), QStringLiteral("Finished"));
    EXPECT_EQ(Unit.Loaded, UnitConfigFile);
    // Major 1 and minor 2 make one number, 1 * 256 + 2 = 258.
    EXPECT_EQ(Unit.LastVersion, 258);
    EXPECT_TRUE(thread->GetConfigProcessed());
    EXPECT_EQ(Unit.ConfirmLoadCalls, 1);
    EXPECT_EQ(Unit.LastDevice.ModelName, QStringLiteral("N8-Radio"));
    EXPECT_EQ(Unit.LastDevice.DeviceName, QStringLiteral("Pump Station"));
    EXPECT_EQ(Unit.LastDevice.SystemAddress, QStringLiteral("12"));
    EXPECT_EQ(Unit.LastDevice.UnitAddress, QStringLiteral("51"));
    EXPECT_EQ(Unit.LastDevice.Version, 258);
    EXPECT_TRUE(Unit.LastDevice.VersionValid);
    const QStringList expected = {QStringLiteral("Login"), QStringLiteral("Querying device"),
                                  QStringLiteral("Read configuration file"),
                                  QStringLiteral("Processing configuration file"), QStringLiteral("Finished")};
    // The whole list is compared, so an extra, missing or reordered step fails the test.
    EXPECT_EQ(Statuses, expected);
    // The configuration server is started once for the queries, and a read that succeeds leaves
    // the unit running without a reset.
    EXPECT_EQ(Telnet->CountOf("start_config-server"), 1);
    EXPECT_EQ(Telnet->CountOf("reset"), 0);
    EXPECT_TRUE(TestPrompt().Records().empty());
}

TEST_F(N8FlowsTest, UnitsThatDoNotFitEndTheReadBeforeAnyFtp)
{
    // One unit that must be turned away: how its script differs, the final status, and the dialog
    // the user sees. An empty Dialog means that no dialog may appear.
    struct TCase
    {
        const char* Name;
        std::function<void(TN8PeerScript&)> Script;
        QString Status;
        QString Dialog;
    };
    // The N8M product is refused here because its factory command is missing. With the command
    // present the user is offered a reconfiguration instead, which has a test of its own.
    const std::vector<TCase> cases = {
        {"configuration type other than N8", [](TN8PeerScript& s) { s.Config["N8Config.Configuration.Type"] = "N7"; },
         QStringLiteral("Unknown Device Attached"), QString()},
        {"no cfg command", [](TN8PeerScript& s) { s.CfgKnown = false; }, QStringLiteral("Unknown Device Attached"),
         QString()},
        {"configuration server does not start", [](TN8PeerScript& s) { s.StartConfigServerFailsFrom = 1; },
         QStringLiteral("Unknown Device Attached"), QString()},
        {"N8T product", [](TN8PeerScript& s) { s.Config["N8Config.identification.ProductName"] = "N8T"; },
         QStringLiteral("Incompatible Device"),
         QStringLiteral("This module is not compatible with configurations in this system!")},
        {"N8M without the factory command",
         [](TN8PeerScript& s) { s.Config["N8Config.identification.ProductName"] = "N8M"; },
         QStringLiteral("Connected Device - Not compatable. Please use the System Tools webpage to do a 'Product "
                        "Reconfiguration'"),
         QStringLiteral("This module is not compatible with configurations in this system!\r\n\r\n  Please use the "
                        "System Tools webpage to do a 'Product Reconfiguration'")},
        {"version that is not a number",
         [](TN8PeerScript& s) { s.Config["N8Config.Configuration.Version_major"] = "a"; },
         QStringLiteral("Module configuration version number error"), QString()},
    };
    for (const TCase& test : cases) {
        TestPrompt().Clear();
        // An answer is queued only for the cases that show a dialog.
        if (!test.Dialog.isEmpty())
            TestPrompt().Answer(mrOk);
        UseScript(test.Script);
        // Anything that connects to the FTP port is counted.
        TN8PeerScript silent;
        silent.Silent = true;
        // Takes the place of the FTP server: its port goes into the login parameters, so a thread
        // that went on to the transfer would be counted as a connection.
        TN8TelnetPeer ftpWatch(silent);
        auto thread = TCommsThreadN8::CreateRead(nullptr, &Unit, &Unit, &Stream, RemoteFile,
                                                 PeerLoginParams(Telnet->Port(), ftpWatch.Port(), &Logins));
        ASSERT_TRUE(RunToEnd(*thread)) << test.Name;
        EXPECT_EQ(thread->GetState(), tsFailed) << test.Name;
        EXPECT_EQ(thread->GetStatusText(), test.Status) << test.Name;
        EXPECT_EQ(ftpWatch.Connections(), 0) << test.Name;
        // The fake unit is shared by all cases, so zero also covers the cases before this one.
        EXPECT_EQ(Unit.LoadCalls, 0) << test.Name;
        if (test.Dialog.isEmpty())
            EXPECT_TRUE(TestPrompt().Records().empty()) << test.Name;
        else
            EXPECT_EQ(TestPrompt().Texts(), QStringList{test.Dialog}) << test.Name;
    }
}

TEST_F(N8FlowsTest, TheVersionTextsGiveTheConfigurationVersion)
{
    struct TCase
    {
        std::string Major;
        std::string Minor;
        qint32 Version;
    };
    // Empty texts count as major 1 and minor 0, which gives 256. Of a larger minor only the low
    // byte is kept: 300 is 0x12C, so 2 and 300 give 0x0200 + 0x2C = 0x022C and the major stays 2.
    for (const TCase& test : {TCase{"1", "2", 258}, TCase{"", "", 256}, TCase{"2", "300", 0x022C}}) {
        UseScript([&](TN8PeerScript& s) {
            s.Config["N8Config.Configuration.Version_major"] = test.Major;
            s.Config["N8Config.Configuration.Version_minor"] = test.Minor;
        });
        // The fake accepts only the versions listed here, and the flow ends early with any other,
        // so each case lists its own.
        Unit.Supported = {test.Version};
        auto thread = Read();
        ASSERT_TRUE(RunToEnd(*thread));
        EXPECT_EQ(thread->GetConfigVersion(), test.Version) << test.Major << "/" << test.Minor;
        EXPECT_EQ(thread->GetState(), tsFinished) << thread->GetStatusText().toStdString();
    }
}

TEST_F(N8FlowsTest, AnotherProductIsReadOnlyWhenTheUserGoesOn)
{
    // Unlike N8T, which is refused outright, a product named N9 leaves the choice to the user.
    for (const int answer : {mrOk, mrCancel}) {
        TestPrompt().Clear();
        TestPrompt().Answer(answer);
        UseScript([](TN8PeerScript& s) { s.Config["N8Config.identification.ProductName"] = "N9"; });
        auto thread = Read();
        ASSERT_TRUE(RunToEnd(*thread));
        EXPECT_EQ(TestPrompt().Texts(),
                  QStringList{QStringLiteral(
                      "This module may not be compatible with configurations in this system!\r\n\r\nContinue ?")});
        if (answer == mrOk) {
            EXPECT_EQ(thread->GetState(), tsFinished);
        } else {
            // Declining counts as a failure, not as a cancellation, and the status keeps the text
            // of the compatibility step.
            EXPECT_EQ(thread->GetState(), tsFailed);
            EXPECT_EQ(thread->GetStatusText(), QStringLiteral("Device compatibility ..."));
        }
    }
}

TEST_F(N8FlowsTest, AnN8MWithTheFactoryCommandIsReconfiguredOnlyWhenTheUserAgrees)
{
    // Both runs use the same unit: an N8M on which the factory command exists, so the question
    // about a reconfiguration can be asked.
    const auto n8m = [](TN8PeerScript& s) {
        s.Config["N8Config.identification.ProductName"] = "N8M";
        s.FactoryCommandPresent = true;
    };
    TestPrompt().Answer(mrCancel);
    UseScript(n8m);
    auto refused = Read();
    ASSERT_TRUE(RunToEnd(*refused));
    EXPECT_EQ(refused->GetState(), tsFailed);
    EXPECT_EQ(refused->GetStatusText(), QStringLiteral("Task aborted"));
    EXPECT_EQ(TestPrompt().Texts(), QStringList{NotCompatibleQuestion});
    // Nothing may be changed on the unit without consent, so the command must not have been sent
    // at all.
    EXPECT_EQ(Telnet->CountOf("/bin/factory_set_product N8"), 0);

    // Agreed: the versions are read, then the product is changed and the
    // module reset; a read then always ends failed (the module restarts).
    TestPrompt().Clear();
    TestPrompt().Answer(mrOk);
    // Installed again so that the counts of the second run do not include the first.
    UseScript(n8m);
    auto agreed = Read();
    ASSERT_TRUE(RunToEnd(*agreed));
    EXPECT_TRUE(agreed->GetProductChangeAgreed());
    EXPECT_TRUE(agreed->GetProductChangeDone());
    // The version is known although no file was read, which shows that the device queries come
    // before the product change.
    EXPECT_EQ(agreed->GetConfigVersion(), 258);
    EXPECT_EQ(agreed->GetState(), tsFailed);
    EXPECT_EQ(agreed->GetStatusText(),
              QStringLiteral("'Product Reconfiguration' - successfull\r\nReset in progress - Try again later"));
    EXPECT_EQ(Telnet->CountOf("/bin/factory_set_product N8"), 1);
    EXPECT_EQ(Telnet->CountOf("reset"), 1);
    EXPECT_EQ(Unit.LoadCalls, 0);
    EXPECT_EQ(Unit.ConfirmLoadCalls, 0) << "an agreed reconfiguration skips the load confirmation";
}

TEST_F(N8FlowsTest, ReadFailuresAreReported)
{
    // Every candidate refused and the password question cancelled: user abort.
    UseScript([](TN8PeerScript& s) { s.Accepted = {{"vosk", "unknown"}}; });
    // An empty optional is a cancelled question. It ends the thread as cancelled, while a unit
    // that does not answer, further down, ends it as failed.
    TestPrompt().AnswerText(std::nullopt);
    auto cancelled = Read();
    ASSERT_TRUE(RunToEnd(*cancelled));
    EXPECT_EQ(cancelled->GetState(), tsCancelled);
    EXPECT_EQ(cancelled->GetStatusText(), QStringLiteral("User abort"));
    ASSERT_EQ(TestPrompt().Records().size(), 1u);
    EXPECT_TRUE(TestPrompt().Records().front().Masked);

    // A silent unit: the login times out.
    TestPrompt().Clear();
    UseScript([](TN8PeerScript& s) { s.Silent = true; });
    TLoginParams params = Params();
    // The silent unit is waited for until this limit, so a short one keeps the test quick.
    params.Timeouts.PromptMs = 200;
    auto silent = TCommsThreadN8::CreateRead(nullptr, &Unit, &Unit, &Stream, RemoteFile, params);
    ASSERT_TRUE(RunToEnd(*silent));
    EXPECT_EQ(silent->GetState(), tsFailed);
    EXPECT_EQ(silent->GetStatusText(), QStringLiteral("Login Failure"));
    // The Telnet state tells the timeout apart from a refused login, which the status text alone
    // does not.
    EXPECT_EQ(silent->GetTelnetState(), tnTimedOut);

    // The unit's file is missing.
    UseScript([](TN8PeerScript&) {});
    Ftp.RemoveFile(ConfigPath);
    auto missing = Read();
    ASSERT_TRUE(RunToEnd(*missing));
    EXPECT_EQ(missing->GetState(), tsFailed);
    EXPECT_TRUE(missing->GetStatusText().startsWith(QStringLiteral("Read configuration file - Failed - (550")))
        << missing->GetStatusText().toStdString();
    // The failure comes when the size of the file is asked for, before any transfer has begun. The
    // server's own 550 reply is passed on in the status.
    EXPECT_EQ(missing->GetFtpState(), fsFileSize);

    // The model cannot read the file: its message, in the status and a dialog.
    Ftp.WriteFile(ConfigPath, "<broken");
    // The fake reports this text as the reason why it cannot load the file, whatever the file
    // holds.
    Unit.LoadFailure = QStringLiteral("Error reading configuration file");
    TestPrompt().Answer(mrOk);
    auto broken = Read();
    ASSERT_TRUE(RunToEnd(*broken));
    EXPECT_EQ(broken->GetState(), tsFailed);
    EXPECT_EQ(broken->GetStatusText(),
              QStringLiteral("Read configuration file - Failed - (Error reading configuration file)"));
    // True even though the load failed: it tells that the file was handed to the model, not that
    // the model accepted it.
    EXPECT_TRUE(broken->GetConfigProcessed());
    EXPECT_EQ(TestPrompt().Records().back().Type, TMsgDlgType::mtError);

    // The unit's load confirmation refused: user abort, no FTP read.
    Unit.LoadFailure.clear();
    Unit.LoadAnswer = mrCancel;
    // The broken file has already been counted as a load, so the check is for no further one.
    const int loadsBefore = Unit.LoadCalls;
    auto refused = Read();
    ASSERT_TRUE(RunToEnd(*refused));
    EXPECT_EQ(refused->GetState(), tsCancelled);
    // The confirmation is asked before FTP is used, so a refusal leaves the FTP state where it
    // began.
    EXPECT_EQ(refused->GetFtpState(), fsNone);
    EXPECT_EQ(Unit.LoadCalls, loadsBefore);
}

TEST_F(N8FlowsTest, CancelMidwayEndsAsUserAbort)
{
    // The peer withholds its answer to this command, which stops the thread at a known point in
    // the middle of the device queries.
    UseScript([](TN8PeerScript& s) { s.HoldCommand = "cfg read N8Config.identification.DeviceName"; });
    auto thread = Read();
    // Started here and not by RunToEnd, because the test has to act while the thread is running.
    thread->Resume();
    const QDeadlineTimer deadline(30000);
    // Waits until the held command has reached the peer, handling events meanwhile. The deadline
    // of 30 seconds keeps a thread that never gets there from hanging the test.
    while (Telnet->CountOf("cfg read N8Config.identification.DeviceName") == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Only asks the thread to stop. It ends by itself and still sets its final state, which
    // RunToEnd waits for.
    thread->Terminate();
    ASSERT_TRUE(RunToEnd(*thread));
    EXPECT_EQ(thread->GetState(), tsCancelled);
    EXPECT_EQ(thread->GetStatusText(), QStringLiteral("User abort"));
    EXPECT_EQ(thread->GetFtpState(), fsNone);
}

TEST_F(N8FlowsTest, CancelDuringTheFileTransferStopsIt)
{
    TFtpPeer::TOptions slow;
    // The file has 400 * 1024 = 409600 bytes, fifty times this limit, so the transfer is still
    // going on when the cancel arrives.
    slow.ReadLimit = 8192;
    TFtpPeer slowFtp(slow);
    slowFtp.WriteFile(ConfigPath, std::string(400 * 1024, 'x'));
    auto thread = TCommsThreadN8::CreateRead(nullptr, &Unit, &Unit, &Stream, RemoteFile,
                                             PeerLoginParams(Telnet->Port(), slowFtp.Port(), &Logins));
    bool cancelled = false;
    thread->SetOnFtpProgress([&](TCommsThread* self, qint64 count) {
        // Progress with a count of 0 is passed over, so the cancel comes after data has been
        // received. The flag keeps later calls from asking again.
        if (count > 0 && !cancelled) {
            cancelled = true;
            self->Terminate();
        }
    });
    ASSERT_TRUE(RunToEnd(*thread));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(thread->GetState(), tsCancelled);
    EXPECT_EQ(thread->GetFtpState(), fsReadingFile);
    // The part that had already arrived is not left in the stream, so a caller cannot take it for
    // a whole file.
    EXPECT_EQ(Stream, QByteArray());
    EXPECT_EQ(Unit.LoadCalls, 0);
}

TEST_F(N8FlowsTest, PasswordsAppearInNoStatusAndNoMessage)
{
    const std::string password = "Secret-7";
    UseScript([&](TN8PeerScript& s) { s.Accepted = {{"vosk", password}}; });
    // The wrong login comes first, so both a refused and an accepted password pass through the
    // flow and could leave a trace.
    Logins.SetLogins({QStringLiteral("vosk=Wrong-1"), QStringLiteral("vosk=") + QString::fromStdString(password)});
    // The FTP server knows another password: the transfer fails after the login.
    TestPrompt().Answer(mrOk);
    // Declared before the thread whose handlers write to it, so it is still there when the thread
    // is destroyed.
    QStringList seen;
    auto thread = Read();
    thread->SetOnProgressChange([&](TThreadBase* self) { seen << self->GetProgressText(); });
    // The handler is given the base class, but the Telnet text belongs to TCommsThread. The cast
    // holds because the thread is a TCommsThreadN8, the only one this handler is set on.
    thread->SetOnTelnetStateChange(
        [&](TThreadBase* self) { seen << static_cast<TCommsThread*>(self)->GetTelnetStateText(); });
    ASSERT_TRUE(RunToEnd(*thread));
    EXPECT_EQ(thread->GetState(), tsFailed);
    EXPECT_TRUE(thread->GetStatusText().startsWith(QStringLiteral("Read configuration file - Failed - (530")));
    // Adds the status texts gathered by Watch, the dialogs and the last Telnet exchange to the
    // progress and state texts.
    seen << Statuses << TestPrompt().Texts() << thread->GetRequestReply();
    for (const QString& text : seen) {
        EXPECT_FALSE(text.contains(QString::fromStdString(password))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Wrong-1"))) << text.toStdString();
    }
}

// ---- Write -----------------------------------------------------------------------------------------------

TEST_F(N8FlowsTest, AWriteReplacesTheUnitsFileWithTheMergedOneAndResetsTheUnit)
{
    // The answer to the one question of a normal write, whether to reset the unit now.
    TestPrompt().Answer(mrYes);
    auto thread = Write();
    ASSERT_TRUE(RunToEnd(*thread));

    EXPECT_EQ(thread->GetState(), tsFinished);
    // The unit's current file is read first and is the base of the merge, so what the model does
    // not change can be kept.
    EXPECT_EQ(Unit.MergedFrom, UnitConfigFile);
    // The expected content comes from the fake's own merge, so the test does not depend on what
    // the merged text looks like.
    const QByteArray merged = Unit.Merge(UnitConfigFile);
    EXPECT_EQ(QByteArray::fromStdString(Ftp.ReadFile(ConfigPath)), merged);
    EXPECT_EQ(thread->GetUploadSize(), merged.size());
    EXPECT_EQ(Unit.ConfirmUpdateCalls, 1);
    EXPECT_EQ(Unit.LastVersion, 258);
    // Sending the reset and seeing it through are recorded separately; a normal write needs both.
    EXPECT_TRUE(thread->GetResetSent());
    EXPECT_TRUE(thread->GetResetDone());
    const QStringList expected = {QStringLiteral("Login"),
                                  QStringLiteral("Querying device"),
                                  QStringLiteral("Read configuration file"),
                                  QStringLiteral("Updating configuration file"),
                                  QStringLiteral("Uploading configuration file"),
                                  QStringLiteral("Upload Complete"),
                                  QStringLiteral("Module Reset"),
                                  QStringLiteral("Finished")};
    EXPECT_EQ(Statuses, expected);
    ASSERT_EQ(TestPrompt().Records().size(), 1u);
    EXPECT_EQ(TestPrompt().Records().front().Text,
              QStringLiteral("Done.\r\nThe Device must be reset for changes to take effect\r\nDo you want to Reset "
                             "the Device now?\r\n\r\n(Device RESET can take up to 90 seconds to complete)"));
}

TEST_F(N8FlowsTest, AMissingFileAnsweredYesIsWrittenFromAnEmptyDocument)
{
    Ftp.RemoveFile(ConfigPath);
    Ftp.WriteFile("/mnt/fat/other", "keeps the folder");
    // The first Yes ignores the missing file, the second agrees to the reset.
    TestPrompt().Answer(mrYes).Answer(mrYes);
    auto thread = Write();
    ASSERT_TRUE(RunToEnd(*thread));

    EXPECT_EQ(thread->GetState(), tsFinished);
    EXPECT_EQ(TestPrompt().Records().front().Text,
              QStringLiteral("Error reading the modules configuration file!\r\n\r\nIgnore and continue?"));
    // The merge starts from empty bytes, so the file on the unit afterwards holds only what the
    // merge itself produces.
    EXPECT_EQ(Unit.MergedFrom, QByteArray());
    EXPECT_EQ(QByteArray::fromStdString(Ftp.ReadFile(ConfigPath)), Unit.Merge(QByteArray()));

    // Cancel instead: nothing is written.
    Ftp.RemoveFile(ConfigPath);
    // The first run has written the file, so it was removed again above. The used answers are
    // cleared as well, so that the next question gets Cancel.
    TestPrompt().Clear();
    TestPrompt().Answer(mrCancel);
    auto cancelled = Write();
    ASSERT_TRUE(RunToEnd(*cancelled));
    // Cancel at this question keeps the read error as the result; it is not reported as a user
    // abort.
    EXPECT_EQ(cancelled->GetState(), tsFailed);
    EXPECT_TRUE(cancelled->GetStatusText().startsWith(QStringLiteral("Read configuration file - Failed - (550")));
    EXPECT_FALSE(Ftp.FileExists(ConfigPath));
}

TEST_F(N8FlowsTest, NoResetRestartsTheConfigurationServer)
{
    TestPrompt().Answer(mrNo);
    auto thread = Write();
    ASSERT_TRUE(RunToEnd(*thread));
    EXPECT_EQ(thread->GetState(), tsFinished);
    // One start belongs to the device queries, the second follows the upload. Without a reset the
    // configuration server has to be started again.
    EXPECT_EQ(Telnet->CountOf("start_config-server"), 2);
    EXPECT_EQ(Telnet->CountOf("reset"), 0);
    EXPECT_FALSE(thread->GetResetSent());

    // Failing from the second start on lets the queries pass, so the error falls on the restart
    // after the upload. A value of 1 would already end the flow as an unknown device.
    UseScript([](TN8PeerScript& s) { s.StartConfigServerFailsFrom = 2; });
    TestPrompt().Answer(mrNo);
    auto failing = Write();
    ASSERT_TRUE(RunToEnd(*failing));
    EXPECT_EQ(failing->GetState(), tsFailed);
    EXPECT_EQ(failing->GetStatusText(), QStringLiteral("Configuration Server Reset Failed"));
}

TEST_F(N8FlowsTest, AFailedResetIsReportedAsAFailureAfterASuccessfulUpload)
{
    // The unit does not answer the reset command, so the wait runs into the limit, shortened here
    // to 300 ms.
    UseScript([](TN8PeerScript& s) { s.Reset = TN8PeerScript::ResetSilent; });
    TLoginParams params = Params();
    params.Timeouts.ResetMs = 300;
    // Yes agrees to the reset, Ok closes the message that it failed.
    TestPrompt().Answer(mrYes).Answer(mrOk);
    auto thread = TCommsThreadN8::CreateWrite(nullptr, &Unit, &Stream, RemoteFile, params);
    ASSERT_TRUE(RunToEnd(*thread));
    EXPECT_EQ(thread->GetState(), tsFailed);
    EXPECT_TRUE(thread->GetStatusText().startsWith(QStringLiteral("Module Reset - Failed\r\n")));
    // The status has to say that the upload went through, because the state alone, failed, could
    // suggest that the unit still has its old file. The last check confirms the new content.
    EXPECT_TRUE(thread->GetStatusText().contains(QStringLiteral("uploaded")));
    EXPECT_EQ(TestPrompt().Texts().last(), QStringLiteral("Module Reset - Failed"));
    EXPECT_EQ(QByteArray::fromStdString(Ftp.ReadFile(ConfigPath)), Unit.Merge(UnitConfigFile));
}

TEST_F(N8FlowsTest, WriteFailuresAreReported)
{
    // A version the unit cannot write.
    Unit.Supported = {256};
    TestPrompt().Answer(mrOk);
    auto unsupported = Write();
    // The unit reports 1.2, which is 258, while the fake supports only 256, so the write ends at
    // the query and nothing is merged.
    ASSERT_TRUE(RunToEnd(*unsupported));
    EXPECT_EQ(unsupported->GetState(), tsFailed);
    EXPECT_TRUE(unsupported->GetStatusText().startsWith(
        QStringLiteral("Query device - Failed - (This configuration/format version (1.2) is not supported!")));
    EXPECT_EQ(Unit.MergeCalls, 0);

    // The upload refused by the server.
    Unit.Supported = {258};
    TFtpPeer::TOptions readOnly;
    // This server lets the file be read but refuses to store it, so the flow gets through the
    // merge and fails at the upload.
    readOnly.ReadOnly = true;
    TFtpPeer refusing(readOnly);
    refusing.WriteFile(ConfigPath, UnitConfigFile.toStdString());
    // No answer is queued after this: the refused upload comes before the reset question.
    TestPrompt().Clear();
    auto thread = TCommsThreadN8::CreateWrite(nullptr, &Unit, &Stream, RemoteFile,
                                              PeerLoginParams(Telnet->Port(), refusing.Port(), &Logins));
    ASSERT_TRUE(RunToEnd(*thread));
    EXPECT_EQ(thread->GetState(), tsFailed);
    EXPECT_TRUE(thread->GetStatusText().startsWith(QStringLiteral("Upload Failed - (550")))
        << thread->GetStatusText().toStdString();
    // The old file is still whole, and no reset is sent when nothing has been replaced.
    EXPECT_EQ(refusing.ReadFile(ConfigPath), UnitConfigFile.toStdString());
    EXPECT_EQ(Telnet->CountOf("reset"), 0);
}

TEST_F(N8FlowsTest, AnAgreedReconfigurationAfterAWriteChangesTheProductAndResets)
{
    UseScript([](TN8PeerScript& s) {
        s.Config["N8Config.identification.ProductName"] = "N8M";
        s.FactoryCommandPresent = true;
    });
    // One answer is enough for the whole flow. It agrees to the product change and also to the
    // reset, which the text of the question announces.
    TestPrompt().Answer(mrOk);
    auto thread = Write();
    ASSERT_TRUE(RunToEnd(*thread));
    // A write ends as finished here, while the same agreement during a read ends as failed, since
    // the read never gets its file.
    EXPECT_EQ(thread->GetState(), tsFinished);
    EXPECT_TRUE(Statuses.contains(QStringLiteral("'Product Reconfiguration' - successfull\r\nReset in progress")));
    EXPECT_EQ(Telnet->CountOf("/bin/factory_set_product N8"), 1);
    EXPECT_EQ(Telnet->CountOf("reset"), 1);
    EXPECT_EQ(TestPrompt().Texts(), QStringList{NotCompatibleQuestion}) << "no reset question";
    // The merged file was uploaded too, so the product change comes on top of the normal write and
    // does not replace it.
    EXPECT_EQ(QByteArray::fromStdString(Ftp.ReadFile(ConfigPath)), Unit.Merge(UnitConfigFile));
}

} // namespace
