#pragma once

#include <cmath>

#include "NAngle.h"

namespace NJob
{

// The angle constants and the wrap the job's geometry shares (radians).
constexpr double PI = NAngle::TWO_PI / 2.0;
constexpr double FOUR_PI = 2.0 * NAngle::TWO_PI;

// Into [0, 2 pi). Stored angles may lie far outside their limits, so the
// wrap takes one step whatever the magnitude.
inline double WrapPositive(double a)
{
    a = std::fmod(a, NAngle::TWO_PI);
    if (a < 0.0)
        a += NAngle::TWO_PI;
    if (a >= NAngle::TWO_PI)
        a -= NAngle::TWO_PI;
    return a;
}

// Into [-pi, pi].
inline double WrapSigned(double d)
{
    if (d > PI)
        d -= NAngle::TWO_PI;
    else if (d < -PI)
        d += NAngle::TWO_PI;
    return d;
}

} // namespace NJob
