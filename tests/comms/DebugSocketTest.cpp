// The debug socket: a bounded connect, its status panel, and a peer that
// resets the connection.
#include "comms/framed/DebugSocket.h"
#include "comms/framed/FramedLink.h"

#include "common/ScriptedPrompt.h"
#include "peers/FramedModule.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>

#include <gtest/gtest.h>

using tarvix::peers::TFramedTcpModule;
using tarvix::peers::TPtyPeer;
using namespace std::chrono_literals;

namespace {

struct TPanel
{
    QStringList Captions;
    TSocketStatusPanel Show()
    {
        return [this](const QString& caption, bool connected) {
            Captions.append(caption + (connected ? QStringLiteral(" (green)") : QString()));
        };
    }
};

// A socket set to a module's port on 127.0.0.1, not yet open.
class DebugSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        socket.SetAddress(QStringLiteral("127.0.0.1"));
        socket.SetPort(module.Port());
    }

    tarvix::test::TScriptedPrompt prompt; // any message fails the test
    TFramedTcpModule module;
    TDebugSocket socket;
    TPanel panel;
};

TEST_F(DebugSocketTest, ConnectsOnceAndShowsItOnThePanel)
{
    ASSERT_TRUE(socket.OpenConnection(panel.Show()));
    EXPECT_EQ(panel.Captions, QStringList{QStringLiteral("Connected (green)")});
    TPanel other;
    EXPECT_TRUE(socket.OpenConnection(other.Show())); // already open: nothing touched
    EXPECT_TRUE(other.Captions.isEmpty());
    socket.CloseConnection();
    EXPECT_FALSE(socket.IsOpen());
    EXPECT_EQ(panel.Captions.last(), QStringLiteral("Disconnected"));
}

TEST_F(DebugSocketTest, AResetByThePeerClosesSilently)
{
    ASSERT_TRUE(socket.OpenConnection(panel.Show()));
    ASSERT_TRUE(TPtyPeer::WaitUntil([&] { return module.Connected(); }, 2000ms));

    module.ResetNow();
    TFramedLink link;
    link.SetTimeouts({500, 20, 500});
    QVector<quint16> words;
    EXPECT_ANY_THROW(link.ReadRegistersTcp(socket.Socket(), 0, 1, words));
    // The close is seen once the socket's events come through (a loaded
    // machine may take a while).
    QElapsedTimer waited;
    waited.start();
    while (socket.IsOpen() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(socket.IsOpen());
    EXPECT_EQ(panel.Captions.last(), QStringLiteral("Disconnected"));
    EXPECT_TRUE(socket.LastErrorText().isEmpty());
    EXPECT_TRUE(prompt.Records().empty());
}

TEST(DebugSocketConnectTest, ConnectsWithinItsTimeOutOrNotAtAll)
{
    // Nobody listens on the port any more: refused at once.
    quint16 freePort = 0;
    {
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        freePort = server.serverPort();
    }
    TDebugSocket socket;
    socket.SetAddress(QStringLiteral("127.0.0.1"));
    socket.SetPort(freePort);
    EXPECT_FALSE(socket.OpenConnection());
    EXPECT_TRUE(socket.ErrorFlag());
    EXPECT_FALSE(socket.LastErrorText().isEmpty());
    EXPECT_EQ(socket.Socket().state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(socket.ConnectFailureText(),
              QStringLiteral("Unable to connect to 127.0.0.1 port %1: ").arg(freePort) + socket.LastErrorText() +
                  (socket.LastErrorText().endsWith(u'.') ? QString() : QStringLiteral(".")));

    // A connect that has not completed when the time-out ends is aborted,
    // never left pending.
    TFramedTcpModule module;
    socket.SetPort(module.Port());
    socket.SetConnectTimeoutMs(0);
    if (!socket.OpenConnection()) {
        EXPECT_EQ(socket.Socket().state(), QAbstractSocket::UnconnectedState);
    }
    socket.SetConnectTimeoutMs(5000);
    socket.CloseConnection();
    EXPECT_TRUE(socket.OpenConnection());
}

// Port 0 is no module's port: refused before any connection, saying where
// the port is set.
TEST(DebugSocketConnectTest, PortZeroIsRefusedSayingWhereToSetThePort)
{
    TDebugSocket socket;
    socket.SetAddress(QStringLiteral("127.0.0.1"));
    socket.SetPort(0);
    EXPECT_FALSE(socket.OpenConnection());
    EXPECT_TRUE(socket.ErrorFlag());
    EXPECT_EQ(socket.Socket().state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(socket.LastErrorText(), TDebugSocket::NoPortText);
    EXPECT_EQ(socket.ConnectFailureText(), TDebugSocket::NoPortText);
    EXPECT_TRUE(TDebugSocket::NoPortText.contains(QStringLiteral("\"TCP Connection Options\"")));
}

} // namespace
