// The Modbus RTU master: frames as pure functions, and every operation
// against libmodbus's own RTU slave on a pseudo-terminal, with the faults a
// line or a module can bring.
#include "comms/modbus/ModbusRTU.h"
#include "comms/VVComm2.h"
#include "comms/framed/SocketError.h"
#include "foundation/settings/ComPorts.h"
#include "peers/ModbusRtuSlave.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

using tarvix::peers::TModbusRtuSlave;

namespace {

QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(text);
}

constexpr quint8 Slave = 100;
constexpr int Port = 41;

// Connects the master's port to a slave on a pseudo-terminal. Members exist before the constructor
// body runs, so the slave's path can be registered first and the port opened last.
class ModbusRtuTest : public ::testing::Test
{
protected:
    ModbusRtuTest()
    {
        RegisterComPort(Port, QString::fromStdString(Peer.SlavePath()));
        Comm.SetCommPort(Port);
        Comm.SetBaudRate(br9600);
        Comm.SetDataBits(db8);
        Comm.Open();
    }
    // Closes the port while the slave still exists, since members are destroyed after this body
    // has run.
    ~ModbusRtuTest() override { Comm.Close(); }

    TModbusRtuSlave Peer{Slave};
    TVVComm2 Comm;
    // Starts with a stale text, so a test can see that a successful operation clears it.
    QString Error = QStringLiteral("left from before");
};

} // namespace

TEST(ModbusRtuFrames, CrcOfTheReadRequestGoesLowByteFirst)
{
    // The CRC is 0xCDC5 and ends the frame as C5 CD. The other fields go high byte first: the
    // quantity 10 is sent as 00 0A.
    EXPECT_EQ(modbusrtu::ModbusCRC16(Hex("01030000000A"), 6), 0xCDC5);
    EXPECT_EQ(modbusrtu::EncodeReadRequest(1, 3, 0, 10), Hex("01030000000AC5CD"));
}

TEST(ModbusRtuFrames, RequestsOfEveryFunction)
{
    using namespace modbusrtu;
    struct TCase
    {
        QByteArray Frame;
        QByteArray Expected; // without the CRC
    };
    // Three words make a byte count of 06 in the function 16 frame below, each word sent high byte
    // first.
    const QVector<quint16> words{0x1234, 0xABCD, 0x0F00};
    const TCase cases[] = {
        {EncodeReadRequest(100, 2, 0, 12), Hex("64020000000C")},
        {EncodeReadRequest(100, 3, 301, 50), Hex("6403012D0032")},
        {EncodeReadRequest(100, 4, 194, 1), Hex("640400C20001")},
        {EncodeWriteSingle(100, 6, 300, 0xBEEF), Hex("6406012CBEEF")},
        // 12 coils: (12 - 1) / 8 + 1 = 2 bytes, the first word's bytes.
        {EncodeWriteRequest(100, 15, 0, 12, {0xA50F}), Hex("640F0000000C02A50F")},
        {EncodeWriteRequest(100, 16, 108, 3, words), Hex("6410006C0003061234ABCD0F00")},
    };
    for (const TCase& c : cases) {
        // The size is asserted first, so a missing CRC or an extra byte is reported as such. The
        // CRC is then appended by AppendModbusCRC, whose byte order the test above fixes with a
        // known value.
        ASSERT_EQ(c.Frame.size(), c.Expected.size() + 2) << c.Expected.toHex().constData();
        EXPECT_EQ(c.Frame.left(c.Expected.size()), c.Expected);
        QByteArray withCrc = c.Expected;
        AppendModbusCRC(withCrc);
        EXPECT_EQ(c.Frame, withCrc);
    }
}

TEST(ModbusRtuFrames, RefusedRequestsHaveNoFrame)
{
    using namespace modbusrtu;
    // An empty frame is the sign of refusal. Quantities run from 1 to 50 for reads, so 0 and 51
    // are refused and 50 is accepted. The other refusals come from a function code that the
    // encoder does not handle.
    EXPECT_TRUE(EncodeReadRequest(1, 3, 0, 0).isEmpty());
    EXPECT_TRUE(EncodeReadRequest(1, 3, 0, 51).isEmpty());
    EXPECT_FALSE(EncodeReadRequest(1, 3, 0, 50).isEmpty());
    EXPECT_TRUE(EncodeReadRequest(1, 7, 0, 1).isEmpty());
    EXPECT_TRUE(EncodeWriteRequest(1, 16, 0, 51, {}).isEmpty());
    EXPECT_TRUE(EncodeWriteRequest(1, 3, 0, 1, {1}).isEmpty());
    EXPECT_TRUE(EncodeWriteSingle(1, 5, 0, 1).isEmpty());
}

