// The Modbus TCP client of the register tests of gateways: requests and
// replies as pure functions, and the two operations over a link's socket.
//
// Request: transaction 0, protocol 0, the length of what follows (high byte
// first), unit 0, the function code, the start address (0-based) and the
// quantity; writes add the byte count and the data.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

class QTcpSocket;
class TFramedLink;

namespace modbustcp {

constexpr int HeaderSize = 7; // up to and including the unit identifier
constexpr int MaxWriteQuantity = 100;
constexpr int MaxReadQuantity = 125;
// The longest length field a reply may carry (unit, function, 252 bytes).
constexpr int MaxReplyLength = 254;

// One write request of function 15 (coils) or 16 (registers); nullopt for
// another function or a quantity outside 1..100. The data are the words
// from `values`, high byte first, as many bytes as the byte count says
// (missing words read as 0).
std::optional<QByteArray> EncodeWriteRequest(quint8 function, quint16 start, int quantity,
                                             const QVector<quint16>& values);
// One read request; nullopt for a quantity outside 1..125.
std::optional<QByteArray> EncodeReadRequest(quint8 function, quint16 start, int quantity);

// The bytes a read reply must carry for the function and quantity: a bit
// per coil or input (functions 1 and 2), two bytes a register otherwise.
int ExpectedByteCount(quint8 function, int quantity);

// A whole reply (header and rest). True when it answers `function`; a read
// (`values` given) must carry the expected byte count, whose bytes become
// words high byte first (an odd count rounded up). False with the reason in
// `error` otherwise.
bool ParseReply(const QByteArray& reply, quint8 function, int quantity, QVector<quint16>* values, QString& error);

} // namespace modbustcp

// Writes `quantity` items from `values` with function 15 or 16, in requests
// of at most 100 items (the values advancing 100 words a request); the first
// failure ends it. False with the reason in `error`.
bool ModbusTcpWriteMultiple(TFramedLink& link, QTcpSocket& socket, quint16 start, int quantity, QString& error,
                            const QVector<quint16>& values, quint8 function);
// Reads `quantity` items in requests of at most 125 into `values`.
bool ModbusTcpReadRegisters(TFramedLink& link, QTcpSocket& socket, quint16 start, int quantity, QString& error,
                            QVector<quint16>& values, quint8 function);
