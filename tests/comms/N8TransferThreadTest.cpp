// The mechanics of the N8 transfer thread against the scripted N8 shell and a
// real FTP server: login, shell commands, the reset, FTP requests.
#include "comms/n8/CommsThread.h"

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

// A transfer thread whose body a test gives, with the mechanics open to it.
class TProbeThread : public TCommsThread
{
public:
    using TBody = std::function<void(TProbeThread&)>;
    // The body is stored here and runs once RunToEnd resumes the thread, so a test can still set
    // callbacks after construction. PeerLoginParams leaves RemoteFile at its default, and the FTP
    // tests below depend on that default naming /mnt/fat/config.conf.
    TProbeThread(IN8TransferUnit* unit, QByteArray* stream, const TLoginParams& params, TBody body)
        : TCommsThread(ModeRead, nullptr, unit, nullptr, stream, params.RemoteFile, params), FBody(std::move(body))
    {}
    // The worker has to be stopped here and not in a base destructor: by then FBody would be
    // destroyed and Execute would no longer reach this override. It also covers a failed ASSERT,
    // which leaves the test early. Locals declared before the thread are destroyed after it, so
    // what the body captured by reference outlives the worker.
    ~TProbeThread() override { TerminateAndWait(); }

    using TCommsThread::FtpGet;
    using TCommsThread::FtpPut;
    using TCommsThread::ResetModule;
    using TCommsThread::SendCommandAndWait;
    using TCommsThread::StartConfigServer;
    using TCommsThread::TelnetClose;
    using TCommsThread::TelnetLogin;

protected:
    // Runs on the worker thread. The bodies write captured locals without a lock, which works
    // because the tests read them after RunToEnd has reported the thread finished.
    void Execute() override { FBody(*this); }

private:
    TBody FBody;
};

// A plain N8 shell that takes one user and password pair. Assigning Accepted replaces the whole
// list, so logins the plain script would take are refused unless they match this pair.
TN8PeerScript AcceptOnly(const std::string& password)
{
    TN8PeerScript script = TN8PeerScript::PlainN8();
    script.Accepted = {{"vosk", password}};
    return script;
}

// Shared ground for the transfer tests. The threads hold pointers to these members, which stay
// valid because the fixture is destroyed after the test body and its local threads.
class N8TransferThreadTest : public ::testing::Test
{
protected:
    // Port 1 is a filler for tests that make no FTP request. The parameters carry the address of
    // Logins, not a copy made here.
    TLoginParams Params(const TN8TelnetPeer& telnet, int ftpPort = 1)
    {
        return PeerLoginParams(telnet.Port(), ftpPort, &Logins);
    }

    TLoginList Logins;
    TFakeN8Unit Unit;
    // Receives the file in FtpGet and supplies the bytes in FtpPut.
    QByteArray Stream;
};

// Of three candidates the second is right, so the peer must see two attempts: first is refused,
// second is accepted, and third is not sent.
TEST_F(N8TransferThreadTest, LoginTriesTheCandidatesInOrderAndKeepsTheOneThatWorked)
{
    TN8TelnetPeer peer(AcceptOnly("second"));
    Logins.SetLogins({QStringLiteral("vosk=first"), QStringLiteral("vosk=second"), QStringLiteral("vosk=third")});
    // Declared before the thread because the state callback appends to it and must not outlive it.
    QList<int> states;
    TProbeThread thread(&Unit, &Stream, Params(peer), [](TProbeThread& self) { self.TelnetLogin(); });
    thread.SetOnTelnetStateChange([&](TThreadBase*) { states << thread.GetTelnetState(); });

    ASSERT_TRUE(RunToEnd(thread));
    EXPECT_EQ(thread.GetTelnetState(), tnLoggedIn);
    EXPECT_TRUE(thread.GetLoginDone());
    EXPECT_EQ(thread.GetLoginUser(), QStringLiteral("vosk"));
    EXPECT_EQ(thread.GetLoginPassword(), QStringLiteral("second"));
    const std::vector<std::pair<std::string, std::string>> tried = {{"vosk", "first"}, {"vosk", "second"}};
    EXPECT_EQ(peer.LoginAttempts(), tried);
    // The refusal is a passing state between the two attempts; the last announced state is the
    // login.
    EXPECT_TRUE(states.contains(tnRefused));
    EXPECT_EQ(states.last(), tnLoggedIn);
    EXPECT_TRUE(peer.ClientAgreedEcho());
    EXPECT_TRUE(TestPrompt().Records().empty());
}

