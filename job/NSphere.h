#pragma once

#include "NPoint2D.h"
#include "NPoint3D.h"

namespace NEdgeProfile
{

// A probed lens surface approximated by a sphere: its centre and a radius made
// of two parts (the fitted radius and a correction). Lengths in mm.
class NSphere
{
public:
    NSphere(const NUtils::NPoint3D& center, double radius, double radiusCorrection);

    // The height of the sphere's surface above the point: of the two heights at
    // the point's x and y, the one nearer to 0. A point outside the sphere's
    // outline counts as lying as far inside it.
    double GetZ(const NUtils::NPoint2D& point) const;

    double GetRadius() const;

    NUtils::NPoint3D mCenter;
    double mRadius;
    double mRadiusCorrection;
};

} // namespace NEdgeProfile
