/*
 * Translates between the words held in RBX module registers and the texts, times and numbers of
 * the configuration window. The functions keep no state between calls; the two calibration
 * functions are the exception in that they also change their arguments. Many come in pairs that
 * must stay in step, such as time and count, or pulse rate and code, because a value shown is
 * later turned back into a word. Unusable input mostly gives a fallback such as an empty text, 0
 * or NoCode, and rounding goes to the nearest whole number with halves to even.
 */
#include "devices/rbx/RBXCodes.h"

#include "devices/rbx/RBXModbus.h"
#include "devices/units/Rounding.h"
#include "foundation/text/FixedFormats.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace rbx {

QString ModuleModelText(quint16 moduleType)
{
    switch (moduleType) {
    case ModuleTypeDIO:
        return QStringLiteral("260S-11 (DIO)");
    case ModuleTypeAIN:
        return QStringLiteral("260S-12 (AIN)");
    case ModuleTypeAOT:
        return QStringLiteral("260S-13 (AOT)");
    default:
        return {};
    }
}

QString ModuleKindText(quint16 moduleType)
{
    switch (moduleType) {
    case ModuleTypeDIO:
        return QStringLiteral("Digital I/O module");
    case ModuleTypeAIN:
        return QStringLiteral("Analog input module");
    case ModuleTypeAOT:
        return QStringLiteral("Analog output module");
    default:
        return {};
    }
}

QString HardwareText(quint16 code)
{
    switch (code) {
    case HardwareCurrentSingle:
    case HardwareCurrentDifferential:
        return QStringLiteral("Current");
    case HardwareVoltageSingle:
    case HardwareVoltageDifferential:
        return QStringLiteral("Voltage");
    default:
        return QStringLiteral("Hardware configuration not set.");
    }
}

QString HardwareSuffix(quint16 code)
{
    switch (code) {
    case HardwareCurrentSingle:
    case HardwareVoltageSingle:
        return QStringLiteral(", single-ended");
    case HardwareCurrentDifferential:
    case HardwareVoltageDifferential:
        return QStringLiteral(", differential");
    default:
        return {};
    }
}

// The low byte picks the range and the high byte the table, with 0x01 and 0x02 sharing the current
// ranges. 0x0203 gives "4 to 20mA" and 0x1102 gives "0 to 10V".
QString ScaleRangeText(quint16 code)
{
    static const char* const Current[] = {"0 to 10mA", "0 to 20mA", "4 to 20mA"};
    static const char* const Voltage[] = {"0 to 5V", "0 to 10V", "1 to 5V"};
    const int column = code & 0xFF;
    if (column < 1 || column > 3)
        return QStringLiteral("Scale not set");
    switch (code >> 8) {
    case 0x01:
    case 0x02:
        return QLatin1String(Current[column - 1]);
    case 0x11:
        return QLatin1String(Voltage[column - 1]);
    default:
        return QStringLiteral("Scale not set");
    }
}

QString ScaleSuffix(quint16 code)
{
    // Tested first so that a code with a valid high byte but no valid range, such as 0x0104, gets
    // no suffix. The literal must match the one in ScaleRangeText.
    if (ScaleRangeText(code) == QLatin1String("Scale not set"))
        return {};
    switch (code >> 8) {
    case 0x01:
        return QStringLiteral(", source");
    case 0x02:
        return QStringLiteral(", sink");
    default:
        return {};
    }
}

int ScaleColumn(quint16 code)
{
    // NoCode has to be caught here, because its low two bits would otherwise give column 3.
    if (code == 0 || code == NoCode)
        return 0;
    return code & 3;
}

int SourceSink(quint16 code)
{
    if (code == 0 || code == NoCode)
        return 0;
    const int bits = (code >> 8) & 3;
    return bits == 1 || bits == 2 ? bits : 0;
}

quint16 CurrentOutputCode(int column, bool sink)
{
    if (column < 1 || column > 3)
        return NoCode;
    return static_cast<quint16>((sink ? 0x0200 : 0x0100) | column);
}

quint16 InputScaleCode(int column, bool current)
{
    if (column < 1 || column > 3)
        return NoCode;
    return static_cast<quint16>((current ? 0x0200 : 0x1100) | column);
}