TEST(ModbusRtuFrames, ReplyChecks)
{
    using namespace modbusrtu;
    // Adds a valid CRC, so that a case fails for the reason it names and not for its checksum.
    const auto framed = [](const char* hex) {
        QByteArray bytes = Hex(hex);
        AppendModbusCRC(bytes);
        return bytes;
    };
    // A reply is checked against the slave, function and quantity of the request. In the first
    // case two registers need 2 * 2 = 4 data bytes, which matches the byte count 04. An exception
    // reply has the function with its high bit set, so 3 comes back as 83, followed by the code.
    struct TCase
    {
        QByteArray Reply;
        quint8 Function;
        int Quantity;
        bool Ok;
        QString Error;
    };
    const QString invalid = QStringLiteral("Invalid or no response.");
    const TCase cases[] = {
        {framed("0103040102A0B0"), 3, 2, true, {}},
        {framed("018302"), 3, 2, false, QStringLiteral("Modbus Exception Response = 02.")},
        {Hex("018302"), 3, 2, false, invalid},                            // no CRC
        {framed("0283020000"), 3, 1, false, invalid},                     // another slave
        {framed("010402ABCD"), 3, 1, false, invalid},                     // another function
        {framed("010302ABCD").chopped(1) + "\x00", 3, 1, false, invalid}, // CRC spoilt
        {framed("010302ABCD"), 3, 2, false, invalid},                     // byte count short of the quantity
        {framed("010304ABCD"), 3, 2, false, invalid},                     // byte count over the data
        {framed("0106012CBEEF"), 6, 1, true, {}},
        {framed("0110006C0003"), 16, 3, true, {}},
        {framed("01"), 3, 1, false, invalid},
    };
    for (const TCase& c : cases) {
        QString error;
        QVector<quint16> values;
        EXPECT_EQ(CheckReply(c.Reply, 1, c.Function, c.Quantity, &values, error), c.Ok) << c.Reply.toHex().constData();
        EXPECT_EQ(error, c.Error) << c.Reply.toHex().constData();
    }
    QString error;
    QVector<quint16> values;
    // 20 inputs need (20 - 1) / 8 + 1 = 3 bytes, here A5 0F 03.
    ASSERT_TRUE(CheckReply(framed("010203A50F03"), 1, 2, 20, &values, error));
    // An odd byte count rounds up: the last word's low half is 0.
    EXPECT_EQ(values, (QVector<quint16>{0xA50F, 0x0300}));
}

TEST_F(ModbusRtuTest, ReadsEveryKindFromTheSlave)
{
    Peer.SetHoldingRegister(0, 0x1234);
    // Register 9 is the last of the ten read, so checking both ends catches a block that is
    // shifted or cut short.
    Peer.SetHoldingRegister(9, 0xFFFE);
    Peer.SetInputRegister(194, 257);
    // Inputs 0 and 2 set bits 0 and 2 of the first byte, 0x05; inputs 8 and 11 set bits 0 and 3 of
    // the second, 0x09. Packed with the first byte high they give 0x0509.
    for (int bit : {0, 2, 8, 11})
        Peer.SetInputBit(bit, true);
    QVector<quint16> values;
    ASSERT_TRUE(ModbusReadRequest(Comm, Slave, 0, Error, values, 3, 10)) << Error.toStdString();
    EXPECT_TRUE(Error.isEmpty());
    ASSERT_EQ(values.size(), 10);
    EXPECT_EQ(values.first(), 0x1234);
    EXPECT_EQ(values.last(), 0xFFFE);
    ASSERT_TRUE(ModbusReadRequest(Comm, Slave, 194, Error, values, 4, 1));
    EXPECT_EQ(values, QVector<quint16>{257});
    ASSERT_TRUE(ModbusReadRequest(Comm, Slave, 0, Error, values, 2, 12));
    // Bits 0..7 in the first byte (high half), 8..11 in the second.
    EXPECT_EQ(values, QVector<quint16>{0x0509});
}

