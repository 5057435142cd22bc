// What Modbus RTU and Modbus TCP share: the function codes, the protocol
// data unit of a request (function code, address, quantity, data) and the
// failure texts of a reply.
//
// Words go high byte first. Coils and discrete inputs travel packed eight to
// a byte; the callers hand them in and take them out as words, two bytes to
// a word, the first byte in the high half.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

namespace modbus {

enum TFunction : quint8
{
    fnReadCoils = 1,
    fnReadInputBits = 2,
    fnReadHoldingRegisters = 3,
    fnReadInputRegisters = 4,
    fnWriteSingleRegister = 6,
    fnWriteCoils = 15,
    fnWriteRegisters = 16,
};

// The exception flag a reply sets in its function code.
constexpr quint8 ExceptionFlag = 0x80;

// Functions 1..4.
bool IsReadFunction(quint8 function);
// The data bytes of `quantity` items: a bit per coil or input (functions 1,
// 2 and 15, rounded up to whole bytes), two bytes a register otherwise.
int DataByteCount(quint8 function, int quantity);

// Function, start and quantity.
QByteArray ReadPdu(quint8 function, quint16 start, quint16 quantity);
// Function, address and the value.
QByteArray WriteSinglePdu(quint8 function, quint16 address, quint16 value);
// Function, start, quantity, byte count and the data: the words of `values`
// high byte first, cut to the byte count (missing words count as 0).
QByteArray WriteMultiplePdu(quint8 function, quint16 start, int quantity, const QVector<quint16>& values);
// The data bytes of a read reply as words, high byte first; an odd count
// gets a 0 low byte in its last word.
QVector<quint16> DataWords(const QByteArray& data);

// "Invalid or no response."
QString InvalidReplyText();
// "Modbus Exception Response = " with the code as two hexadecimal digits
// and ".".
QString ExceptionReplyText(quint8 code);

} // namespace modbus