// With the line dropped after one refusal, the second candidate needs a new connection, hence two
// connections for two candidates.
TEST_F(N8TransferThreadTest, AUnitThatDropsTheLineAfterARefusalIsAskedWithTheNextCandidate)
{
    TN8PeerScript script = AcceptOnly("second");
    script.MaxFailures = 1;
    TN8TelnetPeer peer(script);
    Logins.SetLogins({QStringLiteral("vosk=first"), QStringLiteral("vosk=second")});
    TProbeThread thread(&Unit, &Stream, Params(peer), [](TProbeThread& self) { self.TelnetLogin(); });

    ASSERT_TRUE(RunToEnd(thread));
    EXPECT_EQ(thread.GetTelnetState(), tnLoggedIn);
    EXPECT_EQ(thread.GetLoginPassword(), QStringLiteral("second"));
    EXPECT_EQ(peer.Connections(), 2);
}

// The single listed candidate is refused, so the login falls back to asking the user.
TEST_F(N8TransferThreadTest, WhenEveryCandidateIsRefusedThePasswordIsAskedForMasked)
{
    TN8TelnetPeer peer(AcceptOnly("typed"));
    Logins.SetLogins({QStringLiteral("vosk=first")});
    // Queued before the run, because the question comes up while RunToEnd is still waiting for the
    // worker.
    TestPrompt().AnswerText(QStringLiteral("typed"));
    TProbeThread thread(&Unit, &Stream, Params(peer), [](TProbeThread& self) { self.TelnetLogin(); });

    ASSERT_TRUE(RunToEnd(thread));
    EXPECT_EQ(thread.GetTelnetState(), tnLoggedIn);
    EXPECT_EQ(thread.GetLoginPassword(), QStringLiteral("typed"));
    // Has to be an ASSERT: front() on an empty record list would be undefined.
    ASSERT_EQ(TestPrompt().Records().size(), 1u);
    const TPromptRecord& query = TestPrompt().Records().front();
    EXPECT_EQ(query.Text, QStringLiteral("Login Error|Enter a valid password to connect to the Unit"));
    EXPECT_TRUE(query.Masked);
    // The default user name goes with the typed password.
    EXPECT_EQ(peer.LoginAttempts().back(), std::make_pair(std::string("vosk"), std::string("typed")));
}

TEST_F(N8TransferThreadTest, ASilentUnitEndsTheLoginTimedOut)
{
    TN8PeerScript script;
    script.Silent = true;
    TN8TelnetPeer peer(script);
    TLoginParams params = Params(peer);
    // Lowered from the 10000 ms of TestTimeouts, so the silence is noticed after 200 ms. The
    // change must be made before the parameters go to the thread.
    params.Timeouts.PromptMs = 200;
    TProbeThread thread(&Unit, &Stream, params, [](TProbeThread& self) { self.TelnetLogin(); });

    ASSERT_TRUE(RunToEnd(thread));
    EXPECT_EQ(thread.GetTelnetState(), tnTimedOut);
    EXPECT_EQ(thread.GetTelnetStateText(), QStringLiteral("Timed out"));
    EXPECT_FALSE(thread.GetLoginDone());
}

// The peer exists just long enough to hand out a port number. Once the inner block ends nothing
// listens there, and the connection attempt fails, which ends as disconnected and not as timed
// out.
TEST_F(N8TransferThreadTest, ARefusedConnectionEndsTheLoginDisconnected)
{
    int closedPort = 0;
    {
        TN8TelnetPeer gone;
        closedPort = gone.Port();
    }
    TLoginParams params = PeerLoginParams(closedPort, 1, &Logins);
    TProbeThread thread(&Unit, &Stream, params, [](TProbeThread& self) { self.TelnetLogin(); });

    ASSERT_TRUE(RunToEnd(thread));
    EXPECT_EQ(thread.GetTelnetState(), tnDisconnected);
    EXPECT_FALSE(thread.GetLoginDone());
}

