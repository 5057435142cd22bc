// Telnet and FTP connections to an N8 unit from the window thread, against
// the scripted N8 shell and a real FTP server.
#include "comms/n8/EthernetConnection.h"

#include "common/ScriptedPrompt.h"
#include "comms/N8TestSupport.h"
#include "peers/FtpPeer.h"
#include "peers/N8TelnetPeer.h"

#include <gtest/gtest.h>

using tarvix::peers::TFtpPeer;
using tarvix::peers::TN8PeerScript;
using tarvix::peers::TN8TelnetPeer;
using namespace tarvix::test;

namespace {

using TAttempts = std::vector<std::pair<std::string, std::string>>;

// Opens Telnet and FTP connections to scripted peers and checks the result codes, the passwords
// tried and the commands that arrive. UseScript replaces the Telnet peer, Connection aims a new
// client at the current peer, and Opened also logs in. The order matters: a connection keeps the
// port it was given, so UseScript has to come before Connection or Opened. The password history is
// shared through Unit, so one open in a test changes which password a later open tries first.
class N8ConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestPrompt().SetLenient(false);
        Unit.History = &History;
        // The plain script refuses "old" and accepts "vosk", so an ordinary open has to go through
        // a refused login first.
        History.SetPasswordLastSuccessful(QStringLiteral("old"));
        History.SetPasswordLastProgrammed(QStringLiteral("vosk"));
    }
    void UseScript(const std::function<void(TN8PeerScript&)>& change)
    {
        TN8PeerScript script = TN8PeerScript::PlainN8();
        change(script);
        // The new peer is built before the old one is destroyed, so it listens on another port,
        // and its lists of commands and login attempts start empty.
        Peer = std::make_unique<TN8TelnetPeer>(script);
    }
    std::unique_ptr<Tn8TelnetConnection> Connection()
    {
        auto connection = std::make_unique<Tn8TelnetConnection>(&Unit);
        connection->Host = QStringLiteral("127.0.0.1");
        connection->Port = Peer->Port();
        return connection;
    }
    std::unique_ptr<Tn8TelnetConnection> Opened()
    {
        auto connection = Connection();
        // EXPECT and not ASSERT, because gtest's fatal assertions can only be used in functions
        // that return void. After a failed open the test goes on with the unopened connection.
        EXPECT_EQ(connection->Open(false), orConnectionOK);
        return connection;
    }

    // Unit keeps a pointer to History. Members are destroyed in reverse order, so History has to
    // stay declared before Unit to outlive it.
    TConnectionHistory History{nullptr};
    TFakeN8Unit Unit;
    std::unique_ptr<TN8TelnetPeer> Peer = std::make_unique<TN8TelnetPeer>();
};

TEST_F(N8ConnectionTest, TheCandidatesComeFromTheHistory)
{
    History.SetPasswordLastSuccessful(QStringLiteral("A"));
    History.SetPasswordLastProgrammed(QStringLiteral("A"));
    const Tn8TelnetConnection connection(&Unit);
    // The history gives "A" twice but it is listed once. The built-in "vosk" follows it, which
    // makes two candidates.
    ASSERT_EQ(connection.Candidates().Count(), 2);
    EXPECT_EQ(connection.Candidates().Password(0), QStringLiteral("A"));
    EXPECT_EQ(connection.Candidates().Password(1), QStringLiteral("vosk"));
    EXPECT_EQ(connection.Candidates().Name(1), QStringLiteral("vosk"));
    // Without a unit the list is empty; not even the built-in candidate is in it.
    EXPECT_EQ(Tn8TelnetConnection(nullptr).Candidates().Count(), 0);
}

TEST_F(N8ConnectionTest, OpenLogsInReadsTheDeviceAndRemembersThePassword)
{
    auto connection = Connection();
    EXPECT_EQ(connection->Open(false), orConnectionOK);
    EXPECT_TRUE(connection->IsConnected());
    // The order is part of the check: the last successful password is tried before the last
    // programmed one.
    EXPECT_EQ(Peer->LoginAttempts(), (TAttempts{{"vosk", "old"}, {"vosk", "vosk"}}));
    EXPECT_EQ(connection->LastPassword(), QStringLiteral("vosk"));
    // The password that worked replaces "old", so the next open starts with it and is spared the
    // refused attempt.
    EXPECT_EQ(History.GetPasswordLastSuccessful(), QStringLiteral("vosk"));
    const TN8DeviceInfo& device = connection->GetDeviceInfo();
    EXPECT_EQ(device.ModelName, QStringLiteral("N8-Radio"));
    EXPECT_EQ(device.ProductName, QStringLiteral("N8"));
    EXPECT_EQ(device.VersionMajor, QStringLiteral("1"));
    EXPECT_EQ(device.VersionMinor, QStringLiteral("2"));
    EXPECT_EQ(device.Locale, QStringLiteral("AU"));
    EXPECT_EQ(device.DeviceName, QStringLiteral("Pump Station"));
    EXPECT_EQ(device.Location, QStringLiteral("North reservoir"));
    EXPECT_EQ(device.CfgVersion, QStringLiteral("2024-05-03 10:11:12"));
    EXPECT_EQ(device.UnitAddress, QStringLiteral("51"));
    EXPECT_EQ(OpenResultText(orConnectionOK), QStringLiteral("Connection OK"));
    connection->Close();
    EXPECT_FALSE(connection->IsConnected());
}

