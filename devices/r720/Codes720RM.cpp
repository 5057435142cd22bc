/*
 * Converts between readable times and the compact codes kept in the image. A 16-bit time code has
 * three ranges: hundredths of a second, whole seconds and whole minutes, so long times lose
 * precision. Conversions pass through a count of hundredths, which is split into or summed from
 * days, hours, minutes and seconds. The debounce byte is a separate code with tenths and whole
 * seconds. The functions keep no state and bring out-of-range input to a limit or to zero instead
 * of failing.
 */
#include "devices/r720/Codes720RM.h"

#include "devices/units/Rounding.h"

#include "foundation/text/FixedFormats.h"
#include "foundation/text/TextConversions.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

using namespace R720;

// The two base codes would read as zero seconds and zero minutes, so they stand for the top of the
// range below them instead. The seconds base means 16384 s, hence 1638400.
quint32 TimeCodeToHundredths(quint16 code)
{
    if (code < TimeCodeSecondsBase)
        return code;
    if (code == TimeCodeSecondsBase)
        return 1638400;
    if (code < TimeCodeMinutesBase)
        return quint32(code - TimeCodeSecondsBase) * 100;
    if (code == TimeCodeMinutesBase)
        return TimeCodeMaxHundredths;
    return quint32(code - TimeCodeMinutesBase) * HundredthsPerMinute;
}

// Picks the finest range that holds the value: 1234 stays as it is, while 20050 is 200.5 s and
// becomes 200 whole seconds, halves going to the even number.
quint16 HundredthsToTimeCode(quint32 hundredths)
{
    if (hundredths == 1638400)
        return TimeCodeSecondsBase;
    if (hundredths == TimeCodeMaxHundredths)
        return TimeCodeMinutesBase;
    if (hundredths < 16384)
        return quint16(hundredths);
    if (hundredths >= 1638400) {
        const qint64 minutes = RoundHalfEven64(double(hundredths) / HundredthsPerMinute);
        // 32 768 minutes and more: the code's own top, not a wrap to 0.
        if (minutes >= 0x8000)
            return TimeCodeMinutesBase;
        return quint16(TimeCodeMinutesBase + minutes);
    }
    const qint64 seconds = RoundHalfEven64(double(hundredths) / 100);
    // 16 384 s has a code of its own; 0x4000 + 16 384 would read as minutes.
    if (seconds >= 0x4000)
        return TimeCodeSecondsBase;
    return quint16(TimeCodeSecondsBase + seconds);
}

// For example 9006150 gives 1 day, 1 hour, 1 minute and 1.5 seconds. Only the seconds keep a
// fraction.
void SplitHundredths(quint32 hundredths, int& days, int& hours, double& seconds, int& minutes)
{
    days = int(hundredths / HundredthsPerDay);
    const quint32 inDay = hundredths % HundredthsPerDay;
    hours = int(inDay / HundredthsPerHour);
    const quint32 rest = inDay % HundredthsPerHour;
    minutes = int(rest / HundredthsPerMinute);
    seconds = double(rest % HundredthsPerMinute) / 100.0;
}

void SplitTimeCode(quint16 code, int& days, int& hours, double& seconds, int& minutes)
{
    SplitHundredths(TimeCodeToHundredths(code), days, hours, seconds, minutes);
}

namespace {

QString TwoCharacters(const QString& text)
{
    // Pads by length, not by value: "5" becomes "05", but a seconds text such as "1.5" already has
    // three characters and stays unchanged.
    return text.size() < 2 ? QLatin1Char('0') + text : text;
}

} // namespace

QString TimeCodeToText(quint16 code)
{
    int days = 0;
    int hours = 0;
    int minutes = 0;
    double seconds = 0;
    SplitTimeCode(code, days, hours, seconds, minutes);
    return QStringList{TwoCharacters(QString::number(days)), TwoCharacters(QString::number(hours)),
                       TwoCharacters(QString::number(minutes)), TwoCharacters(FloatToGeneralText(seconds))}
        .join(QLatin1Char(':'));
}

QString TimeCodeToWholeText(quint16 code)
{
    // Rounding comes before the split so that it carries over: 59.99 s becomes 60 and shows as
    // 00:00:01:00, not as 60 in the seconds field.
    const qint64 total = RoundHalfEven64(double(TimeCodeToHundredths(code)) / 100.0);
    const qint64 days = total / 86400;
    const qint64 hours = (total % 86400) / 3600;
    const qint64 minutes = ((total % 86400) % 3600) / 60;
    const qint64 seconds = total % 60;
    return QStringLiteral("%1:%2:%3:%4")
        .arg(QString::number(days).rightJustified(2, u'0'), QString::number(hours).rightJustified(2, u'0'),
             QString::number(minutes).rightJustified(2, u'0'), QString::number(seconds).rightJustified(2, u'0'));
}

quint32 PartsToHundredths(int days, int hours, int minutes, double seconds)
{
    if (days > 23)
        days = 23;
    // Summed as double, so large fields cannot overflow an int. Fields may exceed their usual
    // range: 90 seconds count as 1.5 minutes.
    const double sum = double(days) * HundredthsPerDay + double(hours) * HundredthsPerHour +
                       double(minutes) * HundredthsPerMinute + seconds * 100.0;
    if (!std::isfinite(sum))
        return TimeCodeMaxHundredths;
    // The clamp keeps the value within what a 64-bit integer holds before it is rounded.
    const double rounded = double(RoundHalfEven64(std::clamp(sum, -1e15, 1e15)));
    // Read as unsigned, a negative sum is beyond the longest time too.
    if (rounded < 0 || rounded > double(TimeCodeMaxHundredths))
        return TimeCodeMaxHundredths;
    return quint32(rounded);
}

quint16 PartsToTimeCode(int days, int hours, int minutes, double seconds)
{
    return HundredthsToTimeCode(PartsToHundredths(days, hours, minutes, seconds));
}

// Missing colons or a field that is no integer give 0, which is also the code of a zero time, so a
// caller cannot tell the two apart.
quint16 TextToTimeCode(const QString& text)
{
    // Cut at the first three ":"; the last field runs to the end.
    QStringList fields;
    QString rest = text;
    for (int i = 0; i < 3; ++i) {
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return 0;
        fields.append(rest.left(colon));
        rest = rest.mid(colon + 1);
    }
    fields.append(rest);
    qint32 parts[4] = {};
    for (int i = 0; i < 4; ++i)
        if (!TryTextToInt(fields.at(i), parts[i]))
            return 0;
    return PartsToTimeCode(parts[0], parts[1], parts[2], parts[3]);
}

// Code 45 is 4.5 s and code 140 is 12 s. Code 128 would read as zero whole seconds and stands for
// 128 s instead.
double DebounceByteToSeconds(quint8 code)
{
    if (code < 128)
        return code / 10.0;
    if (code == 128)
        return 128;
    return code - 128;
}

quint8 SecondsToDebounceByte(double seconds)
{
    // Written as a negation so that a NaN also ends up as 0.
    if (!(seconds > 0))
        return 0;
    if (seconds >= 128)
        return 128;
    if (seconds < 12.8) {
        const qint64 tenths = RoundHalfEven64(seconds * 10.0);
        // 12.75 s rounds to 128 tenths, which no longer fits, and falls through to 13 whole
        // seconds, code 141.
        if (tenths < 128)
            return quint8(tenths);
    }
    // 127.6 s rounds to 128, whose only set bit is 0x80 itself, so the result is code 128, again
    // read as 128 s.
    return quint8((RoundHalfEven64(seconds) | 0x80) & 0xFF);
}
