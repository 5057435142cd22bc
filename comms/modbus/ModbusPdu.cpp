/*
 * Builds request data units and turns reply data into words and failure texts. The requests share
 * the five bytes made by ReadPdu, a function and two words, to which WriteMultiplePdu adds a byte
 * count and the data. Quantities are taken as given, so callers must limit them first.
 */
#include "comms/modbus/ModbusPdu.h"

#include "comms/framed/FramedFrame.h"
#include "foundation/core/Globals.h"

namespace modbus {

bool IsReadFunction(quint8 function)
{
    return function >= fnReadCoils && function <= fnReadInputRegisters;
}

int DataByteCount(quint8 function, int quantity)
{
    const bool bits = function == fnReadCoils || function == fnReadInputBits || function == fnWriteCoils;
    // Ten coils take (10 + 7) / 8 = 2 bytes, ten registers 20.
    return bits ? (quantity + 7) / 8 : 2 * quantity;
}

QByteArray ReadPdu(quint8 function, quint16 start, quint16 quantity)
{
    QByteArray pdu;
    ByteArrayAppendByte(pdu, function);
    ByteArrayAppendWord(pdu, start);
    ByteArrayAppendWord(pdu, quantity);
    return pdu;
}

QByteArray WriteSinglePdu(quint8 function, quint16 address, quint16 value)
{
    return ReadPdu(function, address, value);
}

QByteArray WriteMultiplePdu(quint8 function, quint16 start, int quantity, const QVector<quint16>& values)
{
    const int byteCount = DataByteCount(function, quantity);
    QByteArray data;
    // Whole words are written and the surplus is cut: 20 coils need 3 bytes, so two words give 4
    // and the last is dropped.
    for (int i = 0; i < (byteCount + 1) / 2; ++i)
        ByteArrayAppendWord(data, i < values.size() ? values.at(i) : 0);
    data.truncate(byteCount);
    QByteArray pdu = ReadPdu(function, start, static_cast<quint16>(quantity));
    // The count travels in one byte, so the data must not exceed 255 bytes.
    ByteArrayAppendByte(pdu, static_cast<quint8>(byteCount));
    pdu.append(data);
    return pdu;
}

QVector<quint16> DataWords(const QByteArray& data)
{
    // The bytes 01 02 03 become 0x0102 and 0x0300.
    return framed::BigEndianToWords(data + QByteArray(data.size() % 2, '\0'));
}

QString InvalidReplyText()
{
    return QStringLiteral("Invalid or no response.");
}

QString ExceptionReplyText(quint8 code)
{
    return QStringLiteral("Modbus Exception Response = ") +
           QString::number(code, 16).toUpper().rightJustified(2, QLatin1Char('0')) + QLatin1Char('.');
}

} // namespace modbus