// Covers two prompt endings, a reply of several lines, an empty reply and an unknown command. An
// empty reply still counts as answered: the missing key gives true with an empty string.
TEST_F(N8TransferThreadTest, ACommandReplyIsTheTextBetweenTheEchoAndThePrompt)
{
    TN8PeerScript script = TN8PeerScript::PlainN8();
    // Stored with a bare line feed, but expected back with a carriage return and line feed, as the
    // terminal line sends it.
    script.Config["N8Config.identification.Description"] = "First line\nSecond line";
    struct TCase
    {
        std::string Prompt;
        QString Command;
        bool WaitForEnd;
        QString Reply;
    };
    const std::vector<TCase> cases = {
        {"# ", QStringLiteral("cfg read N8Config.identification.DeviceName\r"), false, QStringLiteral("Pump Station")},
        {"$ ", QStringLiteral("cfg read N8Config.identification.DeviceName\r"), false, QStringLiteral("Pump Station")},
        {"# ", QStringLiteral("cfg read N8Config.identification.Description\r"), true,
         QStringLiteral("First line\r\nSecond line")},
        {"# ", QStringLiteral("cfg read N8Config.identification.Missing\r"), true, QString()},
        {"# ", QStringLiteral("frobnicate now\r"), false, QStringLiteral("-sh: frobnicate: command not found")},
    };
    for (const TCase& test : cases) {
        script.Prompt = test.Prompt;
        // A new peer for each case, since the prompt is part of the script given at construction.
        TN8TelnetPeer peer(script);
        // A value no case expects, so a reply that was left unwritten shows up, even where the
        // expected reply is empty.
        QString reply = QStringLiteral("unset");
        bool answered = false;
        TProbeThread thread(&Unit, &Stream, Params(peer), [&](TProbeThread& self) {
            self.TelnetLogin();
            answered = self.SendCommandAndWait(test.Command, reply, test.WaitForEnd);
        });
        ASSERT_TRUE(RunToEnd(thread));
        EXPECT_TRUE(answered) << test.Command.toStdString();
        EXPECT_EQ(reply, test.Reply) << test.Command.toStdString();
        EXPECT_EQ(thread.GetCommandState(), csReady);
    }
}

// The words alone are not enough. For "cfg read X" the reply "-sh: cfg: command not found" counts,
// while "command not found: cfg" does not.
TEST_F(N8TransferThreadTest, ACommandThatIsNotFoundIsToldFromItsReply)
{
    EXPECT_TRUE(TCommsThread::ReplyIsCommandNotFound(QStringLiteral("cfg read X\r"),
                                                     QStringLiteral("-sh: cfg: command not found")));
    EXPECT_FALSE(TCommsThread::ReplyIsCommandNotFound(QStringLiteral("cfg read X\r"), QStringLiteral("N8")));
    EXPECT_FALSE(
        TCommsThread::ReplyIsCommandNotFound(QStringLiteral("cfg read X\r"), QStringLiteral("command not found: cfg")));
}

// A unit that stays silent after the command makes the reset fail once ResetMs has run out. The
// command still counts as sent in that case, and it goes out once in all three modes, without a
// retry.
TEST_F(N8TransferThreadTest, TheResetSucceedsWhenTheUnitGoesDownOrDropsTheLineAfterItsEcho)
{
    struct TCase
    {
        TN8PeerScript::TResetMode Mode;
        bool Done;
    };
    for (const TCase test : {TCase{TN8PeerScript::ResetGoesDown, true}, TCase{TN8PeerScript::ResetDropsAfterEcho, true},
                             TCase{TN8PeerScript::ResetSilent, false}}) {
        TN8PeerScript script = TN8PeerScript::PlainN8();
        script.Reset = test.Mode;
        TN8TelnetPeer peer(script);
        TLoginParams params = Params(peer);
        params.Timeouts.ResetMs = 300;
        // Starts as the opposite of the expected result, so a body that ends before ResetModule
        // returns fails the check.
        bool done = !test.Done;
        TProbeThread thread(&Unit, &Stream, params, [&](TProbeThread& self) {
            self.TelnetLogin();
            done = self.ResetModule();
        });
        ASSERT_TRUE(RunToEnd(thread));
        EXPECT_EQ(done, test.Done) << int(test.Mode);
        EXPECT_TRUE(thread.GetResetSent());
        EXPECT_EQ(peer.CountOf("reset"), 1);
    }
}

TEST_F(N8TransferThreadTest, TheConfigurationServerStartsWhenTheShellSaysNothing)
{
    for (const bool fails : {false, true}) {
        TN8PeerScript script = TN8PeerScript::PlainN8();
        // 1 makes the first start fail, 0 makes none fail. The result again starts out wrong on
        // purpose: with fails set, started begins as true and must become false.
        script.StartConfigServerFailsFrom = fails ? 1 : 0;
        TN8TelnetPeer peer(script);
        bool started = fails;
        TProbeThread thread(&Unit, &Stream, Params(peer), [&](TProbeThread& self) {
            self.TelnetLogin();
            started = self.StartConfigServer();
        });
        ASSERT_TRUE(RunToEnd(thread));
        EXPECT_EQ(started, !fails);
    }
}

