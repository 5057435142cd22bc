// The Modbus TCP client against libmodbus's own server on 127.0.0.1.
#include "comms/framed/DebugSocket.h"
#include "comms/framed/FramedLink.h"
#include "comms/framed/ModbusTcp.h"

#include "comms/CommsTestSupport.h"
#include "peers/ModbusTcpServer.h"

#include <gtest/gtest.h>

using tarvix::peers::TModbusTcpServer;

namespace {

// Runs the client's read and write functions over a loopback connection and compares what they
// return with what the server received. Each test gets a fresh server, so the request log and
// registers hold only that test's traffic. Server is declared before Socket and is therefore
// destroyed after it.
class ModbusTcpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Link.SetTimeouts({2000, 10, 1000});
        // A failed connection is a fatal failure, and gtest then skips the test body.
        ASSERT_TRUE(tarvix::test::ConnectLocal(Socket, Server.Port()));
    }

    TModbusTcpServer Server;
    TDebugSocket Socket;
    TFramedLink Link;
};

TEST_F(ModbusTcpClientTest, WritesOfMoreThanAHundredGoInTwoRequests)
{
    QVector<quint16> values;
    // 101 values are one more than a single write request carries, so the last one, 1000 + 100 =
    // 1100, goes to register 20 + 100 = 120 in a request of its own.
    for (int i = 0; i < 101; ++i)
        values.append(quint16(1000 + i));
    QString error;
    ASSERT_TRUE(ModbusTcpWriteMultiple(Link, Socket.Socket(), 20, 101, error, values, 16)) << error.toStdString();
    const auto requests = Server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Start, 20);
    EXPECT_EQ(requests[0].Quantity, 100);
    EXPECT_EQ(requests[1].Start, 120);
    EXPECT_EQ(requests[1].Quantity, 1);
    EXPECT_EQ(Server.HoldingRegister(20), 1000);
    EXPECT_EQ(Server.HoldingRegister(120), 1100); // the value 200 bytes into the buffer

    QVector<quint16> back;
    ASSERT_TRUE(ModbusTcpReadRegisters(Link, Socket.Socket(), 20, 101, error, back, 3)) << error.toStdString();
    EXPECT_EQ(back, values);
}

TEST_F(ModbusTcpClientTest, ReadsOfMoreThan125GoInSeveralRequests)
{
    // The step of 3 gives each register its own value, so a second block stored in the wrong place
    // would show: register 129 holds 129 * 3 = 387.
    for (int i = 0; i < 130; ++i)
        Server.SetHoldingRegister(i, quint16(i * 3));
    QVector<quint16> values;
    QString error;
    ASSERT_TRUE(ModbusTcpReadRegisters(Link, Socket.Socket(), 0, 130, error, values, 3)) << error.toStdString();
    ASSERT_EQ(values.size(), 130);
    EXPECT_EQ(values[129], 387);
    const auto requests = Server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Start, 125);
    EXPECT_EQ(requests[1].Quantity, 5);
}

TEST_F(ModbusTcpClientTest, CoilsAndExceptions)
{
    QString error;
    // Coils 0 and 2 of three, packed in the first byte.
    ASSERT_TRUE(ModbusTcpWriteMultiple(Link, Socket.Socket(), 5, 3, error, {0x0500}, 15)) << error.toStdString();
    // The high byte of the word, 0x05, has bits 0 and 2 set, so coils 5 and 7 are on and coil 6
    // between them stays off.
    EXPECT_TRUE(Server.Coil(5));
    EXPECT_FALSE(Server.Coil(6));
    EXPECT_TRUE(Server.Coil(7));
    QVector<quint16> values;
    ASSERT_TRUE(ModbusTcpReadRegisters(Link, Socket.Socket(), 5, 3, error, values, 1)) << error.toStdString();
    EXPECT_EQ(values, QVector<quint16>{0x0500});

    // Beyond the server's map: illegal data address.
    EXPECT_FALSE(ModbusTcpReadRegisters(Link, Socket.Socket(), 290, 20, error, values, 3));
    EXPECT_EQ(error, QStringLiteral("Modbus Exception Response = 02."));
    // The connection still serves the next request.
    EXPECT_TRUE(ModbusTcpReadRegisters(Link, Socket.Socket(), 0, 1, error, values, 3));
}

TEST_F(ModbusTcpClientTest, QuantitiesOutsideTheLimitsSendNothing)
{
    QString error;
    QVector<quint16> values;
    EXPECT_FALSE(ModbusTcpWriteMultiple(Link, Socket.Socket(), 0, 0, error, {}, 16));
    EXPECT_FALSE(ModbusTcpReadRegisters(Link, Socket.Socket(), 0, 0, error, values, 3));
    EXPECT_FALSE(ModbusTcpWriteMultiple(Link, Socket.Socket(), 0, 5, error, {1, 2, 3, 4, 5}, 6)); // not 15 or 16
    // The empty log shows that all three calls were refused before a request reached the server.
    EXPECT_TRUE(Server.Requests().empty());
}

TEST_F(ModbusTcpClientTest, ALostServerGivesTheSocketsMessage)
{
    Socket.CloseConnection();
    QString error;
    QVector<quint16> values;
    // With the connection closed the read already fails while sending, so the error is the
    // socket's text and not a Modbus exception.
    EXPECT_FALSE(ModbusTcpReadRegisters(Link, Socket.Socket(), 0, 1, error, values, 3));
    EXPECT_EQ(error, QStringLiteral("Socket SEND Error."));
}

} // namespace
