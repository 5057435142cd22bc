// The two value codes the whole 720R-M family shares: the 16-bit time code
// of periods, timers and reset times, and the debounce byte of debounce
// times and mapping delays. Pure functions, all times in hundredths of a
// second.
//
// Time code:
//   0x0000..0x3FFF  hundredths of a second (0 .. 163.83 s)
//   0x4000          16 384 s
//   0x4001..0x7FFF  whole seconds (code - 0x4000)
//   0x8000          32 768 min, the longest time the code holds
//   0x8001..0xFFFF  whole minutes (code - 0x8000)
//
// Debounce byte:
//   0..127    tenths of a second (0.0 .. 12.7 s)
//   128       128 s
//   129..255  whole seconds (byte - 128)
#pragma once

#include <QString>

namespace R720 {

constexpr quint16 TimeCodeSecondsBase = 0x4000;
constexpr quint16 TimeCodeMinutesBase = 0x8000;
constexpr quint32 TimeCodeMaxHundredths = 196608000; // 0x8000: 32 768 min
constexpr quint32 HundredthsPerDay = 8640000;
constexpr quint32 HundredthsPerHour = 360000;
constexpr quint32 HundredthsPerMinute = 6000;

} // namespace R720

quint32 TimeCodeToHundredths(quint16 code);
// The nearest code; a time beyond what a range of the code holds takes the
// top of that range (16 384 s, 32 768 min) rather than wrapping.
quint16 HundredthsToTimeCode(quint32 hundredths);

void SplitHundredths(quint32 hundredths, int& days, int& hours, double& seconds, int& minutes);
void SplitTimeCode(quint16 code, int& days, int& hours, double& seconds, int& minutes);

// "DD:HH:MM:S" with the seconds in their shortest form ("00:00:00:1.5").
QString TimeCodeToText(quint16 code);
// "DD:HH:MM:SS", whole seconds.
QString TimeCodeToWholeText(quint16 code);

// Days above 23 count as 23; a sum beyond 32 768 min (or below 0) is 32 768
// min.
quint32 PartsToHundredths(int days, int hours, int minutes, double seconds);
quint16 PartsToTimeCode(int days, int hours, int minutes, double seconds);
// "days:hours:minutes:seconds", each an integer; 0 for any other text.
quint16 TextToTimeCode(const QString& text);

double DebounceByteToSeconds(quint8 code);
// The nearest byte; a time of 12.75 s or more that would round to 12.8 s
// is stored in whole seconds (128 tenths would read as 128 s).
quint8 SecondsToDebounceByte(double seconds);