// ---- FTP -------------------------------------------------------------------------------------------

TEST(FtpReplies, SuccessIsA2xxCodeOtherThan201)
{
    for (const int status : {200, 226, 250, 213, 257})
        EXPECT_TRUE(FtpStatusSucceeded(status)) << status;
    // 199 and 300 sit just outside the range and 201 is the exception inside it; -1 and 0 stand
    // for no usable reply code.
    for (const int status : {-1, 0, 150, 199, 201, 300, 350, 421, 450, 530, 550})
        EXPECT_FALSE(FtpStatusSucceeded(status)) << status;
}

// Accepted is code 213, one space and digits, with a trailing line end allowed. Refused are other
// codes, a hyphen after the code, a missing number, trailing letters, a negative size, and twenty
// nines, which do not fit in a qint64.
TEST(FtpReplies, TheSizeReplyGivesTheSize)
{
    qint64 size = -1;
    EXPECT_TRUE(ParseFtpSizeReply(QStringLiteral("213 1234"), size));
    EXPECT_EQ(size, 1234);
    EXPECT_TRUE(ParseFtpSizeReply(QStringLiteral("213 0\r\n"), size));
    EXPECT_EQ(size, 0);
    for (const char* reply :
         {"", "213", "213 ", "213-1234", "550 1234", "213 12a", "213 -5", "213 99999999999999999999"})
        EXPECT_FALSE(ParseFtpSizeReply(QString::fromLatin1(reply), size)) << reply;
}

// OnIdle is called from inside a running Get, which lets the test re-enter the client. The nested
// Size must fail without harming the outer transfer, which still delivers its 65536 bytes.
TEST(FtpClient, ARequestDuringARequestFailsAndQuitEndsTheRunningOne)
{
    TFtpPeer ftp;
    ftp.WriteFile("/mnt/fat/config.conf", std::string(64 * 1024, 'c'));
    TFtpClient client;
    client.SetHost(QStringLiteral("127.0.0.1"), ftp.Port());
    client.SetCredentials(QStringLiteral("vosk"), QStringLiteral("vosk"));
    bool nestedFailed = false;
    client.OnIdle = [&] {
        qint64 size = 0;
        // Once one nested request has failed, the short circuit skips further ones and keeps the
        // result.
        nestedFailed = nestedFailed || !client.Size(QStringLiteral("/mnt/fat/config.conf"), size);
        return true;
    };
    QByteArray data;
    EXPECT_TRUE(client.Get(QStringLiteral("/mnt/fat/config.conf"), data));
    EXPECT_EQ(data.size(), 64 * 1024);
    EXPECT_TRUE(nestedFailed);

    // Still returns true, so it is the Quit call that ends the Get and marks it as cancelled.
    client.OnIdle = [&] {
        client.Quit();
        return true;
    };
    TFtpPeer::TOptions slow;
    // Slows the 65536-byte transfer down, so that it is still running when OnIdle calls Quit.
    slow.ReadLimit = 4096;
    TFtpPeer slowFtp(slow);
    slowFtp.WriteFile("/mnt/fat/config.conf", std::string(64 * 1024, 'c'));
    client.SetHost(QStringLiteral("127.0.0.1"), slowFtp.Port());
    EXPECT_FALSE(client.Get(QStringLiteral("/mnt/fat/config.conf"), data));
    EXPECT_TRUE(client.LastCancelled());
    EXPECT_FALSE(client.IsConnected());
}

// Both peers are needed because the bodies log in over Telnet before their FTP request, which uses
// the login found there.
class N8TransferFtpTest : public N8TransferThreadTest
{
protected:
    TN8TelnetPeer Telnet;
    TFtpPeer Ftp;
};

TEST_F(N8TransferFtpTest, AGetBringsTheFileByteForByte)
{
    std::string bytes;
    // Gives 10240 bytes, with each value from 0 to 255 forty times. Zero bytes, carriage returns
    // and line feeds are among them, so a text-mode conversion or a cut at a zero would show.
    for (int i = 0; i < 256 * 40; ++i)
        bytes.push_back(char(i % 256));
    Ftp.WriteFile("/mnt/fat/config.conf", bytes);
    QList<qint64> progress;
    bool got = false;
    TProbeThread thread(&Unit, &Stream, Params(Telnet, Ftp.Port()), [&](TProbeThread& self) {
        self.TelnetLogin();
        got = self.FtpGet(true, true);
    });
    thread.SetOnFtpProgress([&](TCommsThread*, qint64 count) { progress << count; });

    ASSERT_TRUE(RunToEnd(thread));
    EXPECT_TRUE(got);
    EXPECT_EQ(thread.GetFtpState(), fsDone);
    EXPECT_EQ(thread.GetFileSize(), qint64(bytes.size()));
    EXPECT_EQ(Stream, QByteArray::fromStdString(bytes));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), qint64(bytes.size()));
}

