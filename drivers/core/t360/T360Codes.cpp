/*
 * Converts between texts and the packed numbers the 360 units use, without keeping state or
 * touching a unit. Times exist in two forms, a word counting tens of seconds and a one-byte code
 * with three step sizes. Both encoders round, so a decoded time can differ from the one entered.
 * Channel lookups return nothing for a source the unit cannot map, which ProgramAMapping turns
 * into a refusal.
 */
#include "drivers/core/t360/T360Codes.h"

#include "drivers/core/DriverObject.h"
#include "drivers/core/NumberText.h"
#include "drivers/core/TimeText.h"
#include "drivers/core/VersionText.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarvix::drivers::t360 {

std::optional<TKRevision> ParseKRevision(std::string_view reply)
{
    reply = TrimText(reply.substr(0, 255));
    const std::size_t firstCr = reply.find('\r');
    if (firstCr == std::string_view::npos)
        return std::nullopt;
    const std::string_view line1 = TrimText(reply.substr(0, firstCr));
    const std::string_view rest = TrimText(reply.substr(firstCr + 1));
    const std::size_t secondCr = rest.find('\r');
    if (secondCr == std::string_view::npos)
        return std::nullopt;
    const std::string_view line2 = TrimText(rest.substr(0, secondCr));
    TKRevision revision;
    std::size_t token = line1.find("720U-K V");
    if (token != std::string_view::npos) {
        revision.UnitType = 6;
    } else {
        token = line1.find("730U-K V");
        if (token == std::string_view::npos)
            return std::nullopt;
        revision.UnitType = 7;
    }
    if (revision.UnitType == 6 && LowerAscii(line2).find("firmware:") != std::string::npos)
        revision.Version = std::string(TrimText(line2.size() > 11 ? line2.substr(11) : std::string_view()));
    else
        revision.Version = std::string(TrimText(line1.substr(token + 8)));
    return revision;
}

TCalibration CalibrationFor(std::string_view firmwareVersion)
{
    const int answer = CompareVersionTexts("1.3", firmwareVersion);
    // The choice matters for each analogue value: OldCalibration has about 2048 raw steps per
    // volt, NewCalibration about 1092.
    return answer == 1 || answer == 2 || answer == 5 ? OldCalibration : NewCalibration;
}

unsigned TimeWord(std::string_view time)
{
    const double seconds = TimeTextToSeconds(time);
    if (seconds < 0 || seconds > LongestTimeWordSeconds)
        return 0xFFFF;
    // The longest time gives 65520, so 0xFFFF cannot be confused with a valid one. Halves go to
    // the even neighbour: 25 seconds is stored as 2 and reads back as 20.
    return static_cast<unsigned>(RoundHalfEven(seconds / 10));
}

std::string TimeWordText(unsigned word)
{
    return SecondsToTimeText(static_cast<long long>(word) * 10);
}

int TimeCode(std::string_view time)
{
    const double s = TimeTextToSeconds(time);
    if (s < 0 || s > LongestTimeCodeSeconds)
        return 255;
    // The limits sit where rounding would move into the next band. 114 seconds is still code 11
    // (110 seconds), while 115 becomes code 13 (2 minutes).
    if (s <= 114)
        return static_cast<int>(std::floor(s / 10 + 0.5));
    if (s <= 7144)
        return static_cast<int>(std::floor(s / 60 + 0.5)) + 11;
    // From 7145 seconds on the result is at least 2 hours, code 133. The codes for 1 minute, 120
    // minutes and 1 hour (12, 131, 132) are thus never produced here, though TimeCodeText can read
    // them.
    return static_cast<int>(std::floor(s / 3600 + 0.5)) + 131;
}

// Codes do not rise evenly with time: 11 is 110 seconds but 12 is 60, and 131 is two hours but 132
// is one. Compare decoded times, not codes.
std::string TimeCodeText(unsigned code)
{
    long long seconds = 0;
    if (code <= 11)
        seconds = code * 10LL;
    else if (code <= 131)
        seconds = (code - 11LL) * 60;
    else
        seconds = (code - 131LL) * 3600;
    return SecondsToTimeText(seconds);
}

std::array<unsigned, 2> ParalysisWords(std::string_view list)
{
    std::vector<std::string_view> values = SplitPieces(list, ';', 4);
    // Pads a short list with empty entries, which the loop then reads as 0.5. "1;2" gives bytes 2,
    // 4, 1, 1, and so the words 0x0402 and 0x0101.
    values.resize(4);
    unsigned long image = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const double value = Clamp(0, 127.5, NumberOr(values[k], 0.5));
        image |= static_cast<unsigned long>(RoundHalfEven(value * 2)) << (8 * k);
    }
    return {static_cast<unsigned>(image & 0xFFFF), static_cast<unsigned>(image >> 16)};
}

std::string ParalysisEntries(unsigned word)
{
    // Each entry ends in ";", so the texts of the low and the high word can be joined directly
    // into one list.
    return FixedText((word & 0xFF) / 2.0, 4, 2) + ";" + FixedText(((word >> 8) & 0xFF) / 2.0, 4, 2) + ";";
}

std::optional<int> KSourceChannel(int sourceCode, int sourceNumber)
{
    switch (sourceCode) {
    case scDIN:
    case scDINOFF:
    case scDININV:
        return sourceNumber - 1;
    case scPINCOUNT:
        return sourceNumber + 3;
    case scPINRATE:
        return sourceNumber + 7;
    case scSETPOINT:
    case scSETPOINTOFF:
        return sourceNumber == 1 ? 15 : 14;
    case scLOWVOLTS:
    case scLOWVOLTSOFF:
        return 14;
    case scAIN:
        return 13;
    case scBATTVS:
        return 12;
    case scPINCOUNTHI:
        return sourceNumber + 15;
    default:
        return std::nullopt;
    }
}

// Set point, low volts and AIN have one channel each, so their number is ignored. Off and inverted
// kinds have no channel here, unlike in KSourceChannel.
std::optional<int> Source3602Channel(int sourceCode, int sourceNumber)
{
    switch (sourceCode) {
    case scDIN:
        return sourceNumber - 1;
    case scPINCOUNT:
        return sourceNumber + 3;
    case scSETPOINT:
        return 10;
    case scLOWVOLTS:
        return 9;
    case scAIN:
        return 8;
    default:
        return std::nullopt;
    }
}

} // namespace tarvix::drivers::t360
