/*
 * Combines several spheres into one surface: GetSag picks the sphere by direction and measures its
 * height against the mean centre height from GetZoffset.
 */
#include "NLensCurveProbedBySector.h"

namespace NEdgeProfile
{

namespace
{
constexpr double TWO_PI = 6.283185307179586;
} // namespace

NLensCurveProbedBySector::NLensCurveProbedBySector(bool front)
    : NLensCurve(front, front ? "SectorFrontCurve" : "SectorBackCurve", nullptr)
{
}

double NLensCurveProbedBySector::GetZoffset() const
{
    // Without sectors the surface has no height of its own to offset.
    if (mSectors.empty())
        return 0.0;
    double sum = 0.0;
    // Every sector needs a sphere, as the pointer is used without a test.
    for (const Sector& sector : mSectors)
        sum += sector.mSphere->GetZ(NUtils::NPoint2D());
    return sum / static_cast<double>(mSectors.size());
}

double NLensCurveProbedBySector::GetSag(const NAngle& a, double r) const
{
    double angle = a.GetRadians();
    // Sectors are compared in 0..2*pi, so -pi/2 becomes 3*pi/2. One turn at most is added.
    if (angle < 0.0)
        angle += TWO_PI;
    // Also folds back a tiny negative angle whose sum was rounded up to exactly 2*pi.
    if (angle >= TWO_PI)
        angle -= TWO_PI;
    for (const Sector& sector : mSectors)
    {
        // Both ends count, so a direction on a shared border belongs to the sector listed first.
        // With centre heights 1.0 and 1.4 the offset is 1.2, and the first sector starts from -0.2
        // at the centre.
        if (sector.mStartAngle <= angle && angle <= sector.mEndAngle)
            return sector.mSphere->GetZ(NUtils::NPoint2D(a, r)) - GetZoffset();
    }
    return 0.0;
}

} // namespace NEdgeProfile
