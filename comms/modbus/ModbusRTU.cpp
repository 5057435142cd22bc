/*
 * Runs Modbus RTU requests over a port, from framing to the checked reply. The encoders return an
 * empty array for a request they refuse, which the public calls report before anything is sent;
 * Exchange then purges, writes, collects the reply and has CheckReply judge it.
 * ExpectedReplyLength only tells the receiving loop when to stop. Long ranges are split by
 * RunBlocks and go through the single-request calls, ending at the first failure.
 */
#include "comms/modbus/ModbusRTU.h"

#include "comms/VVComm2.h"
#include "comms/framed/SocketError.h"
#include "comms/modbus/ModbusPdu.h"

#include <QElapsedTimer>

#include <array>

namespace modbusrtu {
namespace {

// The Modbus CRC-16 table: reflected polynomial 0xA001.
constexpr std::array<quint16, 256> MakeCrcTable()
{
    std::array<quint16, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i;
        // Eight shifts, low bit first, work a byte value through in advance: entry 1 ends as
        // 0xC0C1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
        table[i] = static_cast<quint16>(crc);
    }
    return table;
}
constexpr std::array<quint16, 256> CrcTable = MakeCrcTable();

quint8 ByteAt(const QByteArray& bytes, qsizetype index)
{
    return static_cast<quint8>(bytes.at(index));
}

QByteArray Frame(quint8 slave, const QByteArray& pdu)
{
    QByteArray frame(1, static_cast<char>(slave));
    frame.append(pdu);
    AppendModbusCRC(frame);
    return frame;
}

// The frame's last two bytes are the CRC of the bytes before them.
bool CrcMatches(const QByteArray& frame, qsizetype length)
{
    if (length < 3 || frame.size() < length)
        return false;
    // The CRC travels low byte first, unlike the words of the data unit; AppendModbusCRC writes it
    // in the same order.
    const quint16 sent = static_cast<quint16>(ByteAt(frame, length - 2) | (ByteAt(frame, length - 1) << 8));
    return sent == ModbusCRC16(frame, length - 2);
}

int NormalReplyLength(quint8 function, int quantity)
{
    // A read reply is slave, function, byte count, data and two CRC bytes, so ten registers make 5
    // + 20 = 25. A write reply has two words in place of count and data: 1 + 1 + 4 + 2 = 8.
    return modbus::IsReadFunction(function) ? 5 + modbus::DataByteCount(function, quantity) : 8;
}

} // namespace

quint16 ModbusCRC16(const QByteArray& bytes, qsizetype count)
{
    quint16 crc = 0xFFFF;
    // The low half of the CRC and the next byte pick the table entry while the high half moves
    // down. With no bytes the result stays 0xFFFF.
    for (qsizetype i = 0; i < count && i < bytes.size(); ++i)
        crc = static_cast<quint16>((crc >> 8) ^ CrcTable[(crc ^ ByteAt(bytes, i)) & 0xFF]);
    return crc;
}

void AppendModbusCRC(QByteArray& frame)
{
    const quint16 crc = ModbusCRC16(frame, frame.size());
    frame.append(static_cast<char>(crc & 0xFF));
    frame.append(static_cast<char>(crc >> 8));
}

QByteArray EncodeReadRequest(quint8 slave, quint8 function, quint16 start, int quantity)
{
    // The quantity is tested as an int, before the cast to 16 bits could wrap a larger one into
    // range.
    if (!modbus::IsReadFunction(function) || quantity < 1 || quantity > MaxItemsPerRequest)
        return {};
    return Frame(slave, modbus::ReadPdu(function, start, static_cast<quint16>(quantity)));
}

QByteArray EncodeWriteSingle(quint8 slave, quint8 function, quint16 address, quint16 value)
{
    if (function != modbus::fnWriteSingleRegister)
        return {};
    return Frame(slave, modbus::WriteSinglePdu(function, address, value));
}

QByteArray EncodeWriteRequest(quint8 slave, quint8 function, quint16 start, int quantity,
                              const QVector<quint16>& values)
{
    if ((function != modbus::fnWriteCoils && function != modbus::fnWriteRegisters) || quantity < 1 ||
        quantity > MaxItemsPerRequest)
        return {};
    return Frame(slave, modbus::WriteMultiplePdu(function, start, quantity, values));
}

