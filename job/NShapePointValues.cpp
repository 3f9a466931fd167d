#include "NShapePointValues.h"

#include <cmath>

#include "NJobAngles.h"

namespace NJob
{

bool NShapePointValues::Value::Store(double v)
{
    const bool changed = std::fabs(v - value) > 1e-6 || std::isnan(value) != std::isnan(v);
    value = v;
    valid = min <= v && v <= max;
    return changed;
}

NShapePointValues::NShapePointValues()
    : mR{-1.0, 0.0, 100.0, -1.0, false}, mA{0.0, -FOUR_PI, FOUR_PI, 0.0, true}, mX{0.0, -100.0, 100.0, 0.0, true},
      mY{0.0, -100.0, 100.0, 0.0, true}, mZ{0.0, -50.0, 50.0, 0.0, true}
{
}

void NShapePointValues::WriteCartesian()
{
    const double r = mR.Get();
    const double a = mA.Get();
    mX.Store(r * std::cos(a));
    mY.Store(r * std::sin(a));
}

void NShapePointValues::FollowCartesian()
{
    const double x = mX.Get();
    const double y = mY.Get();
    mR.Store(std::hypot(x, y));
    if (mA.Store(std::atan2(y, x)))
        WriteCartesian();
}

void NShapePointValues::SetCartesian(double x, double y, double z)
{
    if (mX.Store(x))
        FollowCartesian();
    if (mY.Store(y))
        FollowCartesian();
    mZ.Store(z);
}

void NShapePointValues::SetRadians(double a)
{
    if (mA.Store(a))
        WriteCartesian();
}

} // namespace NJob
