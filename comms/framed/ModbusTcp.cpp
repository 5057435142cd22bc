/*
 * Reads and writes registers or coils over Modbus TCP, splitting large transfers into requests of
 * limited size. For each part the public functions encode a request, and Exchange sends it,
 * collects the reply in the link's shared buffer and has ParseReply judge it. The transaction
 * number is always 0 and cannot pair replies with requests, so requests go out one at a time and
 * the link's flush before sending removes late replies. The first failed part ends the transfer.
 */
#include "comms/framed/ModbusTcp.h"

#include "comms/framed/FramedFrame.h"
#include "comms/framed/FramedLink.h"
#include "comms/modbus/ModbusPdu.h"
#include "foundation/core/Globals.h"

#include <algorithm>

namespace modbustcp {
namespace {

QByteArray Header(int lengthField)
{
    QByteArray bytes;
    ByteArrayAppendWord(bytes, 0); // transaction
    ByteArrayAppendWord(bytes, 0); // protocol
    ByteArrayAppendWord(bytes, static_cast<quint16>(lengthField));
    bytes.append('\0'); // unit
    return bytes;
}

} // namespace

std::optional<QByteArray> EncodeWriteRequest(quint8 function, quint16 start, int quantity,
                                             const QVector<quint16>& values)
{
    if ((function != modbus::fnWriteCoils && function != modbus::fnWriteRegisters) || quantity < 1 ||
        quantity > MaxWriteQuantity)
        return std::nullopt;
    const QByteArray pdu = modbus::WriteMultiplePdu(function, start, quantity, values);
    // The length field counts the unit byte too, hence the 1. Writing 2 registers makes a PDU of
    // 10 bytes and a length of 11.
    return Header(int(pdu.size()) + 1) + pdu;
}

std::optional<QByteArray> EncodeReadRequest(quint8 function, quint16 start, int quantity)
{
    if (quantity < 1 || quantity > MaxReadQuantity)
        return std::nullopt;
    // The 6 is the unit, the function, and two bytes each for start and quantity.
    return Header(6) + modbus::ReadPdu(function, start, static_cast<quint16>(quantity));
}

int ExpectedByteCount(quint8 function, int quantity)
{
    return modbus::DataByteCount(function, quantity);
}

bool ParseReply(const QByteArray& reply, quint8 function, int quantity, QVector<quint16>* values, QString& error)
{
    error.clear();
    // Nine bytes are the least that hold a function code and the byte after it; the unchecked
    // reads below depend on this.
    if (reply.size() < modbustcp::HeaderSize + 2) {
        error = modbus::InvalidReplyText();
        return false;
    }
    const auto byte = [&](qsizetype i) { return static_cast<quint8>(reply.at(i)); };
    const quint8 code = byte(modbustcp::HeaderSize);
    // Tested before the function code is compared, because an exception to function 3 arrives as
    // 0x83 and would otherwise be reported as an invalid reply.
    if (code & 0x80) {
        error = modbus::ExceptionReplyText(byte(modbustcp::HeaderSize + 1));
        return false;
    }
    if (code != function) {
        error = modbus::InvalidReplyText();
        return false;
    }
    // Writes pass no `values`; for them the matching function code is enough, and the address and
    // quantity in the reply are not compared.
    if (!values)
        return true;
    const int byteCount = byte(modbustcp::HeaderSize + 1);
    if (byteCount != ExpectedByteCount(function, quantity) || reply.size() < modbustcp::HeaderSize + 2 + byteCount) {
        error = modbus::InvalidReplyText();
        return false;
    }
    *values = modbus::DataWords(reply.mid(modbustcp::HeaderSize + 2, byteCount));
    return true;
}

} // namespace modbustcp

namespace {

// Sends one request and checks its reply.
bool Exchange(TFramedLink& link, QTcpSocket& socket, const QByteArray& request, quint8 function, int quantity,
              QVector<quint16>* values, QString& error)
{
    using namespace modbustcp;
    try {
        link.SocketSend(socket, request);
        const int timeout = link.Timeouts().ModbusReplyMs;
        const int header = link.SocketReceive(socket, modbustcp::HeaderSize, timeout);
        // Copied now, because the second receive writes over the start of the same buffer.
        QByteArray reply = link.Received(0, header);
        const int length = framed::BigEndianWordAt(reply, 4);
        if (header == modbustcp::HeaderSize && length > 1 && length <= MaxReplyLength) {
            // The unit byte came with the header, so one byte less remains: 125 registers give a
            // length of 253 and 252 bytes to read. A length of 1 is kept out above, as size 0
            // would ask for anything that comes.
            const int rest = link.SocketReceive(socket, length - 1, timeout);
            reply += link.Received(0, rest);
        } else if (header == modbustcp::HeaderSize && length > MaxReplyLength) {
            // The oversized rest is dropped. The 7 header bytes alone then fail in ParseReply as
            // an invalid reply.
            link.FlushSocket(socket);
        }
        // A short header or rest needs no test of its own, since ParseReply checks the size.
        return ParseReply(reply, function, quantity, values, error);
    } catch (const ESocketError& e) {
        error = e.Message();
        return false;
    }
}

} // namespace

bool ModbusTcpWriteMultiple(TFramedLink& link, QTcpSocket& socket, quint16 start, int quantity, QString& error,
                            const QVector<quint16>& values, quint8 function)
{
    using namespace modbustcp;
    error.clear();
    if (quantity < 1)
        return false;
    // 250 items go out as 100, 100 and 50, at start, start + 100 and start + 200. Parts already
    // written stay written when a later one fails.
    for (int done = 0; done < quantity; done += MaxWriteQuantity) {
        const int count = std::min(MaxWriteQuantity, quantity - done);
        const std::optional<QByteArray> request =
            EncodeWriteRequest(function, static_cast<quint16>(start + done), count, values.mid(done));
        if (!request || !Exchange(link, socket, *request, function, count, nullptr, error))
            return false;
    }
    return true;
}

bool ModbusTcpReadRegisters(TFramedLink& link, QTcpSocket& socket, quint16 start, int quantity, QString& error,
                            QVector<quint16>& values, quint8 function)
{
    using namespace modbustcp;
    error.clear();
    if (quantity < 1)
        return false;
    values.clear();
    for (int done = 0; done < quantity; done += MaxReadQuantity) {
        const int count = std::min(MaxReadQuantity, quantity - done);
        const std::optional<QByteArray> request =
            EncodeReadRequest(function, static_cast<quint16>(start + done), count);
        QVector<quint16> words;
        if (!request || !Exchange(link, socket, *request, function, count, &words, error))
            return false;
        // Places each part at its item offset. Registers fill it exactly, but 125 coils come as 16
        // bytes, or 8 words, so zeros pad the list to 125 before the second part is added.
        values.resize(done);
        values += words;
    }
    return true;
}
