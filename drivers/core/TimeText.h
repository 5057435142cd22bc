// Time texts of the driver interface: "days:hours:minutes:seconds", given
// back with two-digit fields ("00:00:10:00").
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace tarvix::drivers {

// The four fields of a time text split at ":" (characters after a fourth
// ":" are ignored), each a decimal integer; nothing when a field is missing
// or is no integer.
std::optional<std::array<long long, 4>> TimeFields(std::string_view text);

// Minutes of a time text; 10 minutes when it is unreadable.
double TimeTextToMinutes(std::string_view text);
// Seconds of a time text; 600 seconds when it is unreadable.
double TimeTextToSeconds(std::string_view text);

// Whole days, hours, minutes and seconds of a number of minutes, joined by
// ":" without padding ("0:0:16:0"; the seconds are cut, not rounded).
std::string MinutesToPlainTimeText(double minutes);
// Rewrites a time text with two-digit fields; a field of three or more
// characters makes the text invalid and leaves it as it was. Missing fields
// count as empty ones. Answers the validity.
bool NormaliseTimeText(std::string& text);
// MinutesToPlainTimeText, normalised.
std::string MinutesToTimeText(double minutes);

// days:hours:minutes:seconds of whole seconds, each field padded to two
// digits ("07:14:00:00"); a field of more than two digits stays as it is.
std::string SecondsToTimeText(long long seconds);

} // namespace tarvix::drivers