TEST_F(ModbusRtuTest, WritesSingleAndMultiple)
{
    ASSERT_TRUE(ModbusWriteSingle(Comm, Slave, 300, Error, 0xBEEF, 6)) << Error.toStdString();
    EXPECT_EQ(Peer.HoldingRegister(300), 0xBEEF);
    ASSERT_TRUE(ModbusWriteRequest(Comm, Slave, 108, Error, {1, 2, 3}, 16, 3));
    // The third value of a write starting at 108 belongs in register 110.
    EXPECT_EQ(Peer.HoldingRegister(110), 3);
    // 0xA5 is 1010 0101, and read from bit 0 upwards it gives the first eight expected values. The
    // low four bits of 0x0F give the other four.
    ASSERT_TRUE(ModbusWriteRequest(Comm, Slave, 0, Error, {0xA50F}, 15, 12));
    // The first byte (0xA5) holds coils 1..8, bit 0 first.
    const bool expected[12] = {true, false, true, false, false, true, false, true, true, true, true, true};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(Peer.Coil(i), expected[i]) << i;
    const std::vector<TModbusRtuSlave::TRequest> requests = Peer.Requests();
    ASSERT_EQ(requests.size(), 3u);
    // The length is passed explicitly because the literal contains zero bytes and would otherwise
    // end at the first one.
    EXPECT_EQ(requests[2].Frame.substr(0, 9), std::string("\x64\x0F\x00\x00\x00\x0C\x02\xA5\x0F", 9));
}

TEST_F(ModbusRtuTest, RefusedQuantitiesSendNothing)
{
    QVector<quint16> values;
    // The two quantities lie just outside the range of 1 to 50. The write gets 60 words, so too
    // few values cannot be the reason for its refusal.
    for (int quantity : {0, 51}) {
        EXPECT_FALSE(ModbusReadRequest(Comm, Slave, 0, Error, values, 3, quantity));
        EXPECT_FALSE(Error.isEmpty());
        EXPECT_FALSE(ModbusWriteRequest(Comm, Slave, 0, Error, QVector<quint16>(60), 16, quantity));
    }
    EXPECT_FALSE(ModbusReadRegisters(Comm, Slave, 0, {}, Error, values, 3, 0));
    EXPECT_FALSE(ModbusWriteSingle(Comm, Slave, 0, Error, 1, 5));
    // A request that did go out afterwards is the first the line carried.
    ASSERT_TRUE(ModbusReadRequest(Comm, Slave, 0, Error, values, 3, 1));
    // Received is compared with one whole request, so even a single byte sent by the refused calls
    // would show up in front of it.
    EXPECT_EQ(Peer.Received(), modbusrtu::EncodeReadRequest(Slave, 3, 0, 1).toStdString());
}

TEST_F(ModbusRtuTest, LargeReadsAndWritesGoInBlocksOfFifty)
{
    for (int i = 0; i < 120; ++i)
        Peer.SetHoldingRegister(400 + i, static_cast<std::uint16_t>(1000 + i));
    int progress = 0;
    QVector<quint16> values;
    ASSERT_TRUE(ModbusReadRegisters(
        Comm, Slave, 400, [&] { ++progress; }, Error, values, 3, 120));
    // 120 registers go as 50, 50 and 20. Progress is reported between blocks, so three requests
    // give two calls.
    EXPECT_EQ(progress, 2);
    ASSERT_EQ(values.size(), 120);
    for (int i = 0; i < 120; ++i)
        ASSERT_EQ(values[i], 1000 + i);
    std::vector<TModbusRtuSlave::TRequest> requests = Peer.Requests();
    ASSERT_EQ(requests.size(), 3u);
    const int starts[] = {400, 450, 500};
    const int quantities[] = {50, 50, 20};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(requests[i].Start, starts[i]);
        EXPECT_EQ(requests[i].Quantity, quantities[i]);
    }

    // The requests of the read are dropped, so the count below covers the write alone.
    Peer.ClearRequests();
    progress = 0;
    QVector<quint16> words(100);
    for (int i = 0; i < 100; ++i)
        words[i] = static_cast<quint16>(7 * i);
    ASSERT_TRUE(ModbusWriteMultiple(
        Comm, Slave, 600, [&] { ++progress; }, Error, words, 16, 100));
    EXPECT_EQ(progress, 1); // 50 + 50: no call after the last request
    EXPECT_EQ(Peer.Requests().size(), 2u);
    // The last word, 7 * 99 = 693, must land in register 600 + 99. This would fail if the second
    // block started at the wrong address or repeated the first words.
    EXPECT_EQ(Peer.HoldingRegister(699), 7 * 99);
}

TEST_F(ModbusRtuTest, LargeCoilWritesAndInputReadsKeepTheirBits)
{
    // 100 coils: 48 + 48 + 4, each block starting on a word of the values.
    QVector<quint16> packed(7);
    // The first eight coils of a word are in its high byte, so the bit number moves up or down by
    // 8. Coil 3 is bit 11 of word 0, coil 9 is bit 1 of word 0, and coil 18 is bit 10 of word 1.
    for (int coil = 0; coil < 100; coil += 3)
        packed[coil / 16] |= static_cast<quint16>(1u << ((coil % 16) < 8 ? (coil % 16) + 8 : (coil % 16) - 8));
    ASSERT_TRUE(ModbusWriteMultiple(Comm, Slave, 0, {}, Error, packed, 15, 100)) << Error.toStdString();
    for (int coil = 0; coil < 100; ++coil)
        ASSERT_EQ(Peer.Coil(coil), coil % 3 == 0) << coil;
    EXPECT_EQ(Peer.Requests().size(), 3u);
}

