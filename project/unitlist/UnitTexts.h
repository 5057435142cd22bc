// Text comparisons of the unit list's lookups (IDs and route references are
// short texts: an inline compare beats the library's general one).
#pragma once

#include <QStringView>

#include <cstring>

// Whether the texts are the same, character for character.
inline bool SameUnitText(QStringView a, QStringView b)
{
    const qsizetype size = a.size();
    if (size != b.size())
        return false;
    if (a.data() == b.data())
        return true;
    if (size > 8)
        return std::memcmp(a.data(), b.data(), std::size_t(size) * sizeof(QChar)) == 0;
    // Short texts ("-1", "#12") without a call.
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    for (qsizetype i = 0; i < size; ++i)
        if (x[i] != y[i])
            return false;
    return true;
}
