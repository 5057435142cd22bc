// The Modbus RTU master of the expansion modules: requests out of a serial
// port component, one reply waited for each.
//
// A frame is the slave address, the protocol data unit (ModbusPdu.h) and the
// CRC-16 of both, low byte first. A reply counts only when it comes whole:
// from the slave asked, for the function asked, with the byte count that the
// request's quantity needs and with its CRC right; anything else is "Invalid
// or no response.". An exception reply (with its CRC right) gives "Modbus
// Exception Response = " and its code.
//
// The operations take the open port and never raise: they answer false with
// the reason in `error` ("Invalid or no response.", the exception text,
// "Socket READ Timeout." or the message of another failure on the way) and
// true with an empty `error`. A request holds at most 50 items; the blocked
// operations split larger quantities. Window thread only, one request at a
// time per port.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>

class TVVComm2;

// Called after each full request of a blocked operation that is followed by
// another; it may raise (a Cancel on the progress display), which ends the
// operation.
using TModbusProgress = std::function<void()>;

namespace modbusrtu {

constexpr int MaxItemsPerRequest = 50;
// Coil and input requests of a blocked operation hold this many items, so
// that each ends on a word of the packed values.
constexpr int MaxBitsPerBlock = 48;
// How long a reply may take to come whole.
constexpr int ReplyTimeoutSeconds = 1;
// The longest reply: slave, function, byte count, 100 data bytes, CRC.
constexpr int MaxReplyLength = 3 + 2 * MaxItemsPerRequest + 2;

quint16 ModbusCRC16(const QByteArray& bytes, qsizetype count);
// Appends the CRC of all the bytes, low byte first.
void AppendModbusCRC(QByteArray& frame);

// The frames of one request; empty for a function the request cannot carry
// or a quantity outside 1..50.
QByteArray EncodeReadRequest(quint8 slave, quint8 function, quint16 start, int quantity);
QByteArray EncodeWriteSingle(quint8 slave, quint8 function, quint16 address, quint16 value);
QByteArray EncodeWriteRequest(quint8 slave, quint8 function, quint16 start, int quantity,
                              const QVector<quint16>& values);

// How many bytes the reply to the request must hold, judged from the bytes
// that came so far: an exception reply 5, a read 5 + its data bytes, a write
// 8; as many as came when they can no longer become the reply (another
// slave, another function, a read's byte count short of the quantity).
int ExpectedReplyLength(const QByteArray& partial, quint8 slave, quint8 function, int quantity);
// Checks a reply to the request; a read's data go into `values` (when given)
// as words, high byte first. False with the reason in `error`.
bool CheckReply(const QByteArray& reply, quint8 slave, quint8 function, int quantity, QVector<quint16>* values,
                QString& error);

} // namespace modbusrtu

// The reply wait: reads (at most 255 bytes each, with the port's time-outs)
// until `needed` of the bytes so far is reached or `timeoutSeconds` have
// passed since the wait began. Raises ESocketError "Socket READ Timeout."
// when no byte came at all; else the byte count.
int ModbusReceiveReply(TVVComm2& port, QByteArray& reply, const std::function<int(const QByteArray&)>& needed,
                       int timeoutSeconds);

// Waits up to a second for at least 4 bytes of a reply to a request sent
// before and answers the slave address it comes from; raises ESocketError
// "Socket READ Timeout." when no byte came.
quint8 ModbusReplySlave(TVVComm2& port);

// One read request of 1..50 items (functions 1..4); false without sending
// for any other quantity or function.
bool ModbusReadRequest(TVVComm2& port, quint8 slave, quint16 start, QString& error, QVector<quint16>& values,
                       quint8 function, int quantity);
// Reads `quantity` items in requests of at most 50 (48 for coils and
// inputs), the start and the values advancing with each; the first failure
// ends it.
bool ModbusReadRegisters(TVVComm2& port, quint8 slave, quint16 start, const TModbusProgress& progress, QString& error,
                         QVector<quint16>& values, quint8 function, int quantity);
// One request carrying one value (function 6).
bool ModbusWriteSingle(TVVComm2& port, quint8 slave, quint16 address, QString& error, quint16 value, quint8 function);
// One write request of function 15 or 16 and 1..50 items; false without
// sending otherwise.
bool ModbusWriteRequest(TVVComm2& port, quint8 slave, quint16 start, QString& error, const QVector<quint16>& values,
                        quint8 function, int quantity);
// Writes `quantity` items in requests of at most 50 (48 coils), as
// ModbusReadRegisters splits them.
bool ModbusWriteMultiple(TVVComm2& port, quint8 slave, quint16 start, const TModbusProgress& progress, QString& error,
                         const QVector<quint16>& values, quint8 function, int quantity);
