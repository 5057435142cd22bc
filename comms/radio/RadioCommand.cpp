/*
 * Turns the bytes of a radio message into readable text. FindPathEnd locates the zero byte that
 * closes the address path; DecodeRadioCommandData takes that index, switches on the byte after it,
 * and builds a title and a detail string from the data that follows. The decoder reads through
 * RadioByteAt and RadioWordAt, so a truncated message needs no bounds check at each use, while
 * BytesFrom keeps the counted loops within the data present. Nothing is remembered between calls,
 * so a read response is shown without reference to its request.
 */
#include "comms/radio/RadioCommand.h"

#include "comms/framed/FramedFrame.h"

#include <algorithm>

namespace {

const QString CrLf = QStringLiteral("\r\n");

QString RegisterEntry(int reg, quint16 value, TRadioValueFormat format)
{
    return QStringLiteral("{I/O Reg ") + QString::number(reg) + QStringLiteral(" = ") +
           FormatRadioValue(value, format) + QStringLiteral("} ");
}

QString ValueEntry(quint16 value, TRadioValueFormat format)
{
    return QLatin1Char('{') + FormatRadioValue(value, format) + QStringLiteral("} ");
}

// The caller chooses the position, so block writes break on round register numbers rather than on
// every fifth entry: starting at register 42, breaks follow registers 45 and 50. The first entry
// never gets a break, even when its position is a multiple of 5.
void WrapAfter(QString& detail, bool wrap, int i, int position)
{
    if (wrap && i > 0 && position % 5 == 0)
        detail += CrLf;
}

// Bits are packed lowest first: bit 10 is bit 2 of the second byte. A set bit becomes 0xFFFF
// rather than 1 because the Dig format tests bit 15 and would show 1 as OFF.
quint16 BitValue(const QByteArray& bytes, qsizetype first, int bit)
{
    return (RadioByteAt(bytes, first + bit / 8) >> (bit % 8)) & 1 ? 0xFFFF : 0;
}

// Bytes of the message from `from` to its end (0 when it ends before).
qsizetype BytesFrom(const QByteArray& bytes, qsizetype from)
{
    // Without the clamp a message shorter than its fixed fields would give a negative count.
    return std::max<qsizetype>(0, bytes.size() - from);
}

} // namespace

QString FormatRadioValue(quint16 value, TRadioValueFormat format)
{
    switch (format) {
    case TRadioValueFormat::Hex:
        return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    case TRadioValueFormat::Dec:
        return QString::number(value);
    case TRadioValueFormat::Anlg:
        // Linear scale with 8192 at 0 mA and 49152 at 20 mA. For example 16384 gives 8192 / 40960
        // * 20 = "4.00mA", and a raw 0 shows as "-4.00mA".
        return QString::number((double(value) - 8192.0) / 40960.0 * 20.0, 'f', 2) + QStringLiteral("mA");
    case TRadioValueFormat::Dig:
        return (value & 0x8000) ? QStringLiteral("ON") : QStringLiteral("OFF");
    }
    return QString();
}

quint8 RadioByteAt(const QByteArray& bytes, qsizetype index)
{
    if (index < 0 || index >= bytes.size())
        return 0;
    return static_cast<quint8>(bytes.at(index));
}

quint16 RadioWordAt(const QByteArray& bytes, qsizetype index)
{
    return framed::BigEndianWordAt(bytes, index);
}

int StripDirection(int addressByte)
{
    // 128 itself is left as it is; 129 becomes 1.
    return addressByte > 128 ? addressByte - 128 : addressByte;
}

int FindPathEnd(const QByteArray& bytes)
{
    for (qsizetype i = 2; i < bytes.size(); ++i)
        if (bytes.at(i) == 0)
            return int(i);
    return int(bytes.size());
}

