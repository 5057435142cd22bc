// The Communications Log engine against simulated units: serial captures of
// each kind, the network capture, the terminal, log files.
#include "comms/log/CommsLog.h"
#include "comms/framed/DebugSocket.h"
#include "comms/framed/FramedLink.h"
#include "foundation/settings/ComPorts.h"

#include "common/ScriptedPrompt.h"
#include "common/TestSupport.h"
#include "comms/CommsTestSupport.h"
#include "peers/FramedModule.h"
#include "peers/ScriptedPeer.h"

#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using tarvix::peers::TFramedModuleCore;
using tarvix::peers::TFramedSerialModule;
using tarvix::peers::TFramedTcpModule;
using tarvix::peers::TPtyPeer;
using tarvix::peers::TScriptedPeer;
using tarvix::test::TScriptedPrompt;
using namespace std::chrono_literals;

namespace {

// The fixture ties this number to the simulated unit's terminal path, so a capture started on it
// talks to the peer and not to hardware.
constexpr int Port = 45;

// Stands in for the window and keeps what the log tells it. The stop conditions of the tests look
// at Rows and Memo while a capture runs, and the assertions read the same lists afterwards.
class TFakeWindow : public ICommsLogWindow
{
public:
    void LineAdded(int row) override { Rows.append(row); }
    void TerminalLineShown(int index, const QString& text, int) override
    {
        // An index may lie past the end, so the gap is filled with empty lines; an index already
        // there has its text replaced, as when a line is still growing.
        while (Memo.size() <= index)
            Memo.append(QString());
        Memo[index] = text;
    }
    void TerminalCleared() override
    {
        Memo.clear();
        ++Clears;
    }
    void LogFileStatus(const QString& text) override { Status.append(text); }
    void CloseWindow() override { ++Closes; }

