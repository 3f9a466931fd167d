/*
 * Keeps the polar and Cartesian forms of a point in step by observing its own values. A write to
 * one pair reaches UpdateObserver, which works out the other; Z takes no part.
 */
#include "NLensProfilePointBase.h"

#include <cmath>

namespace NEdgeProfile
{

namespace
{
constexpr double FOUR_PI = 12.566370614359172;
} // namespace

NLensProfilePointBase::NLensProfilePointBase()
{
    Initialize();
}

NLensProfilePointBase::~NLensProfilePointBase()
{
    for (NObservable* value : {static_cast<NObservable*>(&R), static_cast<NObservable*>(&A),
                               static_cast<NObservable*>(&X), static_cast<NObservable*>(&Y)})
        value->RemoveObserver(this);
}

void NLensProfilePointBase::Initialize()
{
    R.Init(0.0, 0.0, 100.0, "R");
    A.InitAngle(NAngle(0.0), NAngle(-FOUR_PI), NAngle(FOUR_PI), "A");
    X.Init(0.0, -100.0, 100.0, "X");
    Y.Init(0.0, -100.0, 100.0, "Y");
    Z.Init(0.0, -50.0, 50.0, "Z");
    R.AddObserver(this);
    A.AddObserver(this);
    X.AddObserver(this);
    Y.AddObserver(this);
}

void NLensProfilePointBase::SetQuietly(NDoubleParam& param, double value)
{
    // Derived values are written this way so that storing one does not start another update while
    // its partner is still old.
    param.SetValue(value, false, nullptr, false, true);
}

void NLensProfilePointBase::UpdateObserver(NObservable* subject, void*)
{
    if (subject == &X || subject == &Y)
    {
        const double x = X.GetValue();
        const double y = Y.GetValue();
        // R must be stored before A is announced, because that notice works out X and Y from both.
        // X = 3 and Y = 4 give R = 5 and A = 0.927, which lead back to 3 and 4.
        SetQuietly(R, std::hypot(x, y));
        // Announced, the angle brings X and Y back in step with R and A.
        A.SetRadians(std::atan2(y, x));
    }
    else if (subject == &R || subject == &A)
    {
        const double r = R.GetRawValue();
        const double a = A.GetRawValue();
        SetQuietly(X, r * std::cos(a));
        SetQuietly(Y, r * std::sin(a));
    }
}

NJob::NShapePoint NLensProfilePointBase::GetShapePoint() const
{
    NJob::NShapePoint point("", nullptr);
    point.R.SetValue(R.GetValue(), false, nullptr, false);
    point.A.SetRadians(A.GetValue());
    point.X.SetValue(X.GetValue(), false, nullptr, false);
    point.Y.SetValue(Y.GetValue(), false, nullptr, false);
    point.Z.SetValue(Z.GetValue(), false, nullptr, false);
    return point;
}

} // namespace NEdgeProfile