TRadioCommandText DecodeRadioCommandData(const QByteArray& bytes, int pathEnd, TRadioValueFormat format, bool wrap,
                                         const TRadioOutputNamer& namer, int destination, const QList<int>& repeaters,
                                         int source)
{
    TRadioCommandText text;
    const qsizetype p = pathEnd;
    // When the path runs to the end of the message this reads 0, which falls in the word read
    // request range of the default branch.
    const int command = RadioByteAt(bytes, p + 1);
    QString& detail = text.Detail;
    switch (command) {
    case 0x80:
    case 0x81: {
        text.Title = QStringLiteral(" Command.");
        const int output = RadioByteAt(bytes, p + 2);
        QString name;
        if (namer) {
            // The name is only a label, so a namer that throws must not cost the reader the rest
            // of the message; the numbered fallback below is used instead.
            try {
                name = namer(command, output, destination, repeaters, source);
            } catch (...) {
                name.clear(); // a unit that cannot tell names nothing
            }
        }
        if (name.isEmpty())
            name = QStringLiteral("Ouput #") + QString::number(output);
        detail = QLatin1Char('{') + name + QStringLiteral(" = ") + FormatRadioValue(RadioWordAt(bytes, p + 3), format) +
                 QLatin1Char('}');
        break;
    }
    case 0x82:
    case 0x83: {
        text.Title = QStringLiteral(" Non-Contiguous Write.");
        // Each entry is a register word and a value word, 4 bytes together. A declared count of 3
        // with only 8 data bytes left gives 2 entries.
        const int count = std::min<qsizetype>(RadioByteAt(bytes, p + 2), BytesFrom(bytes, p + 3) / 4);
        for (int i = 0; i < count; ++i) {
            const qsizetype at = p + 3 + 4 * qsizetype(i);
            const int reg = RadioWordAt(bytes, at);
            detail += RegisterEntry(reg, RadioWordAt(bytes, at + 2), format);
            WrapAfter(detail, wrap, i, reg + i);
        }
        break;
    }
    case 0x84:
    case 0x85: {
        text.Title = QStringLiteral(" Block Word Write.");
        const int first = RadioWordAt(bytes, p + 2);
        // The count is a single byte here, so the values start at offset 5; the bit write below
        // has a two-byte count and starts at 6.
        const int count = std::min<qsizetype>(RadioByteAt(bytes, p + 4), BytesFrom(bytes, p + 5) / 2);
        for (int i = 0; i < count; ++i) {
            detail += RegisterEntry(first + i, RadioWordAt(bytes, p + 5 + 2 * qsizetype(i)), format);
            WrapAfter(detail, wrap, i, first + i);
        }
        break;
    }
    case 0x86:
    case 0x87: {
        text.Title = QStringLiteral(" Block Bit Write.");
        const int first = RadioWordAt(bytes, p + 2);
        // The declared count is in bits, so the bytes left are multiplied by 8: a count of 12 with
        // one data byte present shows 8 entries.
        const qsizetype count = std::min<qsizetype>(RadioWordAt(bytes, p + 4), BytesFrom(bytes, p + 6) * 8);
        for (int i = 0; i < count; ++i) {
            detail += RegisterEntry(first + i, BitValue(bytes, p + 6, i), format);
            WrapAfter(detail, wrap, i, first + i);
        }
        break;
    }
    case 0xFE:
        text.Title = QStringLiteral(" Poll.");
        break;
    case 0x90:
        text.Title = QStringLiteral(" Invalid Data Request.");
        break;
    case 0x91:
        text.Title = QStringLiteral(" Destination Unreachable.");
        break;
    default:
        // These commands are matched by range, not by exact value: the low four bits do not affect
        // the decoding.
        if (command <= 0x0F || (command >= 0x20 && command <= 0x2F)) {
            text.Title = command <= 0x0F ? QStringLiteral(" Word Read Request.") : QStringLiteral(" Bit Read Request.");
            const int first = RadioWordAt(bytes, p + 2);
            const int count = RadioWordAt(bytes, p + 4);
            detail = QStringLiteral("Request I/O from Registers ") + QString::number(first) + QStringLiteral(" to ") +
                     QString::number(first + count) + QLatin1Char('.');
        } else if (command >= 0x10 && command <= 0x1F) {
            text.Title = QStringLiteral(" Word Read Request Response.");
            detail = QStringLiteral("Response Register Values : ");
            // No count is read for a response; its length sets the number of values. The division
            // drops an odd last byte, so 5 data bytes give 2 values.
            const qsizetype count = BytesFrom(bytes, p + 2) / 2;
            for (int i = 0; i < count; ++i) {
                detail += ValueEntry(RadioWordAt(bytes, p + 2 + 2 * qsizetype(i)), format);
                WrapAfter(detail, wrap, i, i);
            }
        } else if (command >= 0x30 && command <= 0x3F) {
            text.Title = QStringLiteral(" Bit Read Request Response.");
            detail = QStringLiteral("Response Register Values : ");
            // Every bit of every data byte is listed, so the number of entries is a multiple of 8.
            const qsizetype count = BytesFrom(bytes, p + 2) * 8;
            for (int i = 0; i < count; ++i) {
                detail += ValueEntry(BitValue(bytes, p + 2, i), format);
                WrapAfter(detail, wrap, i, i);
            }
        } else {
            text.Title = QStringLiteral(" Unknown Command Type.");
        }
        break;
    }
    return text;
}
