// Hexadecimal numbers as the simulated units read and write them.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>

namespace tarvix::peers {

// 1..maxDigits hexadecimal digits (either case); false for anything else.
inline bool ParseHex(const std::string& text, std::size_t maxDigits, unsigned& value)
{
    if (text.empty() || text.size() > maxDigits)
        return false;
    value = 0;
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        const int upper = std::toupper(static_cast<unsigned char>(c));
        value = value * 16 + static_cast<unsigned>(std::isdigit(upper) ? upper - '0' : upper - 'A' + 10);
    }
    return true;
}

// The value as `digits` upper-case hexadecimal digits, leading zeros kept.
inline std::string Hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

} // namespace tarvix::peers
