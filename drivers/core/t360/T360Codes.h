// The pure conversions of the 360 family's driver libraries: the revision
// reply of a K unit, time words and codes, paralysis lists and the source
// channels of mapping words. No unit access here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvix::drivers::t360 {

// ---- Log-on of a K unit ----

// What the "rv" reply tells at log-on: unit type 6 (720-K) or 7 (730-K) and
// the firmware version text. Nothing for a reply of fewer than three lines
// (lines end in CR) or without either model.
struct TKRevision
{
    std::int32_t UnitType = 0;
    std::string Version;
};
std::optional<TKRevision> ParseKRevision(std::string_view reply);

// The analogue calibration of a K unit: volts from `Offset` to `Span` over
// the raw words `RawLow`..`RawHigh`.
struct TCalibration
{
    double Offset = 0;
    double Span = 30;
    double RawLow = 0x4000;
    double RawHigh = 0xC000;
    double Scale() const { return (RawHigh - RawLow) / Span; }
};
constexpr TCalibration NewCalibration = {0, 30, 0x4000, 0xC000};
constexpr TCalibration OldCalibration = {0.1, 28, 0x2000, 0xFFFF};
// The calibration of a firmware version: the old one below 1.3 or for a
// text that is no version.
TCalibration CalibrationFor(std::string_view firmwareVersion);

// ---- Times ----

// A time word of the K units: tens of seconds up to 182 hours (FFFF for a
// time beyond, which reads back as 07:14:02:30).
unsigned TimeWord(std::string_view time);
std::string TimeWordText(unsigned word);
constexpr unsigned LongestTimeWordSeconds = 655200;

// A time code of the 360-2 (one byte): 0..11 tens of seconds, 12..131
// minutes from 1, 132..255 hours from 1; 255 beyond 124 hours.
int TimeCode(std::string_view time);
std::string TimeCodeText(unsigned code);
constexpr long LongestTimeCodeSeconds = 446400;

// ---- Paralysis lists ----

// Up to four times separated by ";" (an empty or unreadable one counts as
// 0.5), each 0..127.5 in half units, one byte each: the low word holds the
// first two, the high word the last two.
std::array<unsigned, 2> ParalysisWords(std::string_view list);
// The two bytes of a paralysis word as list entries ("0.50;0.50;").
std::string ParalysisEntries(unsigned word);

// ---- Source channels ----

// The channel of a mapping source in a K unit (none: nothing).
std::optional<int> KSourceChannel(int sourceCode, int sourceNumber);
// The channel of a mapping source in a 360-2 unit.
std::optional<int> Source3602Channel(int sourceCode, int sourceNumber);

} // namespace tarvix::drivers::t360