    QList<int> Rows;
    QStringList Memo;
    QStringList Status;
    int Clears = 0;
    int Closes = 0;
};

using tarvix::test::RunWhen;
using TFakeUnit = tarvix::test::TFakeCommsLogUnit;

// Stops the log once `condition` holds, or after `timeoutMs` in any case.
void StopWhen(TCommsLog& log, std::function<bool()> condition, int timeoutMs = 10000)
{
    // StartCapture and RunTerminal return when the log has stopped, so this must be called before
    // them. The log is held by reference and has to outlive the wait.
    RunWhen(
        std::move(condition), [&log] { log.Stop(); }, timeoutMs);
}

// Runs `action` once, `delayMs` after the loop started.
void Later(int delayMs, std::function<void()> action)
{
    // The timer fires from the event loop that runs inside the capture, so the test's locals,
    // captured by reference, are still alive at that point.
    QTimer::singleShot(delayMs, std::move(action));
}

// The order of the members counts: Log takes references to Window, Socket and Link, so they are
// declared before it and destroyed after it. Peer exists before SetUp asks it for its path.
template <class TPeer> class CommsLogSerialTest : public ::testing::Test
{
protected:
    void SetUp() override { RegisterComPort(Port, QString::fromStdString(Peer.SlavePath())); }
    void TearDown() override { UnregisterComPort(Port); }

    TPeer Peer;
    TFakeWindow Window;
    TFramedLink Link;
    TDebugSocket Socket;
    TCommsLog Log{Window, Socket, Link, 1000};
    TScriptedPrompt Prompt;
};

using CommsLogCaptureTest = CommsLogSerialTest<TScriptedPeer>;
using CommsLogDebugCaptureTest = CommsLogSerialTest<TFramedSerialModule>;

// The long line has 1 + 400 + 3 + 46 = 450 characters and no line end. It is cut after 401, which
// gives a row of 200 bytes ('*' and 400 digits) and a row of 23 bytes (46 digits). With the RX
// line that makes three rows; "not a message!" adds none.
TEST_F(CommsLogCaptureTest, OtherLegacyUnitsListTheirLinesAndCutLongOnes)
{
    Prompt.Answer(mrOk); // "Ensure module is in "Monitor Comms" Mode ..."
    const std::string longLine = "*" + std::string(400, 'A') + "ab " + std::string(46, '5');
    Later(50, [&] { Peer.Send("RX:0005830100FE00\r\nnot a message!\r\n" + longLine); });
    StopWhen(Log, [&] { return Window.Rows.size() >= 3; });
    Log.SetCaptureKind(ckSerialOther);
    Log.StartCapture(Port);
    EXPECT_FALSE(Log.IsActive());
    ASSERT_EQ(Log.List().RowCount(), 3);
    EXPECT_EQ(Log.List().BufferAt(0)->Data(), QByteArray::fromHex("0005830100FE00"));
    EXPECT_EQ(Log.List().BufferAt(1)->DataLength(), 200); // the first 401 characters
    EXPECT_EQ(Log.List().BufferAt(2)->DataLength(), 23);  // the other 49
    // The text before the digits, "ab ", is taken as the strength and gets a minus in front,
    // although a and b are hex digits themselves.
    EXPECT_EQ(Log.List().BufferAt(2)->Suffix(), QStringLiteral("-ab "));
    EXPECT_TRUE(Prompt.Records().front().Text.startsWith(QStringLiteral("Ensure module is in \"Monitor Comms\"")));
    EXPECT_EQ(Window.Status.last(), QStringLiteral("Log to file Disabled."));
}

TEST_F(CommsLogCaptureTest, The720RMRMonitorIsEnteredWithO7AndLeft)
{
    // The replies are scripted before the capture starts, since the whole exchange takes place
    // inside StartCapture.
    Peer.ReplyTo("\r", "\r\n>");
    Peer.ReplyTo("o7", "o7 \r\n");
    Later(50, [&] { Peer.Send("-71 (T9): 00 05 83 01 00 FE 00\r\n"); });
    StopWhen(Log, [&] { return !Window.Rows.isEmpty(); });
    Log.SetCaptureKind(ckSerial720RMR);
    Log.StartCapture(Port);
    ASSERT_EQ(Log.List().RowCount(), 1);
    // Compared by its end, as a time stamp may stand in front. The unit sent "-71" and the form
    // adds its own minus, hence the two.
    EXPECT_TRUE(Log.List().RowText(0).endsWith(QStringLiteral(" Rx 00 05 83 01 00 FE 00   --71")));
    const std::string sent = Peer.Received();
    EXPECT_EQ(sent.substr(0, 3), "\ro7");
    EXPECT_EQ(sent.back(), '\r'); // the monitor left
    EXPECT_TRUE(Prompt.Records().empty());
}

// The peer has no replies scripted here, so the monitor cannot be entered; the one error prompt is
// the outcome, and no capture is left running.
TEST_F(CommsLogCaptureTest, A720RMRThatDoesNotAnswerStartsNothing)
{
    Log.SetTimings({10000, 200, 1500});
    Prompt.Answer(mrOk);
    Log.SetCaptureKind(ckSerial720RMR);
    Log.StartCapture(Port);
    ASSERT_EQ(Prompt.Records().size(), 1u);
    EXPECT_EQ(
        Prompt.Records().front().Text,
        QStringLiteral("Could not start monitor comms\r\n\r\nMake sure the correct unit is connected to the serial "
                       "port"));
    EXPECT_EQ(Prompt.Records().front().Type, TMsgDlgType::mtError);
    EXPECT_FALSE(Log.IsActive());
}

// A serial capture on 0 and a terminal on 70000 each bring the same prompt. A unit that refuses is
// different: the port itself is valid, yet nothing is sent to the peer and no third prompt
// appears.
TEST_F(CommsLogCaptureTest, PortsOutsideTheRangeOrRefusedByTheUnit)
{
    Prompt.Answer(mrOk).Answer(mrOk);
    Log.StartCapture(0);
    Log.RunTerminal(70000);
    EXPECT_EQ(Prompt.Texts(), QStringList(2, QStringLiteral("The Specified Com Port was unable to be opened.")));
    TFakeUnit unit;
    unit.Accept = false;
    Log.SetUnit(&unit);
    Log.StartCapture(Port);
    EXPECT_EQ(Prompt.Records().size(), 2u);
    EXPECT_TRUE(Peer.Received().empty());
}

TEST_F(CommsLogCaptureTest, EndAndCloseStopsTheCaptureThenClosesTheWindow)
{
    Prompt.Answer(mrOk);
    Later(100, [&] { Log.EndAndClose(); });
    Log.SetCaptureKind(ckSerialOther);
    Log.StartCapture(Port);
    // One close for a request made during a capture: the request and the end of the capture must
    // not both close the window.
    EXPECT_EQ(Window.Closes, 1);
    EXPECT_FALSE(Log.IsActive());
    Log.EndAndClose(); // nothing runs: closes at once
    EXPECT_EQ(Window.Closes, 2);
}

TEST_F(CommsLogDebugCaptureTest, AGatewayInDebugModeHasItsMonitorSwitchedOnAgainAndAgain)
{
    Prompt.Answer(mrYes); // filter for this system address
    Log.SetTimings({150, 2000, 1500});
    // The module's state is read through With, also while the capture is running, and the count is
    // what the stop condition waits on.
    const auto count = [&] { return Peer.With([](TFramedModuleCore& core) { return core.MonitorOnCount; }); };
    Later(50, [&] { Peer.Send("Rx: 00 05 83 01 00 FE 00 -60\r\n"); });
    StopWhen(Log, [&] { return count() >= 3 && !Window.Rows.isEmpty(); });
    Log.SetCaptureKind(ckSerialGateway);
    Log.StartCapture(Port);
    EXPECT_EQ(Prompt.Texts(), QStringList{QStringLiteral("Filter Comms for current system address only?")});
    EXPECT_EQ(Log.List().RowCount(), 1);
    Peer.With([](TFramedModuleCore& core) {
        EXPECT_GE(core.DebugStarts, 3);
        // The answer Yes to the filter question leaves 4 here; the network test answers No and
        // finds 0.
        EXPECT_EQ(core.MonitorWord, 4);
        // Guards the index size() - 2 below, which would wrap around with fewer than two frames. A
        // failed ASSERT leaves just this lambda, not the test.
        ASSERT_GE(core.Frames.size(), 2u);
        // The order of leaving counts: the monitor goes off while the unit is still in debug mode,
        // and debug mode is left last.
        EXPECT_EQ(core.Frames[core.Frames.size() - 2].Command, 7); // monitor off
        EXPECT_EQ(core.Frames.back().Command, 9);                  // debug mode left
        EXPECT_FALSE(core.MonitorOn);
    });
}

TEST_F(CommsLogDebugCaptureTest, WithoutDebugModeTheUserIsAskedAndMayCancel)
{
    // The module must be silent before the capture starts, because its answer is awaited inside
    // StartCapture.
    Peer.With([](TFramedModuleCore& core) { core.Mode = TFramedModuleCore::TMode::Silent; });
    Prompt.Answer(mrCancel);
    Log.SetCaptureKind(ckSerialGateway);
    Log.StartCapture(Port);
    // A single prompt shows that Cancel ends the matter: the filter question does not follow.
    EXPECT_EQ(Prompt.Records().size(), 1u);
    EXPECT_FALSE(Log.IsActive());
}

TEST(CommsLogNetworkTest, MonitorFramesFromTheDebugSocket)
{
    TFramedTcpModule module;
    TFakeWindow window;
    TFramedLink link;
    link.SetTimeouts({2000, 20, 1000});
    TDebugSocket socket;
    socket.SetAddress(QStringLiteral("127.0.0.1"));
    socket.SetPort(module.Port());
    TCommsLog log(window, socket, link, 1000);
    TScriptedPrompt prompt;
    prompt.Answer(mrNo);
    Later(100, [&] {
        // The length is given because the message begins with a zero byte; without it the string
        // would end there and be empty.
        module.SendMonitorFrame("Rx:#-60", std::string("\x00\x05\x83\x01\x00\xFE\x00", 7));
        module.SendMonitorFrame("*Tx:", std::string("\x00\x05\x01\x83\x00", 5));
    });
    StopWhen(log, [&] { return window.Rows.size() >= 2; });
    log.SetCaptureKind(ckNetwork);
    // A network capture takes its address from the socket, so port 0, which is refused for a
    // serial capture, does no harm here.
    log.StartCapture(0);
    ASSERT_EQ(log.List().RowCount(), 2);
    EXPECT_TRUE(log.List().RowText(0).endsWith(QStringLiteral("Rx: 00 05 83 01 00 FE 00   -60")));
    EXPECT_TRUE(log.DecodeRow(1).CrcError);
    EXPECT_FALSE(socket.IsOpen());
    // The closing frame may still be on its way to the module when StartCapture returns, so its
    // arrival is awaited before the frames are read.
    ASSERT_TRUE(TPtyPeer::WaitUntil(
        [&] { return module.With([](TFramedModuleCore& core) { return core.Frames.size() >= 2; }); }, 2000ms));
    module.With([](TFramedModuleCore& core) {
        EXPECT_EQ(core.MonitorWord, 0); // not filtered
        EXPECT_EQ(core.Frames.back().Command, 7);
    });
}

// With port 0 the socket has nothing to connect to, so StartCapture returns by itself and needs no
// StopWhen.
TEST(CommsLogNetworkTest, AModuleNotReachedIsReported)
{
    TFakeWindow window;
    TFramedLink link;
    TDebugSocket socket;
    socket.SetAddress(QStringLiteral("127.0.0.1"));
    socket.SetPort(0);
    TCommsLog log(window, socket, link, 1000);
    TScriptedPrompt prompt;
    prompt.Answer(mrOk);
    log.SetCaptureKind(ckNetwork);
    log.StartCapture(0);
    ASSERT_EQ(prompt.Records().size(), 1u);
    EXPECT_EQ(prompt.Records()[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(prompt.Records()[0].Text, TDebugSocket::NoPortText);
    EXPECT_FALSE(log.IsActive());
    EXPECT_EQ(log.List().RowCount(), 0);
}

TEST_F(CommsLogCaptureTest, TerminalShowsWhatComesAndSendsTheKeys)
{
    Log.SetTerminalPatterns({{QStringLiteral("#OK#"), QStringLiteral("[ready]")}});
    Later(50, [&] {
        Peer.Send("hello\r\nABCDE\rXY #OK#");
        Log.SetPendingKey('k');
    });
    StopWhen(Log, [&] { return Window.Memo.size() >= 2 && Window.Memo[1] == QStringLiteral("XY [ready]"); });
    Log.RunTerminal(Port);
    EXPECT_EQ(Window.Memo, (QStringList{QStringLiteral("hello"), QStringLiteral("XY [ready]")}));
    // The key may reach the peer a little later. Comparing with exactly "k" also shows that the
    // terminal sent nothing of its own.
    EXPECT_TRUE(TPtyPeer::WaitUntil([&] { return Peer.Received() == "k"; }, 2000ms));
    EXPECT_FALSE(Log.IsActive());

    // A form feed empties the memo.
    Later(50, [&] { Peer.Send("one\r\n\ftwo"); });
    StopWhen(Log, [&] { return Window.Memo == QStringList{QStringLiteral("two")}; });
    Log.RunTerminal(Port);
    EXPECT_EQ(Window.Memo, QStringList{QStringLiteral("two")});
}

TEST(CommsLogFileTest, LogToFileThenOpenLogFile)
{
    QTemporaryDir dir;
    TFakeWindow window;
    TFramedLink link;
    TDebugSocket socket;
    TCommsLog log(window, socket, link, 1000);
    TScriptedPrompt prompt;
    ASSERT_TRUE(log.AddLine(QStringLiteral("RX:0005830100FE00")));
    EXPECT_FALSE(log.AddLine(QStringLiteral("noise")));
    const QString path = dir.filePath(QStringLiteral("comms.txt"));
    ASSERT_TRUE(log.StartLogToFile(path));
    EXPECT_EQ(window.Status.last(), QStringLiteral("Logging Comms to comms.txt"));
    log.SetTimeStamps(false);
    ASSERT_TRUE(log.AddLine(QStringLiteral("RX:0005830100FE01")));
    log.EndLogging();
    EXPECT_EQ(window.Status.last(), QStringLiteral("Log to file Disabled."));
    // The first message was listed before logging began and is in the file too. The three spaces
    // at the end of the lines stand before a signal strength that these messages lack.
    EXPECT_EQ(tarvix::test::ReadFileBytes(path), QByteArray("RX: 00 05 83 01 00 FE 00   \r\n"
                                                            "RX: 00 05 83 01 00 FE 01   \r\n"));

    // A file of several forms: only the gateway-form lines are listed, as
    // the file has them.
    tarvix::test::WriteFileBytes(path, "12:00:01 Rx: 00 05 83 01 00 FE 00  -61\r\nnot a message\r\n"
                                       "0005830100FE00\r\nTx: 00 05 01 83 00\n");
    ASSERT_TRUE(log.OpenLogFile(path));
    // The two rows from before are replaced, not added to. "0005830100FE00" has no colon and so is
    // not in the gateway form, while the last line counts though it ends in "\n" alone.
    ASSERT_EQ(log.List().RowCount(), 2);
    // The two spaces before -61 stay as the file has them; LineText would write three.
    EXPECT_EQ(log.List().RowText(0), QStringLiteral("12:00:01 Rx: 00 05 83 01 00 FE 00  -61"));
    EXPECT_EQ(log.List().RowText(1), QStringLiteral("Tx: 00 05 01 83 00"));

    prompt.Answer(mrOk);
    EXPECT_FALSE(log.OpenLogFile(dir.filePath(QStringLiteral("missing.txt"))));
    EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("File not found.")});
    EXPECT_EQ(log.List().RowCount(), 2); // nothing lost

    prompt.Answer(mrOk);
    EXPECT_FALSE(log.StartLogToFile(dir.filePath(QStringLiteral("no/such/folder/x.txt"))));
    EXPECT_FALSE(log.IsLogging());
    // The text for a start that failed has a capital F in "File", unlike the one shown when
    // logging ends normally.
    EXPECT_EQ(window.Status.last(), QStringLiteral("Log to File Disabled."));
}

// The first message is output 1 = 5, which the unit names "DOT 1"; the second writes 00 AA to
// register 00 28 = 40. The name occurs in the decoded detail and not in the row text, so the
// filter has to decode the messages to find it.
TEST(CommsLogFileTest, FilterKeepsMessagesWhoseDetailHoldsTheText)
{
    TFakeWindow window;
    TFramedLink link;
    TDebugSocket socket;
    TCommsLog log(window, socket, link, 1000);
    TFakeUnit unit;
    unit.OutputName = QStringLiteral("DOT 1");
    log.SetUnit(&unit);
    log.AddLine(QStringLiteral("RX:000583010080010005"));     // "{DOT 1 = 0x0005}"
    log.AddLine(QStringLiteral("RX:00058301008400280100AA")); // "{I/O Reg 40 = 0x00AA} "
    log.Filter(QStringLiteral("DOT 1"));
    ASSERT_EQ(log.List().RowCount(), 1);
    EXPECT_EQ(log.DecodeRow(0).Detail, QStringLiteral("{DOT 1 = 0x0005}"));
    EXPECT_EQ(log.List().RowText(0), QStringLiteral("RX: 00 05 83 01 00 80 01 00 05   "));
    log.ClearLog();
    EXPECT_EQ(log.List().RowCount(), 0);
    // The single clear comes from ClearLog; filtering leaves the terminal memo alone.
    EXPECT_EQ(window.Clears, 1);
}

} // namespace
