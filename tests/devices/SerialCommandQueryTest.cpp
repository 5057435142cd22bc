// One command to a unit on a plain serial port: the 360-K's "rv".
#include "devices/units360/SerialCommandQuery.h"

#include "comms/VVComm.h"
#include "foundation/QtPrinters.h"
#include "foundation/settings/ComPorts.h"
#include "peers/ScriptedPeer.h"

#include <gtest/gtest.h>

using tarvix::peers::TScriptedPeer;

namespace {

constexpr int QueryPort = 81;

class SerialCommandQuery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterComPort(QueryPort, QString::fromStdString(Peer.SlavePath()));
        Comm.SetCommPort(QueryPort);
        Comm.SetBaudIndex(3);     // 9600
        Comm.SetDataBitsIndex(4); // 8
        Comm.SetTimeouts(10, 0, 5, 0, 0);
        Comm.SetOnReceiveData([this](const QByteArray&, quint16) { ++CallerHandlerCalls; });
    }
    void TearDown() override { UnregisterComPort(QueryPort); }
    // Whether the caller's handler is the port's again.
    bool CallerHandlerBack()
    {
        const int before = CallerHandlerCalls;
        Comm.GetOnReceiveData()(QByteArray(), 0);
        return CallerHandlerCalls == before + 1;
    }

    TScriptedPeer Peer;
    TVVComm Comm;
    int CallerHandlerCalls = 0;
};

TEST_F(SerialCommandQuery, TheReplyFollowsTheEchoedCommand)
{
    Peer.SetEcho(true);
    Peer.ReplyTo("rv", "\r\nKAVRO 720U-K V1.2\r\nBuild 5\r\nA\r\nB\r\n>");
    QString reply = QStringLiteral("before");
    ASSERT_TRUE(SendCommandAndRead(Comm, 1, QStringLiteral("rv"), QStringLiteral("rv"), reply));
    EXPECT_EQ(reply, QStringLiteral("\r\nKAVRO 720U-K V1.2\r\nBuild 5\r\nA\r\nB\r\n>"));
    EXPECT_FALSE(Comm.IsOpen());
    EXPECT_TRUE(CallerHandlerBack());
    EXPECT_EQ(CallerHandlerCalls, 1) << "the caller's handler saw nothing of the exchange";
}

TEST_F(SerialCommandQuery, NoUnitGivesFalseAfterEveryAttempt)
{
    Comm.SetTimeouts(1, 0, 1, 0, 0);
    QString reply = QStringLiteral("kept");
    EXPECT_FALSE(SendCommandAndRead(Comm, 1, QStringLiteral("rv"), QStringLiteral("rv"), reply));
    EXPECT_EQ(reply, QStringLiteral("kept"));
    // The wake-up CR, then two attempts, each followed by a CR; without an
    // echo each command stops after its first character.
    EXPECT_EQ(Peer.Received(), "\rr\rr\r");
    EXPECT_FALSE(Comm.IsOpen());
    EXPECT_TRUE(CallerHandlerBack());
}

TEST_F(SerialCommandQuery, APortThatDoesNotOpenRaisesWithTheHandlerBack)
{
    Comm.SetCommPort(QueryPort + 1);
    QString reply;
    EXPECT_ANY_THROW(SendCommandAndRead(Comm, 1, QStringLiteral("rv"), QStringLiteral("rv"), reply));
    EXPECT_TRUE(CallerHandlerBack());
}

} // namespace
