// Hash tables keyed by text.
//
// The program's own tables of names, sections and type texts hash their keys
// with QuickTextHash, not with Qt's qHash: Qt 6's hash of a text under eight
// characters runs legacy SSE code that is slow after AVX code on some
// processors (thirty times the cost of a longer text), and most of these keys
// are that short. A key is looked up by any QStringView without making a
// QString of it.
#pragma once

#include "foundation/text/Utilities.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstring>
#include <unordered_map>

struct TTextKeyHash
{
    using is_transparent = void;
    std::size_t operator()(QStringView text) const noexcept { return static_cast<std::size_t>(QuickTextHash(text)); }
};

// Character for character, as QString's operator== compares.
struct TTextKeyEqual
{
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept
    {
        return a.size() == b.size() &&
               (a.isEmpty() || std::memcmp(a.data(), b.data(), std::size_t(a.size()) * sizeof(QChar)) == 0);
    }
};

template <class T> using TTextKeyMap = std::unordered_map<QString, T, TTextKeyHash, TTextKeyEqual>;
