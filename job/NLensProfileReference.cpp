/*
 * Adds a tilt to a profile point and makes points copyable value by value, each copy observing its
 * own values.
 */
#include "NLensProfileReference.h"

namespace NEdgeProfile
{

namespace
{
constexpr double PI = 3.141592653589793;
} // namespace

NLensProfileReference::NLensProfileReference()
{
    Initialize();
}

NLensProfileReference::NLensProfileReference(const NLensProfileReference& other) : NLensProfilePointBase()
{
    Initialize();
    // R goes in before A, whose notice works out X and Y from both; X and Y then take other's own
    // values.
    R.SetValue(other.R.GetValue(), false, nullptr, false);
    A.SetRadians(other.A.GetValue());
    X.SetValue(other.X.GetValue(), false, nullptr, false);
    Y.SetValue(other.Y.GetValue(), false, nullptr, false);
    Z.SetValue(other.Z.GetValue(), false, nullptr, false);
    Tilt.SetRadians(other.Tilt.GetValue());
}

void NLensProfileReference::Initialize()
{
    NLensProfilePointBase::Initialize();
    Tilt.InitAngle(NAngle(0.0), NAngle(-PI), NAngle(PI), "Tilt");
}

} // namespace NEdgeProfile
