// The serial port classes against a peer on a pseudo-terminal.
#include "comms/VVComm.h"
#include "comms/VVComm2.h"

#include "common/VirtualPacingClock.h"
#include "foundation/QtPrinters.h"
#include "foundation/settings/ComPorts.h"
#include "peers/ScriptedPeer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

using tarvix::peers::TPtyPeer;
using tarvix::peers::TScriptedPeer;
using tarvix::test::TVirtualPacingClock;
using namespace std::chrono_literals;

namespace {

constexpr int VVCommPort = 41;

class VVCommTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterComPort(VVCommPort, QString::fromStdString(Peer.SlavePath()));
        Comm.SetCommPort(VVCommPort);
        Comm.SetBaudIndex(3);     // 9600
        Comm.SetDataBitsIndex(4); // 8
    }
    void TearDown() override
    {
        // Closing a closed port does no harm, so this suits tests that leave Comm open and tests
        // that do not open it.
        Comm.Close();
        UnregisterComPort(VVCommPort);
    }
    // Short one-byte waits, so that 251 reads of a silent line take a moment.
    void UseShortTimeouts()
    {
        // In order: the silence that ends a read once bytes have come, the time per byte and the
        // fixed part of a read, then the same two for writing. A silent read here takes 2 ms, so
        // 251 of them take about half a second.
        Comm.SetTimeouts(1, 0, 2, 10, 100);
        Comm.Close();
        Comm.Open();
    }
    // The bytes reach the peer with a delay. After 2 s without enough of them the shorter text is
    // returned, and the caller's comparison shows what came.
    std::string PeerGot(std::size_t count)
    {
        TPtyPeer::WaitUntil([&] { return Peer.Received().size() >= count; }, 2s);
        return Peer.Received();
    }

    TScriptedPeer Peer;
    TVVComm Comm;
};

TEST_F(VVCommTest, APortIsOpenedOnceAndByOneObject)
{
    ASSERT_TRUE(Comm.Open());
    try {
        // A second Open on the same object raises but leaves the port open; the component below
        // returns true instead.
        Comm.Open();
        FAIL() << "second Open";
    } catch (const EPortAlreadyOpen& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("COM41- The port is already open."));
    }
    EXPECT_TRUE(Comm.IsOpen());

    TVVComm other;
    other.SetCommPort(VVCommPort);
    other.SetDataBitsIndex(4);
    try {
        other.Open();
        FAIL() << "shared open";
    } catch (const EOpeningPortError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("COM41- This port may be already in use or not present."));
    }
    EXPECT_FALSE(other.IsOpen());
    Comm.Close();
    Comm.Close(); // harmless when closed
    EXPECT_TRUE(other.Open());
    other.Close();

    TVVComm2 component;
    component.SetCommPort(VVCommPort);
    component.SetDataBits(db8);
    ASSERT_TRUE(component.Open());
    EXPECT_TRUE(component.Open()); // changes nothing
    EXPECT_TRUE(component.IsOpen());
    component.Close();
    EXPECT_FALSE(component.IsOpen());
}

