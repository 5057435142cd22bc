/*
 * Converts between colon-separated time texts and minutes or seconds. Both readers go through
 * TimeFields and fall back to ten minutes, so their callers cannot tell an unreadable text from a
 * real ten-minute one. In the other direction, minutes become a plain text that NormaliseTimeText
 * pads, while whole seconds are split and padded directly.
 */
#include "drivers/core/TimeText.h"

#include "drivers/core/NumberText.h"

#include <cmath>
#include <vector>

namespace tarvix::drivers {

namespace {

// At most four pieces between the colons; what follows a fourth colon is
// dropped.
std::vector<std::string_view> SplitFields(std::string_view text)
{
    return SplitPieces(text, ':', 4);
}

// Checks only that the field is not empty and has no blanks at its ends, which ParseInteger would
// otherwise trim away; ParseInteger judges the digits.
bool IsPlainInteger(std::string_view field)
{
    // No blanks inside a time field.
    return !field.empty() && TrimText(field).size() == field.size();
}

std::string TwoDigits(long long value)
{
    std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

} // namespace

std::optional<std::array<long long, 4>> TimeFields(std::string_view text)
{
    const std::vector<std::string_view> pieces = SplitFields(text);
    if (pieces.size() < 4)
        return std::nullopt;
    std::array<long long, 4> fields{};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::optional<long long> value = IsPlainInteger(pieces[i]) ? ParseInteger(pieces[i]) : std::nullopt;
        if (!value)
            return std::nullopt;
        fields[i] = *value;
    }
    return fields;
}

double TimeTextToMinutes(std::string_view text)
{
    const auto fields = TimeFields(text);
    if (!fields)
        return 10;
    const auto& [days, hours, minutes, seconds] = *fields;
    // Fields are not held to clock ranges: "0:25:0:90" gives 1501.5 minutes.
    return static_cast<double>(days) * 1440 + static_cast<double>(hours) * 60 + static_cast<double>(minutes) +
           static_cast<double>(seconds) / 60;
}

double TimeTextToSeconds(std::string_view text)
{
    const auto fields = TimeFields(text);
    if (!fields)
        return 600;
    const auto& [days, hours, minutes, seconds] = *fields;
    return static_cast<double>(seconds) + static_cast<double>(minutes) * 60 + static_cast<double>(hours) * 3600 +
           static_cast<double>(days) * 86400;
}

std::string MinutesToPlainTimeText(double minutes)
{
    // Converting NaN, infinity or a huge value to long long would be undefined, so these become a
    // zero time.
    if (!std::isfinite(minutes) || std::fabs(minutes) > 1e12)
        minutes = 0;
    // For 1500.5 minutes this takes 1 day, leaving 60.5, then 1 hour, leaving 0.5, which gives
    // "1:1:0:30".
    const long long days = static_cast<long long>(std::trunc(minutes)) / 1440;
    double rest = minutes - static_cast<double>(days) * 1440;
    const long long hours = static_cast<long long>(std::trunc(rest)) / 60;
    rest -= static_cast<double>(hours) * 60;
    const long long mins = static_cast<long long>(std::trunc(rest));
    // A hair above the cut, so that 7.9 minutes give 54 seconds and not 53.
    const long long secs = static_cast<long long>(std::trunc((rest - static_cast<double>(mins)) * 60 + 1e-6));
    return std::to_string(days) + ":" + std::to_string(hours) + ":" + std::to_string(mins) + ":" + std::to_string(secs);
}

bool NormaliseTimeText(std::string& text)
{
    std::vector<std::string_view> pieces = SplitFields(text);
    // Missing fields become empty views and then "00", so "5:3" turns into "05:03:00:00". Only the
    // length of a field decides validity, not its characters.
    pieces.resize(4);
    bool valid = true;
    std::string result;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string_view field = pieces[i];
        std::string padded;
        if (field.size() == 0)
            padded = "00";
        else if (field.size() == 1)
            padded = "0" + std::string(field);
        else if (field.size() == 2)
            padded = std::string(field);
        else {
            padded = "00";
            valid = false;
        }
        result += (i ? ":" : "") + padded;
    }
    // The pieces are views into text, so it may be replaced only after the loop has finished with
    // them.
    if (valid)
        text = result;
    return valid;
}

std::string MinutesToTimeText(double minutes)
{
    std::string text = MinutesToPlainTimeText(minutes);
    // The answer is not needed: from 100 days up the text stays unpadded, as in "100:0:0:0" for
    // 144000 minutes.
    NormaliseTimeText(text);
    return text;
}

std::string SecondsToTimeText(long long seconds)
{
    const long long days = seconds / 86400;
    // The operators apply from left to right: 90061 seconds leave 3661 after the day, hence 1
    // hour, and the whole gives "01:01:01:01".
    const long long hours = seconds % 86400 / 3600;
    const long long minutes = seconds % 3600 / 60;
    const long long secs = seconds % 60;
    return TwoDigits(days) + ":" + TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(secs);
}

} // namespace tarvix::drivers