TEST_F(N8ConnectionTest, OpenResults)
{
    // No connection.
    int closedPort = 0;
    {
        // The peer is created only to obtain a port that nobody listens on once the block has
        // ended.
        TN8TelnetPeer gone;
        closedPort = gone.Port();
    }
    auto unreachable = Connection();
    unreachable->Port = closedPort;
    EXPECT_EQ(unreachable->Open(false), orBadConnection);

    // No candidate works and the user is not asked.
    UseScript([](TN8PeerScript& s) { s.Accepted = {{"vosk", "other"}}; });
    auto refused = Connection();
    // With false the user is not asked, so the open ends as a bad login once the candidates "old"
    // and "vosk" have been refused.
    EXPECT_EQ(refused->Open(false), orBadLogin);
    EXPECT_FALSE(refused->IsConnected());

    // Asked: the masked question; cancelled.
    TestPrompt().AnswerText(std::nullopt);
    auto cancelled = Connection();
    EXPECT_EQ(cancelled->Open(true), orBadLogin);
    // One record means that cancelling ends the questions; the user is not asked a second time.
    ASSERT_EQ(TestPrompt().Records().size(), 1u);
    EXPECT_EQ(TestPrompt().Records().front().Text,
              QStringLiteral("Login Error|Enter a valid password to connect to the Unit"));
    EXPECT_TRUE(TestPrompt().Records().front().Masked);

    // Asked: the typed password works.
    TestPrompt().Clear();
    // A wrong answer leads to another question. The second answer is accepted and is then stored
    // in the history like any password that worked.
    TestPrompt().AnswerText(QStringLiteral("wrong")).AnswerText(QStringLiteral("other"));
    auto typed = Connection();
    EXPECT_EQ(typed->Open(true), orConnectionOK);
    EXPECT_EQ(History.GetPasswordLastSuccessful(), QStringLiteral("other"));

    // Another model: asked whether to go on.
    UseScript([](TN8PeerScript& s) { s.Config["N8Config.webpage.MODEL_NAME"] = "N8-Other"; });
    // The login succeeds for both answers, since the model is checked after it. On No the
    // connection is closed again and the result is a bad device; on Yes it stays open.
    for (const int answer : {mrNo, mrYes}) {
        TestPrompt().Clear();
        TestPrompt().Answer(answer);
        auto other = Connection();
        EXPECT_EQ(other->Open(true), answer == mrYes ? orConnectionOK : orBadDevice);
        EXPECT_EQ(other->IsConnected(), answer == mrYes);
        EXPECT_EQ(TestPrompt().Texts(),
                  QStringList{QStringLiteral(
                      "Connection appears to be to a different device type. Continue anyway?\r\n[model: N8-Other]")});
    }
    TestPrompt().Clear();
    EXPECT_EQ(Connection()->Open(false), orBadDevice) << "not asked: another model is a bad device";
}

TEST_F(N8ConnectionTest, AUnitThatAsksForThePasswordFirstIsLoggedInAfterAnEmptyLine)
{
    UseScript([](TN8PeerScript& s) { s.PasswordPromptFirst = true; });
    // With both history entries empty, the built-in "vosk" is the only candidate left with a text.
    History.SetPasswordLastSuccessful(QString());
    History.SetPasswordLastProgrammed(QString());
    auto connection = Connection();
    EXPECT_EQ(connection->Open(false), orConnectionOK);
    // The empty line answered the password question; the empty candidate
    // itself was never tried.
    EXPECT_EQ(Peer->LoginAttempts(), (TAttempts{{"", ""}, {"vosk", "vosk"}}));
}

