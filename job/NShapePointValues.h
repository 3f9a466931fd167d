#pragma once

#include <cmath>

#include "NDoubleParam.h"

namespace NJob
{

class NShapePoint;

// cos and sin of the angle they were last taken of, so that writing a radius
// alone does not take them again.
struct NAngleTrig
{
    double angle = 0.0;
    double cos = 1.0;
    double sin = 0.0;

    // Takes them when a differs from the angle they are of (an angle of +0
    // never serves -0, nor NaN anything).
    void Take(double a)
    {
        if (a == angle && std::signbit(a) == std::signbit(angle))
            return;
        cos = std::cos(a);
        sin = std::sin(a);
        angle = a;
    }
};

// A trace point as plain numbers, following the rules a new NShapePoint's
// parameters follow: their limits and defaults (a value outside its limits reads
// as the default), the 1e-6 below which a write is no change, and R and A kept
// in step with X and Y. Work traces that are built, read and thrown away use it
// instead of points with parameters, groups and observers; the values read the
// same, bit for bit.
//
// A point that nobody but itself listens to works its writes out here too and
// stores the outcome once (NShapePoint::SetCartesian, NShape::Resize).
class NShapePointValues
{
public:
    // The values of a new point.
    NShapePointValues();
    // The values of the point's parameters as they stand.
    explicit NShapePointValues(const NShapePoint& point);

    // As NShapePoint::SetCartesian.
    void SetCartesian(double x, double y, double z);
    // As writing A with notification: X and Y follow a change.
    void SetRadians(double a);
    // As writing R with notification: X and Y follow a change. True for a
    // change, which the point passes on to its observers.
    bool SetRadius(double r)
    {
        if (!mR.Store(r, true))
            return false;
        WriteCartesian();
        mTells = true;
        return true;
    }
    // As NShapePoint::operator= from source: R as stored in the source, limits
    // and flags included, then A with notification, X, Y and Z without.
    void Assign(const NShapePoint& source);

    // Whether the point would have told its observers of the writes made here.
    bool Tells() const { return mTells; }

    // As GetValue of each parameter.
    double R() const { return mR.Get(); }
    double A() const { return mA.Get(); }
    double X() const { return mX.Get(); }
    double Y() const { return mY.Get(); }
    double Z() const { return mZ.Get(); }

    // Each parameter of the point that was written here takes its outcome: the
    // value, flags (and for a copy limits and default) its setters would have
    // left, telling nobody.
    void StoreInto(NShapePoint& point) const;
    // As StoreInto followed by the point's notification of the writes, for a
    // point whose only observer works the change out itself: the point's change
    // ends as that notification would end it, telling nobody.
    void StoreUntoldInto(NShapePoint& point) const;
    // Every parameter of the point takes its outcome as after a point made new
    // (values as those of NShapePointValues(), no change pending) took the writes
    // made here, telling nobody. Only for a point whose limits and defaults are a
    // new point's.
    void RenewInto(NShapePoint& point) const;

private:
    struct Value
    {
        double value;
        double min;
        double max;
        double fallback;
        bool valid;
        bool empty;
        // What the writes did: a copy from another parameter, any store, any
        // change, and a change still pending (the last change was made without
        // notification).
        bool copied;
        bool stored;
        bool changed;
        bool pending;

        // Stores like a double parameter; true for a change.
        bool Store(double v, bool notify)
        {
            const bool change = NDoubleParam::IsChange(value, v);
            value = v;
            valid = min <= v && v <= max;
            empty = false;
            stored = true;
            if (change)
            {
                changed = true;
                pending = !notify;
            }
            return change;
        }
        double Get() const { return valid ? value : fallback; }
    };

    void FollowCartesian();
    void WriteCartesian()
    {
        const double r = mR.Get();
        mTrig.Take(mA.Get());
        mX.Store(r * mTrig.cos, false);
        mY.Store(r * mTrig.sin, false);
    }
    // write(value, parameter) for each value and the point's parameter it stands
    // for, then the point takes the cached cos and sin.
    template <class Write>
    void WriteInto(NShapePoint& point, Write write) const;

    Value mR;
    Value mA;
    Value mX;
    Value mY;
    Value mZ;
    NAngleTrig mTrig;
    bool mTells = false;
};

} // namespace NJob