QString ValueText(qint64 value, TValueKind kind, bool hex)
{
    // Counts are shown as signed 32-bit numbers, so 4294967295 becomes -1.
    if (kind == TValueKind::Count32)
        value = static_cast<qint32>(static_cast<quint32>(value));
    if (!hex)
        return QString::number(value);
    const int digits = kind == TValueKind::Count32 ? 8 : 4;
    // Negative values are cut to 32 bits, and the padding sets only a minimum width: -1 gives
    // "$FFFFFFFF" for a 16-bit kind too, while 10 gives "$000A".
    const quint64 bits = value < 0 ? static_cast<quint32>(value) : static_cast<quint64>(value);
    return QLatin1Char('$') + QString::number(bits, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// On false, value is left untouched; IntegerOf relies on this to return its initial 0.
bool TryReadValue(const QString& text, qint64& value)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    if (trimmed.startsWith(QLatin1Char('$'))) {
        const QString digits = trimmed.mid(1);
        if (digits.isEmpty() || digits.size() > 8)
            return false;
        const quint32 bits = digits.toUInt(&ok, 16);
        if (!ok)
            return false;
        // Eight digits are read as a signed number, which matches what ValueText writes:
        // "$FFFFFFFF" gives -1, while "$FFFF" gives 65535.
        value = static_cast<qint32>(bits);
        return true;
    }
    // A leading plus is refused here because toInt would accept it.
    if (trimmed.isEmpty() || trimmed.contains(QLatin1Char(' ')) || trimmed.startsWith(QLatin1Char('+')))
        return false;
    const qint32 number = trimmed.toInt(&ok, 10);
    if (!ok)
        return false;
    value = number;
    return true;
}

qint64 ReadValue(const QString& text)
{
    qint64 value = 0;
    return TryReadValue(text, value) ? value : 0;
}

QString FirmwareText(quint16 word)
{
    const QString digits = QString::number(word, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    return digits.left(2) + QLatin1Char('.') + digits.right(2);
}

QString PcbRevisionText(quint16 word)
{
    const QString digits = QString::number(word, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    QString text = digits.at(0) + QLatin1Char('.') + digits.at(1);
    // A zero low byte means no letter, so 0x2100 gives "2.1".
    if (word & 0xFF)
        text += QChar(QLatin1Char(char(word & 0xFF)));
    return text;
}

QString SerialNumberText(quint16 high, quint16 low)
{
    return QString::number(high, 16).toUpper().rightJustified(4, QLatin1Char('0')) +
           QString::number(low, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

QTime MaxUpdateTime()
{
    // 34:57 is 2097 seconds, or 65531 counts. One second more would pass the 65535 a count can
    // hold.
    return QTime(0, 34, 57);
}

QTime LimitUpdateTime(const QTime& time)
{
    return time > MaxUpdateTime() ? MaxUpdateTime() : time;
}

// Rounds to whole seconds before converting, so 1 s gives 31.25 and thus 31 counts. CountToTime
// turns 31 back into 0.992 s, rounded to 1 s. The limit is applied before the cast, which would
// otherwise wrap.
quint16 TimeToCount(const QTime& time)
{
    const qint64 seconds = RoundHalfEven64(time.msecsSinceStartOfDay() / 1000.0);
    const qint64 count = RoundHalfEven64(seconds * 1000.0 / 32.0);
    return static_cast<quint16>(std::min<qint64>(count, 65535));
}

QTime CountToTime(quint16 count)
{
    return QTime(0, 0).addSecs(int(RoundHalfEven64(count * 32.0 / 1000.0)));
}

int PollIntervalMs(int baud)
{
    // Keeps a zero baud rate out of the division below, where 1200 gives 2500 ms and 9600 is
    // raised from 312 to 1000.
    if (baud <= 0)
        return 1000;
    return std::max(1000, int(RoundHalfEven64(3000.0 / baud * 1000.0)));
}

quint16 BaudRegisterValue(const QString& baudText)
{
    // The count is limited to the text's length because chopped must not be asked for more. A text
    // of two characters or fewer leaves nothing and gives 0.
    return static_cast<quint16>(baudText.chopped(std::min<qsizetype>(2, baudText.size())).toUInt());
}

// Parity index 2 with "1" stop bit gives 0x2211. A stop text that is no number counts as 0.
quint16 ParityStopWord(int parityIndex, const QString& stopBitsText)
{
    const int parity = parityIndex & 0xF;
    const int stop = stopBitsText.toInt() & 0xF;
    return static_cast<quint16>((parity << 12) | (parity << 8) | (stop << 4) | stop);
}

quint16 PulseRateCode(double rate, bool divideBy10)
{
    // NaN would pass through clamp unchanged and has no integer value.
    if (std::isnan(rate))
        rate = 0;
    rate = std::clamp(rate, 0.0, 1000.0);
    // The minimum of 1 keeps these codes at 60001 or above, apart from the 60000 that a plain rate
    // of 1000 gives. PulseRateText relies on that to tell the two forms apart.
    if (divideBy10)
        return static_cast<quint16>(RoundHalfEven64(std::max(rate, 1.0)) + 60000);
    return static_cast<quint16>(RoundHalfEven64(rate * 60.0));
}

QString PulseRateText(quint16 code, bool& divideBy10)
{
    divideBy10 = code > 60000;
    if (divideBy10)
        return QString::number(code - 60000);
    if (code == 60000)
        return QStringLiteral("1000");
    return QString::number(code / 60.0, 'f', 2);
}

quint16 PulseRateCodeOfText(const QString& text, bool divideBy10)
{
    double rate = 0;
    if (!TryStoredTextToFloat(text, rate))
        rate = 1000;
    return PulseRateCode(rate, divideBy10);
}

namespace {

// The grid text as an integer or a real; "0" in the box when it is none.
qint64 IntegerOf(QString& text)
{
    qint64 value = 0;
    if (!TryReadValue(text, value))
        text = QStringLiteral("0");
    return value;
}

double RealOf(QString& text)
{
    double value = 0;
    // Infinity and NaN are refused as well, so the range tests and the arithmetic that follow see
    // finite numbers.
    if (!TryStoredTextToFloat(text, value) || !std::isfinite(value)) {
        text = QStringLiteral("0");
        value = 0;
    }
    return value;
}

} // namespace

// Raw 1000 at reading 10 and raw 3000 at reading 110 give span 2000 / 100 = 20 and offset 1000 -
// 200 = 800. Unreadable texts are replaced in the row even when it is then rejected.
TCalibration CalculateCalibration(TCalibrationRow& row)
{
    const qint64 rawLow = IntegerOf(row.RawLow);
    const double readingLow = RealOf(row.ReadingLow);
    const qint64 rawHigh = IntegerOf(row.RawHigh);
    const double readingHigh = RealOf(row.ReadingHigh);
    const auto rawInRange = [](qint64 raw) { return raw >= -32768 && raw <= 32767; };
    const auto readingInRange = [](double reading) { return reading >= -128 && reading <= 127; };
    TCalibration result;
    if (!rawInRange(rawLow) || !rawInRange(rawHigh) || !readingInRange(readingLow) || !readingInRange(readingHigh))
        return result;
    result.Accepted = true;
    result.Span = readingHigh != readingLow ? RoundHalfEven64(double(rawHigh - rawLow) / (readingHigh - readingLow))
                                            : qint64(NoSpan);
    result.Offset = rawLow - RoundHalfEven64(double(result.Span) * readingLow);
    // Must follow the offset, which needs the sign: raw 3000 at 10 and 1000 at 110 give span -20
    // and offset 3200, and only then is 20 stored.
    result.Span = std::abs(result.Span);
    return result;
}

void ConvertFullScale(qint64& span, qint64& offset)
{
    if (span < 0 || span > 65535)
        span = 0;
    if (offset < -32768 || offset > 32767)
        offset = 0;
    // The offset uses the span already halved: span 160 and offset 4000 become 80 and 4000 + 960 =
    // 4960.
    span = RoundHalfEven64(span / 2.0);
    offset += 12 * span;
}

} // namespace rbx
