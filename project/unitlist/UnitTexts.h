// Text comparisons of the unit list's lookups (IDs and route references are
// short texts: an inline compare beats the library's general one).
#pragma once

#include <QStringView>

#include <charconv>
#include <cstdint>
#include <cstring>

// Whether the first and the last word of two texts of `bytes` bytes (at
// least one word, at most two) are the same.
template <class TWord> bool SameUnitTextEnds(const char* x, const char* y, std::size_t bytes)
{
    TWord x0, y0, x1, y1;
    std::memcpy(&x0, x, sizeof(TWord));
    std::memcpy(&y0, y, sizeof(TWord));
    std::memcpy(&x1, x + bytes - sizeof(TWord), sizeof(TWord));
    std::memcpy(&y1, y + bytes - sizeof(TWord), sizeof(TWord));
    return ((x0 ^ y0) | (x1 ^ y1)) == 0;
}

// Whether the texts are the same, character for character. Texts up to
// eight characters ("-1", "#12", "DIN4") are compared by two loads of each,
// overlapping where the size is no multiple of the load, without a call.
inline bool SameUnitText(QStringView a, QStringView b)
{
    const qsizetype size = a.size();
    if (size != b.size())
        return false;
    const char* x = reinterpret_cast<const char*>(a.data());
    const char* y = reinterpret_cast<const char*>(b.data());
    if (x == y)
        return true;
    const std::size_t bytes = std::size_t(size) * sizeof(QChar);
    if (bytes > 16)
        return std::memcmp(x, y, bytes) == 0;
    if (bytes >= 8)
        return SameUnitTextEnds<std::uint64_t>(x, y, bytes);
    if (bytes >= 4)
        return SameUnitTextEnds<std::uint32_t>(x, y, bytes);
    return size == 0 || a.front() == b.front();
}

// Whether the text is the number's decimal form (what QString::number
// gives), without building that text.
inline bool IsDecimalTextOf(QStringView text, int number)
{
    char digits[12];
    const auto written = std::to_chars(digits, digits + sizeof digits, number);
    const qsizetype size = written.ptr - digits;
    if (text.size() != size)
        return false;
    const char16_t* characters = text.utf16();
    for (qsizetype i = 0; i < size; ++i)
        if (characters[i] != char16_t(digits[i]))
            return false;
    return true;
}
