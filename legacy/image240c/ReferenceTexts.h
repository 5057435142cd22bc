// What the register image's mappings and lists read from their reference
// texts: numbers, "#" addresses, and the project's units they name.
#pragma once

#include "foundation/text/TextConversions.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"

#include <QString>

namespace image240c {

inline TUnits* Units()
{
    return TUnits::AsUnits(TheUnitList());
}

// The number of a text; -1 when it is none.
inline int NumberOf(const QString& text)
{
    qint32 value = 0;
    return TryTextToInt(text, value) ? value : -1;
}

// The number of a "#" text; -1 otherwise.
inline int HashNumber(const QString& text)
{
    return text.startsWith(QLatin1Char('#')) ? NumberOf(text.mid(1)) : -1;
}

} // namespace image240c
