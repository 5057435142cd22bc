// Rounding of reals to integers as the units expect it: to the nearest,
// halves to the even neighbour, whatever the floating-point mode.
#pragma once

#include <QtGlobal>

#include <cmath>

inline qint64 RoundHalfEven64(double value)
{
    const double floor = std::floor(value);
    const double fraction = value - floor;
    double result = floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0))
        result = floor + 1.0;
    return static_cast<qint64>(result);
}
