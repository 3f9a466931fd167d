/*
 * Combines a sphere's centre and two-part radius into one surface height for an x and y.
 */
#include "NSphere.h"

#include <cmath>

namespace NEdgeProfile
{

NSphere::NSphere(const NUtils::NPoint3D& center, double radius, double radiusCorrection)
    : mCenter(center), mRadius(radius), mRadiusCorrection(radiusCorrection)
{
}

double NSphere::GetRadius() const
{
    return mRadius + mRadiusCorrection;
}

double NSphere::GetZ(const NUtils::NPoint2D& point) const
{
    const double radius = GetRadius();
    const double dx = point.GetX() - mCenter.GetX();
    const double dy = point.GetY() - mCenter.GetY();
    // Radius 5 gives 4 at distance 3; at distance 13 it gives 12, not NaN.
    const double s = std::sqrt(std::fabs(radius * radius - dx * dx - dy * dy));
    const double above = mCenter.GetZ() + s;
    const double below = mCenter.GetZ() - s;
    // On a tie the lower height wins.
    return std::fabs(above) < std::fabs(below) ? above : below;
}

} // namespace NEdgeProfile
