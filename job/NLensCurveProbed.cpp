/*
 * Reads surface heights from a single sphere, checking the pointer on each call, and reports them
 * relative to the sphere's height at the centre.
 */
#include "NLensCurveProbed.h"

#include <cmath>

namespace NEdgeProfile
{

NLensCurveProbed::NLensCurveProbed(bool front, NSphere* sphere)
    : NLensCurve(front, front ? "ProbedFrontCurve" : "ProbedBackCurve", nullptr), mSphere(sphere)
{
}

double NLensCurveProbed::GetZoffset() const
{
    if (mSphere == nullptr)
        return 0.0;
    return mSphere->GetZ(NUtils::NPoint2D());
}

double NLensCurveProbed::GetSag(const NAngle& a, double r, bool) const
{
    if (mSphere == nullptr)
        return 0.0;
    // Subtracting the centre height removes the sphere's position along Z, leaving only its shape.
    return mSphere->GetZ(NUtils::NPoint2D(a, r)) - mSphere->GetZ(NUtils::NPoint2D());
}

} // namespace NEdgeProfile