// The size is asked for before the data. The 550 to that request leaves the state at fsFileSize,
// and the stream keeps its earlier content.
TEST_F(N8TransferFtpTest, AMissingFileStopsTheGetAtTheSizeRequest)
{
    bool got = true;
    Stream = "kept";
    TProbeThread thread(&Unit, &Stream, Params(Telnet, Ftp.Port()), [&](TProbeThread& self) {
        self.TelnetLogin();
        got = self.FtpGet(true, true);
    });

    ASSERT_TRUE(RunToEnd(thread));
    EXPECT_FALSE(got);
    EXPECT_EQ(thread.GetFtpState(), fsFileSize);
    EXPECT_EQ(thread.GetRequestStatus(), 550);
    EXPECT_EQ(Stream, QByteArray("kept"));
}

// Telnet accepts the password and FTP refuses it with 530, so the state stays at fsConnecting. The
// file exists, which rules out a missing file as the cause.
TEST_F(N8TransferFtpTest, ARefusedFtpLoginIsALoginFailure)
{
    TN8TelnetPeer telnet(AcceptOnly("telnet-only"));
    Logins.SetLogins({QStringLiteral("vosk=telnet-only")});
    Ftp.WriteFile("/mnt/fat/config.conf", "x");
    bool got = true;
    TProbeThread thread(&Unit, &Stream, Params(telnet, Ftp.Port()), [&](TProbeThread& self) {
        self.TelnetLogin();
        got = self.FtpGet(true, true);
    });

    ASSERT_TRUE(RunToEnd(thread));
    EXPECT_FALSE(got);
    EXPECT_EQ(thread.GetFtpState(), fsConnecting);
    EXPECT_EQ(thread.GetRequestStatus(), 530);
    ASSERT_EQ(TestPrompt().Records().size(), 1u);
    EXPECT_EQ(TestPrompt().Records().front().Text, QStringLiteral("Login Failure"));
    EXPECT_EQ(TestPrompt().Records().front().Type, TMsgDlgType::mtError);
    // The password that was refused is nowhere in what the user saw.
    EXPECT_FALSE(thread.GetRequestReply().contains(QStringLiteral("telnet-only")));
}

// The second half uploads the same stream to a read-only server. The refusal comes at the write,
// so the state stays at fsWritingFile and the old content survives.
TEST_F(N8TransferFtpTest, APutReplacesTheFileAndARefusedPutFails)
{
    Ftp.WriteFile("/mnt/fat/config.conf", "old");
    Stream = "<N8Config>new</N8Config>\n";
    bool put = false;
    TProbeThread thread(&Unit, &Stream, Params(Telnet, Ftp.Port()), [&](TProbeThread& self) {
        self.TelnetLogin();
        put = self.FtpPut(true, true);
    });
    ASSERT_TRUE(RunToEnd(thread));
    EXPECT_TRUE(put);
    EXPECT_EQ(thread.GetFtpState(), fsDone);
    EXPECT_EQ(thread.GetUploadSize(), Stream.size());
    EXPECT_EQ(Ftp.ReadFile("/mnt/fat/config.conf"), Stream.toStdString());

    TFtpPeer::TOptions readOnly;
    readOnly.ReadOnly = true;
    TFtpPeer refusing(readOnly);
    refusing.WriteFile("/mnt/fat/config.conf", "old");
    bool refused = true;
    // Logs in to the same Telnet peer again; the first thread has already finished, so the two do
    // not share Stream at the same time.
    TProbeThread second(&Unit, &Stream, Params(Telnet, refusing.Port()), [&](TProbeThread& self) {
        self.TelnetLogin();
        refused = !self.FtpPut(true, true);
    });
    ASSERT_TRUE(RunToEnd(second));
    EXPECT_TRUE(refused);
    EXPECT_EQ(second.GetFtpState(), fsWritingFile);
    EXPECT_TRUE(second.GetRequestReply().startsWith(QLatin1String("550"))) << second.GetRequestReply().toStdString();
    EXPECT_EQ(refusing.ReadFile("/mnt/fat/config.conf"), "old");
}

} // namespace