TEST_F(ModbusRtuTest, AnExceptionReplyGivesItsCode)
{
    QVector<quint16> values;
    // The slave's map ends at 1000: libmodbus answers "illegal data address".
    EXPECT_FALSE(ModbusReadRequest(Comm, Slave, 990, Error, values, 3, 20));
    EXPECT_EQ(Error, QStringLiteral("Modbus Exception Response = 02."));
}

TEST_F(ModbusRtuTest, FaultsOfTheLineAndTheModule)
{
    struct TCase
    {
        TModbusRtuSlave::TFault Fault;
        QString Error;
    };
    const TCase cases[] = {
        {TModbusRtuSlave::TFault::OtherSlave, QStringLiteral("Invalid or no response.")},
        {TModbusRtuSlave::TFault::BadCrc, QStringLiteral("Invalid or no response.")},
        {TModbusRtuSlave::TFault::ShortRead, QStringLiteral("Invalid or no response.")},
        {TModbusRtuSlave::TFault::Silent, QStringLiteral("Socket READ Timeout.")},
    };
    // The port stays open across the cases, so whatever a faulty reply leaves in the input must
    // not affect the next request. Damaged or foreign replies share one message, and only silence
    // is reported as a time-out.
    for (const TCase& c : cases) {
        Peer.SetFault(c.Fault);
        QVector<quint16> values;
        EXPECT_FALSE(ModbusReadRequest(Comm, Slave, 0, Error, values, 3, 4));
        EXPECT_EQ(Error, c.Error) << int(c.Fault);
    }
    // A good reply after them all is taken again: the stale bytes are gone.
    Peer.SetFault(TModbusRtuSlave::TFault::None);
    Peer.SetHoldingRegister(0, 77);
    QVector<quint16> values;
    ASSERT_TRUE(ModbusReadRequest(Comm, Slave, 0, Error, values, 3, 1)) << Error.toStdString();
    EXPECT_EQ(values.first(), 77);
}

TEST_F(ModbusRtuTest, TheSlaveOfAReply)
{
    using namespace modbusrtu;
    // The request is written directly, without waiting for its reply, so that ModbusReplySlave is
    // the one to read it.
    Comm.WriteBytes(EncodeReadRequest(Slave, 3, 0, 2));
    EXPECT_EQ(ModbusReplySlave(Comm), Slave);
    Peer.SetFault(TModbusRtuSlave::TFault::OtherSlave);
    // Drops what may be left of the first reply, so the next slave number comes from the new one.
    Comm.PurgeBuffers();
    Comm.WriteBytes(EncodeReadRequest(Slave, 3, 0, 2));
    EXPECT_EQ(ModbusReplySlave(Comm), Slave + 1);
    Peer.SetFault(TModbusRtuSlave::TFault::Silent);
    Comm.WriteBytes(EncodeReadRequest(Slave, 3, 0, 2));
    // Silence is thrown to the caller here, whereas ModbusReadRequest catches it and returns false
    // with the text in Error.
    EXPECT_THROW(ModbusReplySlave(Comm), ESocketError);
}

TEST_F(ModbusRtuTest, AFailedBlockEndsTheOperation)
{
    int progress = 0;
    QVector<quint16> values;
    // The second block runs past the slave's map.
    EXPECT_FALSE(ModbusReadRegisters(
        Comm, Slave, 920, [&] { ++progress; }, Error, values, 3, 120));
    // Registers 920 to 969 are read and progress is called once. The block from 970 to 1019
    // crosses the end of the map and fails, and the last 20 registers are not requested, so the
    // slave has seen two requests.
    EXPECT_EQ(progress, 1);
    EXPECT_EQ(Error, QStringLiteral("Modbus Exception Response = 02."));
    EXPECT_EQ(Peer.Requests().size(), 2u);
}

TEST_F(ModbusRtuTest, ACancelFromTheProgressEndsTheOperation)
{
    QVector<quint16> values;
    // The exception passes through ModbusReadRegisters to its caller and is not turned into an
    // error text. Progress first runs after the first block, so one request has gone out by then
    // and no other follows.
    EXPECT_THROW(ModbusReadRegisters(
                     Comm, Slave, 0, [] { throw ECancelProgress(); }, Error, values, 3, 120),
                 ECancelProgress);
    EXPECT_EQ(Peer.Requests().size(), 1u);
}
