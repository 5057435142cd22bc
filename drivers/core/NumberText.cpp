/*
 * Parses and prints numbers without consulting the locale. Printing takes a double apart into
 * decimal digits and a point position, rounds that digit string once, and lays it out in fixed or
 * scientific form, so no binary arithmetic disturbs the rounding. Parsing trims blanks and then
 * requires from_chars to consume the whole text, so trailing characters give nothing instead of a
 * partial number.
 */
#include "drivers/core/NumberText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace tarvix::drivers {

namespace {

bool IsBlank(char c)
{
    // The cast keeps bytes from 128 up from counting as blanks where char is signed.
    return static_cast<unsigned char>(c) <= ' ';
}

// The exact decimal digits of |value| (no sign, no point) and the position
// of the decimal point in them: value = 0.d1d2d3... x 10^point. Empty
// digits for zero.
struct TDecimal
{
    std::string Digits;
    int Point = 0;
};

TDecimal ExactDecimal(double value)
{
    // The largest double prints 309 digits before the point. to_chars, unlike
    // printf, ignores the locale.
    char text[400];
    // With the point and 80 decimals the text needs at most 390 characters. A value too small to
    // show within 80 decimals counts as zero.
    const auto [end, error] = std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::fixed, 80);
    const std::string all = error == std::errc() ? std::string(text, end) : std::string("0.0");
    TDecimal result;
    const std::size_t dot = all.find('.');
    std::string digits = all.substr(0, dot) + all.substr(dot + 1);
    int point = static_cast<int>(dot);
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return result;
    // Each leading zero dropped moves the point left: 0.0625 starts as "00625..." with point 1 and
    // ends as "625" with point -1.
    digits.erase(0, first);
    point -= static_cast<int>(first);
    const std::size_t last = digits.find_last_not_of('0');
    digits.erase(last + 1);
    result.Digits = digits;
    result.Point = point;
    return result;
}

// Keeps `count` digits, rounding half away from zero; the point moves when
// the rounding carries into a new digit. A count below 1 keeps nothing or a
// single carried 1.
void RoundDigits(TDecimal& number, int count)
{
    if (count >= static_cast<int>(number.Digits.size()))
        return;
    if (count < 0) {
        number.Digits.clear();
        return;
    }
    // The check against the size guarantees that this digit exists. With a count of 0 the first
    // digit alone decides whether a 1 is carried.
    const bool up = number.Digits[static_cast<std::size_t>(count)] >= '5';
    number.Digits.resize(static_cast<std::size_t>(count));
    if (up) {
        int i = count - 1;
        // 99.5 cut to two digits starts as "995" with point 2; both nines turn to 0, a 1 goes in
        // front and the point becomes 3, giving 100.
        while (i >= 0 && number.Digits[static_cast<std::size_t>(i)] == '9') {
            number.Digits[static_cast<std::size_t>(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++number.Digits[static_cast<std::size_t>(i)];
        } else {
            number.Digits.insert(number.Digits.begin(), '1');
            ++number.Point;
        }
    }
    // Zeros left by the cut or the carry go again, so that a number rounded to nothing has empty
    // digits, which the callers test for.
    const std::size_t last = number.Digits.find_last_not_of('0');
    number.Digits.erase(last == std::string::npos ? 0 : last + 1);
}

// The digit at decimal position `index` (0 the first digit of the number).
char DigitAt(const TDecimal& number, int index)
{
    // Positions outside the stored digits read as '0', which supplies both the zeros after the
    // point in 0.0625 and the trailing ones in 100.
    return index >= 0 && index < static_cast<int>(number.Digits.size()) ? number.Digits[static_cast<std::size_t>(index)]
                                                                        : '0';
}

std::string PlainDigits(const TDecimal& number, int decimals)
{
    std::string text;
    if (number.Point <= 0) {
        text = "0";
    } else {
        for (int i = 0; i < number.Point; ++i)
            text.push_back(DigitAt(number, i));
    }
    if (decimals > 0) {
        text.push_back('.');
        for (int i = 0; i < decimals; ++i)
            text.push_back(DigitAt(number, number.Point + i));
    }
    return text;
}

} // namespace

// An empty text gives one empty piece, and adjacent separators give an empty piece between them.
// The pieces are views into the caller's text, which must outlive them.
std::vector<std::string_view> SplitPieces(std::string_view text, char separator, std::size_t maxPieces)
{
    std::vector<std::string_view> pieces;
    while (pieces.size() < maxPieces) {
        const std::size_t at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + 1);
    }
    return pieces;
}

std::string_view TrimText(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string LowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::optional<double> ParseNumber(std::string_view text)
{
    text = TrimText(text);
    // from_chars does not accept a leading plus sign, so it is taken off here.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    // Keeps out the words "inf" and "nan", which from_chars would accept; "-inf" passes this test
    // and is stopped by isfinite below.
    if (text.empty() ||
        !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '-' || text.front() == '.'))
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double NumberOr(std::string_view text, double fallback)
{
    return ParseNumber(text).value_or(fallback);
}

std::optional<long long> ParseInteger(std::string_view text)
{
    text = TrimText(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value beyond the range of long long also ends here, as from_chars reports it as an error.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<unsigned long> ParseHex(std::string_view text)
{
    text = TrimText(text);
    // Eight digits are 32 bits, which unsigned long holds on every platform. A "0x" prefix is
    // refused, since parsing stops at the x.
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string Hex(unsigned long value, int digits)
{
    char text[32];
    std::snprintf(text, sizeof text, "%0*lX", std::clamp(digits, 1, 16), value);
    return text;
}

double RoundHalfEven(double x)
{
    const double lower = std::floor(x);
    const double fraction = x - lower;
    if (fraction > 0.5)
        return lower + 1;
    if (fraction < 0.5)
        return lower;
    // Only an exact half gets here: 2.5 gives 2, 3.5 gives 4 and -2.5, whose floor is -3, gives
    // -2.
    return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

double Clamp(double low, double high, double x)
{
    // A NaN fails both comparisons and comes out as low.
    if (x > high)
        return high;
    if (x >= low)
        return x;
    return low;
}

std::string FixedText(double value, int significant, int decimals)
{
    if (!std::isfinite(value))
        return "0";
    TDecimal number = ExactDecimal(value);
    // Round once at the coarser of the two limits.
    RoundDigits(number, std::min(significant, number.Point + decimals));
    const std::string digits = PlainDigits(number, decimals);
    const bool zero = number.Digits.empty();
    // A negative value that rounds to zero prints without a minus sign.
    return (value < 0 && !zero ? "-" : "") + digits;
}

std::string GeneralText(double value)
{
    if (!std::isfinite(value))
        return "0";
    TDecimal number = ExactDecimal(value);
    // Fifteen digits hide the binary remainder, so 0.1 prints as "0.1". The exponent below is
    // taken after this step because a carry can raise it.
    RoundDigits(number, 15);
    if (number.Digits.empty())
        return "0";
    const std::string sign = value < 0 ? "-" : "";
    const int exponent = number.Point - 1;
    if (exponent < -5 || exponent >= 15) {
        std::string mantissa(1, number.Digits[0]);
        if (number.Digits.size() > 1)
            mantissa += "." + number.Digits.substr(1);
        return sign + mantissa + "E" + std::to_string(exponent);
    }
    // Whole numbers have no digits past the point, so the difference is raised to 0: 100 is stored
    // as "1" with point 3.
    const int decimals = std::max(0, static_cast<int>(number.Digits.size()) - number.Point);
    return sign + PlainDigits(number, decimals);
}

} // namespace tarvix::drivers
