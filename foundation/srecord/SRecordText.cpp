/*
 * Builds, takes apart and checks S1 record lines, and converts update times to and from a 16-bit
 * word. The field readers all go through HexFieldValue, so a short line raises EConvertError
 * instead of giving a partial value. BuildS1Record writes the layout that ValidateSRecord checks.
 * The one piece of shared state is the unit address that SRecordUnitAddress leaves for
 * LastSRecordUnitAddress.
 */
#include "foundation/srecord/SRecordText.h"

#include "foundation/text/TextConversions.h"
#include "foundation/text/Utilities.h"

#include <QStringList>

namespace {

int GLastSRecordUnitAddress = 0;

// The count byte also covers two address bytes and the checksum, which leaves 255 - 3 data bytes.
constexpr int MaxDataBytes = 252;
constexpr qint64 TenSecondLimit = 1024;   // below: tens of seconds
constexpr qint64 MinuteLimit = 61380;     // up to: minutes (1023 minutes)
constexpr qint64 HourLimit = 1023 * 3600; // the longest time the word holds
constexpr quint16 CountMask = 0x3FF;
constexpr quint16 UnitMinutes = 0x400;
constexpr quint16 UnitSeconds = 0x800;
constexpr quint16 UnitHours = 0xC00;

QString TwoDigits(qint64 value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

QChar HexDigit(int value)
{
    return NibbleToHexChar(value);
}

void AppendHexByte(QString& text, quint8 value)
{
    text += HexDigit(value >> 4);
    text += HexDigit(value);
}

int HexFieldValue(const QString& line, int position, int digits)
{
    const QString field = line.mid(position - 1, digits);
    // mid shortens silently, so the size is checked: two digits at position 3 of "S10" would
    // otherwise read as 0.
    if (position < 1 || field.size() < digits)
        throw EConvertError(QStringLiteral("'$%1' is not a valid integer value").arg(field));
    return TextToInt(QStringLiteral("$") + field);
}

int SRecordCount(const QString& line)
{
    return HexFieldValue(line, 3, 2);
}

int SRecordAddress(const QString& line)
{
    return HexFieldValue(line, 5, 4);
}

int SRecordSystemAddress(const QString& line)
{
    return HexFieldValue(line, 9, 4);
}

int SRecordUnitAddress(const QString& line)
{
    // A field that cannot be read raises before the assignment, so the remembered address stays
    // that of the last good read.
    GLastSRecordUnitAddress = HexFieldValue(line, 13, 4);
    return GLastSRecordUnitAddress;
}

int LastSRecordUnitAddress()
{
    return GLastSRecordUnitAddress;
}

int SRecordDataByte(const QString& line, int index)
{
    return HexFieldValue(line, 9 + 2 * index, 2);
}

// For "S10480001269" the sum is 04 + 80 + 00 + 12 = 96 hex, whose complement 69 matches the byte
// at position 11. The window is tested before the checksum, and neither the "S1" nor text after
// the checksum is looked at.
bool ValidateSRecord(const QString& line, int windowStart, int windowSize)
{
    const int count = SRecordCount(line);
    const int address = SRecordAddress(line);
    if (count < 3 || address < windowStart || address >= windowStart + windowSize)
        return false;
    int sum = count;
    // Address and data bytes: positions 5 .. 3 + 2 × (count - 1).
    for (int position = 5; position < 3 + 2 * count; position += 2)
        sum += HexFieldValue(line, position, 2);
    return ((~sum) & 0xFF) == HexFieldValue(line, 3 + 2 * count, 2);
}

bool ValidateImageSRecord(const QString& line)
{
    return ValidateSRecord(line, 0x8000, 0x8000);
}

QString BuildS1Record(quint16 address, const QByteArray& data)
{
    // Without this check 253 data bytes would wrap the count byte to 0.
    if (data.size() > MaxDataBytes)
        throw ESRecError(QStringLiteral("An S1 record holds at most %1 data bytes.").arg(MaxDataBytes));
    const auto count = static_cast<quint8>(data.size() + 3);
    QString line = QStringLiteral("S1");
    line.reserve(10 + 2 * data.size());
    AppendHexByte(line, count);
    AppendHexByte(line, static_cast<quint8>(address >> 8));
    AppendHexByte(line, static_cast<quint8>(address));
    unsigned sum = count + (address >> 8) + (address & 0xFF);
    for (const char byte : data) {
        AppendHexByte(line, static_cast<quint8>(byte));
        sum += static_cast<quint8>(byte);
    }
    AppendHexByte(line, static_cast<quint8>(~sum));
    return line;
}

quint16 EncodeUpdateTime(const QString& timeText)
{
    const QStringList fields = timeText.split(QLatin1Char(':'));
    if (fields.size() != 4)
        throw EConvertError(QStringLiteral("'%1' is not a valid update time").arg(timeText));
    // Only the total is checked, so "00:00:90:00" counts as 5400 seconds. qint64 keeps a large day
    // count from overflowing.
    const qint64 seconds = qint64(TextToInt(fields[0])) * 86400 + qint64(TextToInt(fields[1])) * 3600 +
                           qint64(TextToInt(fields[2])) * 60 + qint64(TextToInt(fields[3]));
    // The word holds at most 1023 hours; a longer time would wrap into a
    // short one without a word.
    if (seconds < 0 || seconds >= HourLimit + 3600)
        throw ESRecError(QStringLiteral("The update time %1 cannot be sent to the module: it must lie between "
                                        "00:00:00:00 and 1023 hours (42:15:59:59).")
                             .arg(timeText));
    // Rounding up keeps 1 second from becoming 0. 1023 seconds gives 103 tens (0x067), 1024 gives
    // 17 minutes (0x411) and 61381 gives 17 hours (0xC11).
    if (seconds < TenSecondLimit)
        return static_cast<quint16>((seconds + 9) / 10);
    if (seconds <= MinuteLimit)
        return static_cast<quint16>(((seconds / 60) & CountMask) | UnitMinutes);
    return static_cast<quint16>(((seconds / 3600) & CountMask) | UnitHours);
}

QString DecodeUpdateTime(quint16 word)
{
    const qint64 count = word & CountMask;
    qint64 seconds = count * 10;
    // UnitHours has both unit bits set, so it also serves as the mask for them.
    switch (word & UnitHours) {
    case UnitMinutes:
        seconds = count * 60;
        break;
    case UnitSeconds:
        seconds = count;
        break;
    case UnitHours:
        seconds = count * 3600;
        break;
    default:
        break;
    }
    qint64 days = 0, hours = 0, minutes = 0, secs = 0;
    if (seconds < TenSecondLimit) {
        minutes = seconds / 60;
        secs = seconds % 60;
    } else if (seconds <= MinuteLimit) {
        hours = seconds / 3600;
        minutes = seconds % 3600 / 60;
    } else {
        // Only a count of hours gets past 61380 seconds, so no minutes are lost here; 0xFFF gives
        // 42 days and 15 hours.
        days = seconds / 86400;
        hours = seconds % 86400 / 3600;
    }
    return TwoDigits(days) + QLatin1Char(':') + TwoDigits(hours) + QLatin1Char(':') + TwoDigits(minutes) +
           QLatin1Char(':') + TwoDigits(secs);
}