int ExpectedReplyLength(const QByteArray& partial, quint8 slave, quint8 function, int quantity)
{
    if (partial.isEmpty())
        return NormalReplyLength(function, quantity);
    // Once a byte shows that this can't be the wanted reply, the size already received is
    // returned, which ends the wait at once instead of at the timeout.
    if (ByteAt(partial, 0) != slave)
        return int(partial.size());
    if (partial.size() >= 2) {
        const quint8 code = ByteAt(partial, 1);
        if (code == (function | modbus::ExceptionFlag))
            return 5;
        if (code != function)
            return int(partial.size());
    }
    if (partial.size() >= 3 && modbus::IsReadFunction(function) &&
        ByteAt(partial, 2) != modbus::DataByteCount(function, quantity))
        return int(partial.size());
    return NormalReplyLength(function, quantity);
}

bool CheckReply(const QByteArray& reply, quint8 slave, quint8 function, int quantity, QVector<quint16>* values,
                QString& error)
{
    // Set first so that the early returns below leave it in place; only an exception reply with a
    // matching CRC gets a text of its own.
    error = modbus::InvalidReplyText();
    if (reply.size() < 2 || ByteAt(reply, 0) != slave)
        return false;
    const quint8 code = ByteAt(reply, 1);
    if (code & modbus::ExceptionFlag) {
        if (code == (function | modbus::ExceptionFlag) && CrcMatches(reply, 5))
            error = modbus::ExceptionReplyText(ByteAt(reply, 2));
        return false;
    }
    const int length = NormalReplyLength(function, quantity);
    // CrcMatches also proves that `length` bytes are there, so the byte count and the data can be
    // read below.
    if (code != function || !CrcMatches(reply, length))
        return false;
    if (modbus::IsReadFunction(function)) {
        const int byteCount = modbus::DataByteCount(function, quantity);
        if (ByteAt(reply, 2) != byteCount)
            return false;
        if (values)
            *values = modbus::DataWords(reply.mid(3, byteCount));
    }
    error.clear();
    return true;
}

} // namespace modbusrtu

int ModbusReceiveReply(TVVComm2& port, QByteArray& reply, const std::function<int(const QByteArray&)>& needed,
                       int timeoutSeconds)
{
    reply.clear();
    QElapsedTimer wait;
    wait.start();
    const quint32 readTimeout = port.Timeouts().ReadTotalConstant;
    for (;;) {
        if (port.ReadAvailable(readTimeout) > 0)
            reply += port.ReadBuffer();
        // The time is tested after a read, so the wait can pass the limit by the length of one
        // read. If time runs out after some bytes have come, they are returned without an error,
        // and in Exchange it is CheckReply that turns a short reply down.
        if (reply.size() >= needed(reply) || wait.elapsed() >= 1000LL * timeoutSeconds)
            break;
    }
    if (reply.isEmpty())
        throw ESocketError(QStringLiteral("Socket READ Timeout."));
    return int(reply.size());
}

quint8 ModbusReplySlave(TVVComm2& port)
{
    QByteArray reply;
    // Four bytes are waited for, but at the timeout one is enough, since only the first is used.
    // With none, ModbusReceiveReply throws, so at(0) has a byte to return.
    ModbusReceiveReply(
        port, reply, [](const QByteArray&) { return 4; }, modbusrtu::ReplyTimeoutSeconds);
    return static_cast<quint8>(reply.at(0));
}