TEST_F(VVCommTest, OpenFailuresRaiseTheirExceptionsAndLeaveThePortClosed)
{
    QTemporaryDir dir;
    // A file that exists and can be opened, but is no terminal; it gets another exception than a
    // device that cannot be opened.
    const QString plainFile = dir.filePath(QStringLiteral("not-a-port"));
    QFile file(plainFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    struct TCase
    {
        const char* Name;
        QString Device; // registered for COM 42; empty: not registered
        // Index 0 means 4 data bits and index 4 means 8.
        int DataBitsIndex;
        // 0 is one stop bit, and 1 is 1.5, not one.
        int StopBits;
        QString Message;
        bool PortError; // EOpeningPortError, else ECommsError
    };
    const TCase cases[] = {
        {"missing device", QStringLiteral("/nonexistent/ttyX"), 4, 0,
         QStringLiteral("COM42- This port may be already in use or not present."), true},
        {"plain file", plainFile, 4, 0, QStringLiteral("COM42- Handle is not a communications port handle."), false},
        {"no terminal", QStringLiteral("/dev/null"), 4, 0,
         QStringLiteral("COM42- Handle is not a communications port handle."), false},
        {"4 data bits", QString::fromStdString(Peer.SlavePath()), 0, 0,
         QStringLiteral("COM42- 4 data bits are not supported on this computer."), true},
        {"1.5 stop bits", QString::fromStdString(Peer.SlavePath()), 4, 1,
         QStringLiteral("COM42- 1.5 stop bits are not supported on this computer."), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        RegisterComPort(42, c.Device);
        TVVComm comm;
        comm.SetCommPort(42);
        comm.SetDataBitsIndex(quint8(c.DataBitsIndex));
        comm.SetStopBits(quint8(c.StopBits));
        try {
            comm.Open();
            ADD_FAILURE() << "opened";
        } catch (const EOpeningPortError& e) {
            // PortError tells which of the two handlers the case must reach; the message alone
            // would not show the class.
            EXPECT_TRUE(c.PortError);
            EXPECT_EQ(e.Message(), c.Message);
        } catch (const ECommsError& e) {
            EXPECT_FALSE(c.PortError);
            EXPECT_EQ(e.Message(), c.Message);
        }
        EXPECT_FALSE(comm.IsOpen());
    }
    UnregisterComPort(42);
    // The line refused above is free: a good setting opens it.
    ASSERT_TRUE(Comm.Open());
}

TEST_F(VVCommTest, StepLogRecordsEveryStep)
{
    QTemporaryDir dir;
    const QString logFile = dir.filePath(QStringLiteral("steps.log"));
    Comm.SetLogFileName(logFile);
    ASSERT_TRUE(Comm.Open());
    Comm.Close();
    QFile file(logFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    const QString path = QString::fromStdString(Peer.SlavePath());
    for (const QString& step :
         {QStringLiteral("Preparing to open port : ") + path, path + QStringLiteral(" : Setting baud rate = 9600"),
          path + QStringLiteral(" : Setting data bits = 8"),
          path + QStringLiteral(" : Setting parity = 0 (0=none, 1=odd, 2=even, 3=mark, 4=space)."),
          path + QStringLiteral(" : Opening Port"), QStringLiteral(" - Closing the communications port.")})
        EXPECT_TRUE(log.contains(step)) << step.toStdString();

    TVVComm bad;
    bad.SetCommPort(VVCommPort);
    bad.SetDataBitsIndex(4);
    // The port itself is free and its settings are good; the log file alone makes Open fail.
    bad.SetLogFileName(QStringLiteral("/nonexistent/folder/steps.log"));
    try {
        bad.Open();
        FAIL() << "opened";
    } catch (const EOpeningLogFileError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to open log file /nonexistent/folder/steps.log"));
    }
    EXPECT_FALSE(bad.IsOpen());
}

TEST_F(VVCommTest, ASilentPeerFailsAtTheFirstEchoedCharacter)
{
    QTemporaryDir dir;
    Comm.SetLogFileName(dir.filePath(QStringLiteral("steps.log")));
    // This also opens the port, so the log file has to be named before it.
    UseShortTimeouts();
    EXPECT_FALSE(Comm.SendCommand(QByteArrayLiteral("RV\r"), QByteArrayLiteral("RV")));
    // Each character waits for its echo before the next one goes out, so the 'V' is not sent after
    // the failed 'R'.
    EXPECT_EQ(PeerGot(1), "R");
    Comm.Close();
    QFile file(dir.filePath(QStringLiteral("steps.log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("ReadChar FAIL. Data = \"RV\r\", Char no = 1"));
}

TEST_F(VVCommTest, EchoedCommandWaitsForThePrompt)
{
    Peer.SetEcho(true);
    Peer.ReplyTo("RV\r", "RV 1.23\r\n>");
    ASSERT_TRUE(Comm.Open());
    // The second argument is the text to wait for. The reply is complete at the '>' after it, and
    // the echo read while sending is not part of the received text.
    ASSERT_TRUE(Comm.SendCommand(QByteArrayLiteral("RV\r"), QByteArrayLiteral("RV 1")));
    EXPECT_EQ(Comm.ReceivedText(), QByteArrayLiteral("RV 1.23\r\n>"));
    EXPECT_EQ(Comm.LastCharWritten(), '\r');
}

TEST_F(VVCommTest, LogOnTextGoesOutSlowlyWithoutEchoCheck)
{
    ASSERT_TRUE(Comm.Open());
    // The clock records the pauses instead of sleeping them, in microseconds: six characters give
    // six entries of 50000.
    TVirtualPacingClock clock;
    const QByteArray text = QByteArrayLiteral("KAVRO\r");
    // The empty expected text turns the echo check off; this peer does not echo, so a check would
    // fail here.
    ASSERT_TRUE(Comm.SendCommand(text, QByteArray()));
    ASSERT_EQ(PeerGot(std::size_t(text.size())), text.toStdString());
    // A pause of 50 ms after every character.
    EXPECT_EQ(clock.Sleeps, std::vector<qint64>(std::size_t(text.size()), 50000));
}

TEST_F(VVCommTest, WaitForPromptNeedsAPromptAfterTheExpectedText)
{
    struct TCase
    {
        const char* Expected;
        const char* Incoming;
        bool Found;
        const char* Received;
    };
    // There are two ways to finish. After "OK" the reading goes on to the next '>', and the text
    // is kept from "OK" on, without the "xx". "RV>" and "oz" end the reading as soon as they are
    // there, and the text before them is kept. Without success everything received is kept.
    const TCase cases[] = {
        {"OK", "xxOKyy>zz", true, "OKyy>"}, {"OK", "xxOKyy", false, "xxOKyy"},
        {"OK", "x>OK", false, "x>OK"},  // a prompt before the text does not count
        {"RV>", "aRV>b", true, "aRV>"}, // the prompt in the text: done at once
        {"oz", "..oz!", true, "..oz"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Incoming);
        TVVComm comm; // a fresh object: nothing received yet
        comm.SetCommPort(VVCommPort);
        comm.SetDataBitsIndex(4);
        comm.SetTimeouts(1, 0, 2, 10, 100);
        ASSERT_TRUE(comm.Open());
        Peer.Send(c.Incoming);
        QByteArray handed;
        comm.SetOnReceiveData([&](const QByteArray& text, quint16 length) {
            handed = text;
            EXPECT_EQ(length, text.size());
        });
        EXPECT_EQ(comm.WaitForPrompt(QByteArray(c.Expected)), c.Found);
        EXPECT_EQ(comm.ReceivedText(), QByteArray(c.Received));
        // The handler is called in the failed cases too, with whatever had come.
        EXPECT_EQ(handed, QByteArray(c.Received));
    }
}

TEST_F(VVCommTest, ReadUntilGivesUpAtTheTenthRead)
{
    ASSERT_TRUE(Comm.Open());
    const QByteArray expected = QByteArrayLiteral("END");
    // The test counts in units of one read of ReadUntil: 3 bytes of expected text and 20 more, 23
    // together.
    const int readSize = expected.size() + 20;
    struct TCase
    {
        int FillerReads;
        bool Found;
    };
    // After 8 reads of dots (184 bytes) "END" comes in the ninth and is found. After 9 (207 bytes)
    // it comes in the tenth, which is still read and handed over, 210 bytes together, but ends in
    // failure.
    for (const TCase& c : {TCase{8, true}, TCase{9, false}, TCase{0, true}}) {
        SCOPED_TRACE(c.FillerReads);
        Comm.PurgeBuffers();
        Peer.Send(std::string(std::size_t(c.FillerReads * readSize), '.') + "END");
        QByteArray handed;
        Comm.SetOnReceiveData([&](const QByteArray& text, quint16) { handed = text; });
        EXPECT_EQ(Comm.ReadUntil(expected, false), c.Found);
        EXPECT_EQ(handed.size(), c.FillerReads * readSize + 3);
    }
    Peer.Send("something");
    EXPECT_FALSE(Comm.ReadUntil(QByteArray(), false)); // nothing to look for
    Comm.SetOnReceiveData(nullptr);
    char byte = 0;
    EXPECT_EQ(Comm.ReadCharNoWait(byte), 0); // the read purged the rest
}

TEST_F(VVCommTest, ReadTextJoinsFullReads)
{
    ASSERT_TRUE(Comm.Open());
    // One read takes at most 255 bytes: 300 needs a second read for the other 45, and 255 fills
    // one exactly, so the empty read after it must not turn into a failure.
    for (const int size : {300, 255, 10}) {
        SCOPED_TRACE(size);
        Peer.Send(std::string(std::size_t(size), 'a'));
        QByteArray text;
        EXPECT_TRUE(Comm.ReadText(text, 500));
        EXPECT_EQ(text.size(), size);
    }
    // Old content is removed on failure too, so the caller does not take it for new text.
    QByteArray text = "old";
    EXPECT_FALSE(Comm.ReadText(text, 10));
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(VVCommTest, ReadTimeOutsKeepTheirWindowsMeaning)
{
    // Each wait below is told from the wrong one by a margin of many
    // seconds, so a loaded machine cannot blur them.
    Comm.SetTimeouts(50, 1, 30000, 10, 100);
    ASSERT_TRUE(Comm.Open());
    QElapsedTimer clock;

    // Immediate time-outs: nothing there, no wait (the stored ones would
    // wait 30 s); the time-outs come back.
    const TCommTimeouts before = Comm.Timeouts();
    char byte = 0;
    clock.start();
    EXPECT_EQ(Comm.ReadCharNoWait(byte), 0);
    EXPECT_LT(clock.elapsed(), 15000);
    // With nothing read the byte is a blank, which could also be a received one; the returned
    // count tells them apart.
    EXPECT_EQ(byte, ' ');
    EXPECT_EQ(Comm.Timeouts(), before);

    // A silent line: the total is per byte × 255 + the constant.
    clock.restart();
    EXPECT_EQ(Comm.ReadAvailable(100), 0);
    // 1 × 255 + 100 = 355 ms. Just a lower bound is tested, since a loaded machine may take
    // longer.
    EXPECT_GE(clock.elapsed(), 255 + 100);
    // Unlike ReadCharNoWait, ReadAvailable leaves its constant in the stored time-outs.
    EXPECT_EQ(Comm.Timeouts().ReadTotalConstant, 100u);

    // Bytes and then silence: the interval (50 ms) ends the read long before
    // the total (a minute).
    Peer.Send("12345");
    clock.restart();
    EXPECT_EQ(Comm.ReadAvailable(60000), 5);
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_EQ(Comm.ReadBuffer(), QByteArrayLiteral("12345"));
}

TEST_F(VVCommTest, BytesCharactersAndPurges)
{
    ASSERT_TRUE(Comm.Open());
    ASSERT_TRUE(Comm.WriteBytes(QByteArray::fromHex("0102FF")));
    ASSERT_TRUE(Comm.SendChar('x'));
    ASSERT_TRUE(Comm.WriteByte(0x00));
    // The length is given because the text ends in a zero byte, at which a plain literal would be
    // cut off.
    EXPECT_EQ(PeerGot(5), std::string("\x01\x02\xFF"
                                      "x\x00",
                                      5));

    Peer.Send("abc");
    QByteArray bytes;
    ASSERT_TRUE(Comm.ReadBytes(bytes));
    EXPECT_EQ(bytes, QByteArrayLiteral("abc"));
    EXPECT_FALSE(Comm.ReadBytes(bytes));

    Peer.Send("stale");
    // The condition is never true: this is a plain wait of 50 ms, so that "stale" has reached the
    // port before the purge.
    TPtyPeer::WaitUntil([] { return false; }, 50ms);
    Comm.PurgeBuffers();
    char byte = 0;
    EXPECT_EQ(Comm.ReadCharNoWait(byte), 0);

    Comm.SetOnReceiveData([&](const QByteArray& text, quint16 length) { Comm.StoreReceivedText(text, length); });
    Peer.Send("stored>");
    ASSERT_TRUE(Comm.ReadUntil(QByteArrayLiteral(">"), false));
    EXPECT_EQ(Comm.StoredText(), QByteArrayLiteral("stored>"));
}

TEST_F(VVCommTest, ComponentSendsAndReadsInItsReadMode)
{
    TVVComm2 component;
    component.SetCommPort(VVCommPort);
    component.SetBaudRate(br9600);
    component.SetDataBits(db8);
    ASSERT_TRUE(component.Open());
    EXPECT_EQ(component.Timeouts(), (TCommTimeouts{50, 1, 300, 0, 0}));

    Peer.ReplyTo("WD", "WD");
    // The wait given here, 1000, becomes the read constant and stays set after the call.
    EXPECT_TRUE(component.SendAndWaitReply(QByteArrayLiteral("WD"), QByteArrayLiteral("WD"), 1000));
    EXPECT_EQ(component.Timeouts().ReadTotalConstant, 1000u);

    // An empty command counts as written.
    Peer.Send("late reply >");
    EXPECT_TRUE(component.SendAndWaitReply(QByteArray(), QByteArrayLiteral(">"), 200));

    component.SetReadAll(true);
    QByteArray handed;
    component.SetOnReceiveData([&](const QByteArray& text, quint16) { handed = text; });
    std::string longReply(300, 'z');
    longReply += '!';
    // 301 bytes are more than one read of 255, and the '!' looked for is the last of them, so a
    // single read would miss it.
    Peer.Send(longReply);
    EXPECT_TRUE(component.SendAndWaitReply(QByteArray(), QByteArrayLiteral("!"), 200));
    EXPECT_EQ(handed.size(), 301);
    component.Close();
}

} // namespace
