/*
 * Keeps the angle in radians and converts at the degree accessors alone, so 180 degrees is stored
 * as 180 * TWO_PI / 360, about 3.14159.
 */
#include "NAngle.h"

NAngle::NAngle(double radians) : mRadians(radians) {}

NAngle::~NAngle() = default;

double NAngle::GetRadians() const
{
    return mRadians;
}

double NAngle::GetDegrees() const
{
    return RadiansToDegrees(mRadians);
}

void NAngle::SetRadians(double radians)
{
    mRadians = radians;
}

void NAngle::SetDegrees(double degrees)
{
    mRadians = DegreesToRadians(degrees);
}

double NAngle::DegreesToRadians(double degrees)
{
    return degrees * TWO_PI / 360.0;
}

double NAngle::RadiansToDegrees(double radians)
{
    return radians * 360.0 / TWO_PI;
}
