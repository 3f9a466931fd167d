/*
 * Holds a point in polar and Cartesian form, deriving x and y from angle and radius. SetX and SetY
 * change one coordinate and leave angle and radius as they are, so a later UpdateCartesian
 * overwrites them.
 */
#include "NPoint2D.h"

#include <cmath>

namespace NUtils
{
NPoint2D::NPoint2D() : mAngle(0.0), mRadius(0.0), mX(0.0), mY(0.0) {}

NPoint2D::NPoint2D(const NAngle& angle, double radius) : mAngle(angle), mRadius(radius), mX(0.0), mY(0.0)
{
    UpdateCartesian();
}

NPoint2D::~NPoint2D() = default;

const NAngle& NPoint2D::GetAngle() const
{
    return mAngle;
}

double NPoint2D::GetRadius() const
{
    return mRadius;
}

double NPoint2D::GetX() const
{
    return mX;
}

double NPoint2D::GetY() const
{
    return mY;
}

void NPoint2D::SetX(double x)
{
    mX = x;
}

void NPoint2D::SetY(double y)
{
    mY = y;
}

void NPoint2D::UpdateCartesian()
{
    mX = mRadius * std::cos(mAngle.GetRadians());
    mY = mRadius * std::sin(mAngle.GetRadians());
}
} // namespace NUtils
