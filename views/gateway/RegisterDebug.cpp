/*
 * Turns the tester's choices into a request, and register words into cell texts and back.
 * ModbusAnswerCells and ModbusWriteWords must keep the same packing of bits into bytes and bytes
 * into words, or a block read and written back would change. ModbusRangeCells marks cells whose
 * value is not known with "?", and ModbusWriteWords refuses those, so stale cells are not sent as
 * zeros.
 */
#include "views/gateway/RegisterDebug.h"

#include "views/gateway/RegisterCells.h"

#include <algorithm>

const QStringList& ModbusFunctionTexts()
{
    static const QStringList texts = {
        QStringLiteral("Read Output Coils"),     QStringLiteral("Read Input Discretes"),
        QStringLiteral("Read Output Registers"), QStringLiteral("Read Input Registers"),
        QStringLiteral("Write Output Coils"),    QStringLiteral("Write Output Registers")};
    return texts;
}

TModbusRequest ModbusRequestOf(int index, int address, int quantity)
{
    TModbusRequest request;
    if (index < 0 || index > 5)
        return request;
    request.Write = index >= 4;
    // Indexes 0 to 3 give codes 1 to 4; the writes 4 and 5 give 15 and 16.
    request.Function = static_cast<quint8>(request.Write ? index + 11 : index + 1);
    // Clamped before the subtraction, so address 0 gives protocol address 0, as address 1 does,
    // instead of wrapping to 65535.
    request.Start = static_cast<quint16>(std::clamp(address, 1, 65536) - 1);
    request.Quantity = std::clamp(quantity, 1, ModbusMaxQuantity);
    request.Bits = IsBitFunction(request.Function);
    return request;
}

bool IsBitFunction(int function)
{
    return function == 1 || function == 2 || function == 15;
}

int FormatForFunction(int index, int format)
{
    if (index == 0 || index == 1 || index == 4)
        return cfDiscrete;
    return format == cfDiscrete ? cfHex : format;
}

namespace {

quint8 ByteOf(const QVector<quint16>& words, int n)
{
    // value() gives 0 past the end, so an answer shorter than the quantity shows zeros.
    const quint16 word = words.value(n / 2);
    return static_cast<quint8>(n % 2 == 0 ? word >> 8 : word & 0xFF);
}

} // namespace

QStringList ModbusAnswerCells(const QVector<quint16>& words, int quantity, bool bits, int format)
{
    QStringList cells;
    for (int i = 0; i < CellsPerPage; ++i) {
        // Bit cell 9 comes from byte 1, the low byte of word 0, at bit 1.
        if (i >= quantity)
            cells.append(QStringLiteral("N/A"));
        else if (bits)
            cells.append((ByteOf(words, i / 8) >> (i % 8)) & 1 ? QStringLiteral("1") : QStringLiteral("0"));
        else
            cells.append(ValueToCellText(words.value(i), format));
    }
    return cells;
}

bool ModbusWriteWords(const QStringList& cells, int quantity, bool bits, int format, QVector<quint16>& words)
{
    words = QVector<quint16>(CellsPerPage, 0);
    for (int i = 0; i < std::min(quantity, int(CellsPerPage)); ++i) {
        const QString text = cells.value(i);
        // The words filled so far stay in the output, so they must not be used after false.
        if (text == QLatin1String("?"))
            return false;
        if (bits) {
            if (text.trimmed() == QLatin1String("1")) {
                const int byte = i / 8;
                // Cell 0 sets 0x0100 in word 0, and cell 8 sets 0x0001.
                words[byte / 2] |= static_cast<quint16>((1u << (i % 8)) << (byte % 2 == 0 ? 8 : 0));
            }
        } else {
            words[i] = CellTextToValue(text, format);
        }
    }
    return true;
}

QStringList ModbusRangeCells(const QStringList& cells, int address, int quantity, int lastAddress, int lastQuantity)
{
    QStringList result = cells;
    while (result.size() < CellsPerPage)
        result.append(QString());
    // With the same address and a quantity raised from 10 to 20, cells 0 to 9 stay and 10 to 19
    // become "?"; another address marks the whole range.
    for (int i = 0; i < CellsPerPage; ++i) {
        if (i >= quantity)
            result[i] = QStringLiteral("N/A");
        else if (address != lastAddress || i >= lastQuantity)
            result[i] = QStringLiteral("?");
    }
    return result;
}

QString DebugModeRefusal(int protocolType)
{
    if (protocolType >= 0 && protocolType <= 3)
        return QStringLiteral(
            "Unable to enter Debug Mode. Check Com Port connections and Module Version.\n\rModule must "
            "be in configuration mode for Modbus or DF1 drivers.\n\r(Module Firmware version 1.60 or "
            "greater is required - Alternately use the terminal debug menu).");
    return QStringLiteral("Unable to enter Debug Mode - Check Com Port connections and Module Version.\n\r(Module "
                          "Firmware version 1.60 or greater is required - Alternately use the terminal debug menu).");
}