TEST_F(N8ConnectionTest, RegisterReads)
{
    UseScript([](TN8PeerScript& s) { s.Registers = {{100, "12.5"}, {101, "~"}, {102, "#"}, {103, "abc"}}; });
    auto connection = Opened();
    TRegReadValueStateArray values;
    ASSERT_EQ(connection->ReadRegisters(100, 6, values), wrExpected);
    ASSERT_EQ(values.size(), 6u);
    // 12.5 is a value (0), "~" gives 1, "#" gives 2 and "abc", which is no number, gives 4.
    // Registers 104 and 105 are not in the script, so no word comes for them and they keep state
    // 3.
    const std::vector<int> states = {0, 1, 2, 4, 3, 3};
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i].State, states[i]) << i;
    EXPECT_DOUBLE_EQ(values[0].Value, 12.5);
    // An entry without a number holds -1, so State has to be looked at before Value: -1 can also
    // be a real reading.
    EXPECT_DOUBLE_EQ(values[1].Value, -1.0);
    EXPECT_DOUBLE_EQ(values[4].Value, -1.0);

    EXPECT_EQ(connection->ReadRegisters(100, -1, values), wrFailure) << "usage";

    Peer->UpdateScript([](TN8PeerScript& s) { s.RegReadFails = true; });
    ASSERT_EQ(connection->ReadRegisters(100, 2, values), wrCommandFailed);
    // The same array was filled by the earlier read. Marking the entries as failed keeps those old
    // values from passing for new ones.
    for (const TRegReadValueState& value : values)
        EXPECT_EQ(value.State, TRegReadValueState::RequestFailed);

    connection->Close();
    EXPECT_EQ(connection->ReadRegisters(100, 2, values), wrNotConnected);
}

TEST_F(N8ConnectionTest, IOWrites)
{
    auto connection = Opened();
    EXPECT_EQ(connection->WriteIO(40001, QStringLiteral("DOT1"), {1, 0.5}), wrExpected);
    // The command carries the name, the first register, the number of values and then the values.
    // 0.5 is written in its short form, without trailing zeros.
    EXPECT_EQ(Peer->CountOf("io-write DOT1 40001 2 1 0.5"), 1);
    Peer->UpdateScript([](TN8PeerScript& s) { s.IoWriteFails = true; });
    EXPECT_EQ(connection->WriteIO(40001, QStringLiteral("DOT1"), {1}), wrCommandFailed);
    // A name that would add a command is never sent.
    const int before = int(Peer->Commands().size());
    EXPECT_EQ(connection->WriteIO(40001, QStringLiteral("DOT1;reset"), {1}), wrFailure);
    EXPECT_EQ(connection->WriteIO(40001, QStringLiteral("DOT1\rreset"), {1}), wrFailure);
    EXPECT_EQ(int(Peer->Commands().size()), before);
}

TEST_F(N8ConnectionTest, TheRadioMonitorPipesTheUnitsTrafficUntilCtrlC)
{
    auto connection = Opened();
    QStringList pieces;
    // Set before the monitor is switched on, because the unit's answers to the switching commands
    // are expected among the pieces.
    connection->OnDataReceived = [&](Tn8TelnetConnection*, const QString& text) { pieces << text; };
    EXPECT_TRUE(connection->SetMonitor(3, 1));
    EXPECT_EQ(connection->IsMonitoring(), 1);
    EXPECT_EQ(Peer->CountOf("tty-pipe /dev/ttyS2"), 1);
    EXPECT_EQ(Peer->CountOf("tx monitor message"), 1);
    EXPECT_EQ(Peer->CountOf("rx monitor message"), 1);
    EXPECT_TRUE(pieces.join(QString()).contains(QStringLiteral("rx monitor set to message")));

    // Level 0 sets both directions to none and sends Ctrl-C to the pipe. The pipe command's count
    // staying at 1 shows that switching off does not start it again.
    EXPECT_TRUE(connection->SetMonitor(3, 0));
    EXPECT_EQ(connection->IsMonitoring(), 0);
    EXPECT_EQ(Peer->CountOf("tx monitor none"), 1);
    EXPECT_EQ(Peer->CountOf("rx monitor none"), 1);
    EXPECT_GE(Peer->CountOf("^C"), 1);
    EXPECT_EQ(Peer->CountOf("tty-pipe /dev/ttyS2"), 1);
}