namespace {

using namespace modbusrtu;

QString RefusedText()
{
    return QStringLiteral("Modbus request refused.");
}

// Sends one request and checks its reply; every failure on the way becomes
// the error text.
bool Exchange(TVVComm2& port, const QByteArray& request, quint8 function, int quantity, QVector<quint16>* values,
              QString& error)
{
    const quint8 slave = static_cast<quint8>(request.at(0));
    try {
        // Bytes left from an earlier exchange must go before the request is sent, or they would be
        // read as the start of this reply.
        port.PurgeBuffers();
        port.WriteBytes(request);
        QByteArray reply;
        ModbusReceiveReply(
            port, reply,
            [&](const QByteArray& partial) { return ExpectedReplyLength(partial, slave, function, quantity); },
            ReplyTimeoutSeconds);
        return CheckReply(reply, slave, function, quantity, values, error);
    } catch (const ECancelProgress&) {
        // A cancel has to leave as an exception, so this clause stands ahead of the one that turns
        // failures into text.
        throw;
    } catch (const Exception& e) {
        error = e.Message();
        return false;
    }
}

bool IsBitFunction(quint8 function)
{
    return function == modbus::fnReadCoils || function == modbus::fnReadInputBits || function == modbus::fnWriteCoils;
}

// Runs `request(first item, count)` over blocks of the function's size; the
// progress after every block that another follows.
bool RunBlocks(quint8 function, int quantity, const TModbusProgress& progress,
               const std::function<bool(int first, int count)>& request)
{
    const int block = IsBitFunction(function) ? MaxBitsPerBlock : MaxItemsPerRequest;
    int done = 0;
    // The last block stays out of the loop so that no progress follows it. If the block were 100,
    // 250 items would run as (0, 100), (100, 100) and (200, 50) with two progress calls. A
    // quantity of 0 still makes one request, which the encoders refuse.
    while (quantity - done > block) {
        if (!request(done, block))
            return false;
        if (progress)
            progress();
        done += block;
    }
    return request(done, quantity - done);
}

// The word of the packed values where item `first` begins.
int WordIndex(quint8 function, int first)
{
    // Sixteen bits share a word, so item 32 begins word 2; this needs bit blocks that start on
    // multiples of 16.
    return IsBitFunction(function) ? first / 16 : first;
}

} // namespace

bool ModbusReadRequest(TVVComm2& port, quint8 slave, quint16 start, QString& error, QVector<quint16>& values,
                       quint8 function, int quantity)
{
    error.clear();
    const QByteArray request = EncodeReadRequest(slave, function, start, quantity);
    if (request.isEmpty()) {
        error = RefusedText();
        return false;
    }
    return Exchange(port, request, function, quantity, &values, error);
}

bool ModbusReadRegisters(TVVComm2& port, quint8 slave, quint16 start, const TModbusProgress& progress, QString& error,
                         QVector<quint16>& values, quint8 function, int quantity)
{
    error.clear();
    values.clear();
    return RunBlocks(function, quantity, progress, [&](int first, int count) {
        QVector<quint16> words;
        if (!ModbusReadRequest(port, slave, static_cast<quint16>(start + first), error, words, function, count))
            return false;
        // Places the block at the word where its first item belongs, the same index
        // ModbusWriteMultiple cuts at. After a failure `values` still holds the blocks read before
        // it.
        values.resize(WordIndex(function, first));
        values += words;
        return true;
    });
}

bool ModbusWriteSingle(TVVComm2& port, quint8 slave, quint16 address, QString& error, quint16 value, quint8 function)
{
    error.clear();
    const QByteArray request = EncodeWriteSingle(slave, function, address, value);
    if (request.isEmpty()) {
        error = RefusedText();
        return false;
    }
    return Exchange(port, request, function, 1, nullptr, error);
}

bool ModbusWriteRequest(TVVComm2& port, quint8 slave, quint16 start, QString& error, const QVector<quint16>& values,
                        quint8 function, int quantity)
{
    error.clear();
    const QByteArray request = EncodeWriteRequest(slave, function, start, quantity, values);
    if (request.isEmpty()) {
        error = RefusedText();
        return false;
    }
    return Exchange(port, request, function, quantity, nullptr, error);
}

bool ModbusWriteMultiple(TVVComm2& port, quint8 slave, quint16 start, const TModbusProgress& progress, QString& error,
                         const QVector<quint16>& values, quint8 function, int quantity)
{
    error.clear();
    // Blocks already written stay written when a later one fails. Each request is handed the words
    // from its first item to the end, and WriteMultiplePdu takes as many as `count` needs.
    return RunBlocks(function, quantity, progress, [&](int first, int count) {
        return ModbusWriteRequest(port, slave, static_cast<quint16>(start + first), error,
                                  values.mid(WordIndex(function, first)), function, count);
    });
}
