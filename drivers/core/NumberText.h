// Numbers as the driver libraries read and print them. Every form is
// locale-independent: '.' is the decimal separator whatever the machine's
// locale, so the program and the libraries always agree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvix::drivers {

// The pieces of `text` between the separators, at most `maxPieces` of them
// (what follows the last separator that is looked at is dropped).
std::vector<std::string_view> SplitPieces(std::string_view text, char separator, std::size_t maxPieces);

// Blanks and control characters cut from both ends.
std::string_view TrimText(std::string_view text);

// The text with A..Z lower-cased and every other byte kept. Replies and keys
// fold by these rules whatever the user's locale (whose own rules may take
// 'I' to a dotless i that no reply holds).
std::string LowerAscii(std::string_view text);

// A decimal number ("12", "-0.5", "2.5E1"), blanks around it allowed;
// nothing for any other text or a value that is not finite.
std::optional<double> ParseNumber(std::string_view text);
double NumberOr(std::string_view text, double fallback);

// A decimal integer with an optional sign, blanks around it allowed.
std::optional<long long> ParseInteger(std::string_view text);

// A register reply: 1..8 hexadecimal digits, blanks around them allowed.
std::optional<unsigned long> ParseHex(std::string_view text);

// Upper-case hexadecimal with at least `digits` digits ("00B6", "7F").
std::string Hex(unsigned long value, int digits);

// The nearest integer, an exact half going to the even neighbour.
double RoundHalfEven(double x);
// high when x > high, x when x >= low, else low.
double Clamp(double low, double high, double x);

// Fixed notation with `decimals` decimals after rounding to at most
// `significant` significant digits (further digits print as zeros), an exact
// half rounded away from zero: FixedText(333.333, 4, 2) is "333.30",
// FixedText(0.7, 3, 2) "0.70".
std::string FixedText(double value, int significant, int decimals);
// The shortest plain form with up to 15 significant digits ("33.3333333333333",
// "100", "0.5"); scientific below 1E-5 or from 1E15.
std::string GeneralText(double value);

} // namespace tarvix::drivers