TEST_F(N8ConnectionTest, TheTerminalSendsTextAndSingleCharacters)
{
    auto connection = Opened();
    // Without this the wait below could be satisfied by the prompt left over from the login
    // instead of the one after the new reply.
    connection->ClearReceived();
    connection->SendText(QStringLiteral("cfg read N8Config.Configuration.Type\r"));
    ASSERT_EQ(connection->WaitForReply({QStringLiteral("\n# ")}, 5000, {}, {}), wrExpected);
    EXPECT_TRUE(connection->Received().contains(QStringLiteral("N8\r\n")));
    // The counter is compared right after the send, before any wait for the reply. Character 3 is
    // Ctrl-C, which comes back as "^C".
    const int changes = connection->ChangeCount();
    connection->SendChar(QChar(3));
    EXPECT_NE(connection->ChangeCount(), changes);
    ASSERT_EQ(connection->WaitForReply({QStringLiteral("^C")}, 5000, {}, {}), wrExpected);
    EXPECT_EQ(connection->WaitForReply({}, 5000, {}, {}), wrExpected) << "nothing expected";
    // The text never arrives, so the call uses its whole time limit; 50 ms keeps the test short.
    EXPECT_EQ(connection->WaitForReply({QStringLiteral("never")}, 50, {}, {}), wrTimedOut);
}

TEST_F(N8ConnectionTest, AFileIsFetchedByFtpWithTheSameLogin)
{
    TFtpPeer ftp;
    ftp.WriteFile("/mnt/fat/config.conf", UnitConfigFile.toStdString());
    auto connection = Opened();
    // The test server listens on a port of its own, so the connection has to be told where to find
    // FTP. The login is the one that the Telnet open found to work.
    connection->FtpPort = ftp.Port();
    QByteArray data;
    EXPECT_TRUE(connection->GetFile(QStringLiteral("/mnt/fat/config.conf"), data));
    EXPECT_EQ(data, UnitConfigFile);
    EXPECT_FALSE(connection->GetFile(QStringLiteral("/mnt/fat/missing.conf"), data));

    TN8FTPConnection direct(&Unit);
    direct.Host = QStringLiteral("127.0.0.1");
    direct.Port = ftp.Port();
    // The FTP connection goes through the candidates just as Telnet does: "stale" is refused,
    // "vosk" works and is written back to the history.
    History.SetPasswordLastSuccessful(QStringLiteral("stale"));
    EXPECT_EQ(direct.Open(false), orConnectionOK);
    EXPECT_EQ(History.GetPasswordLastSuccessful(), QStringLiteral("vosk"));

    TFtpPeer::TOptions others;
    // This server knows a password that is not among the candidates, so it can be reached but the
    // login fails.
    others.Users = {{"vosk", "elsewhere"}};
    TFtpPeer refusing(others);
    // Closed before the port is changed, so that the next open makes a new connection to the other
    // server.
    direct.Close();
    direct.Port = refusing.Port();
    EXPECT_EQ(direct.Open(false), orBadLogin);

    int closedPort = 0;
    {
        TN8TelnetPeer gone;
        closedPort = gone.Port();
    }
    direct.Port = closedPort;
    EXPECT_EQ(direct.Open(false), orBadConnection);
}

TEST(RegReadReply, WordsAfterTheFirstAreTheValues)
{
    struct TCase
    {
        const char* Reply;
        std::vector<int> States;
        double First;
    };
    // The first word, "100:", is skipped and the next four fill the entries; a fifth value is
    // dropped and missing ones leave state 3. A "#" or "$" alone on the last line is the shell
    // prompt and not a value, whereas a "#" after other values on the same line gives state 2, as
    // in the last case.
    const std::vector<TCase> cases = {
        {"\r\n100: 1.5 ~ # x\r\n# ", {0, 1, 2, 4}, 1.5},
        {"\r\n100: 2\r\n$ ", {0, 3, 3, 3}, 2},
        {"\r\n100: 3 4 5 6 7\r\n# ", {0, 0, 0, 0}, 3},
        {"", {3, 3, 3, 3}, -1},
        // A thousands separator makes no number.
        {"\r\n100:\r\n100 1,000\r\n#", {0, 4, 3, 3}, 100},
        {"\r\n100: -2.5e1 # # #", {0, 2, 2, 2}, -25},
    };
    for (const TCase& test : cases) {
        // The size of the array tells the parser how many values to expect, and it stays 4 even
        // for the empty reply.
        TRegReadValueStateArray values(4);
        ParseRegReadReply(QString::fromLatin1(test.Reply), values);
        std::vector<int> states;
        for (const TRegReadValueState& value : values)
            states.push_back(value.State);
        EXPECT_EQ(states, test.States) << test.Reply;
        EXPECT_DOUBLE_EQ(values[0].Value, test.First) << test.Reply;
    }
}

} // namespace
