#pragma once

#include "NAngle.h"
#include "NLensCurve.h"
#include "NSphere.h"

namespace NEdgeProfile
{

// A lens surface as probed: one sphere fitted to the whole surface.
class NLensCurveProbed : public NJob::NLensCurve
{
public:
    // The sphere is not owned and may be null.
    NLensCurveProbed(bool front, NSphere* sphere);

    // The sphere's height at the lens centre; 0 without a sphere.
    double GetZoffset() const;
    // The surface height at radius r in direction a relative to the centre; 0
    // without a sphere. The flag does not change the result.
    double GetSag(const NAngle& a, double r, bool) const;

    NSphere* mSphere;
};

} // namespace NEdgeProfile
