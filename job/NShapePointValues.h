#pragma once

#include <array>
#include <cmath>
#include <string_view>

#include "NDoubleParam.h"
#include "NJobAngles.h"

namespace NJob
{

class NShapePoint;

// A parameter of a new trace point, R, A, X, Y, Z in turn: its value (also its
// default), limits and name.
struct NewPointValue
{
    double value;
    double min;
    double max;
    std::string_view name;
};
inline constexpr std::array<NewPointValue, 5> NEW_POINT_VALUES = {{{-1.0, 0.0, 100.0, "R"},
                                                                   {0.0, -FOUR_PI, FOUR_PI, "A"},
                                                                   {0.0, -100.0, 100.0, "X"},
                                                                   {0.0, -100.0, 100.0, "Y"},
                                                                   {0.0, -50.0, 50.0, "Z"}}};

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
    // The same after NShapePoint::operator= from source: R as stored in the
    // source, limits and flags included, then A with notification, X, Y and Z
    // without.
    NShapePointValues(const NShapePoint& point, const NShapePoint& source);

    // As NShapePoint::operator= from source.
    void CopyFrom(const NShapePoint& source);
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
    // As R.SetValid: the flag alone, nobody told. The radius is then stored
    // with its flags as they stand.
    void SetRadiusValid(bool valid)
    {
        mR.valid = valid;
        mR.copied = true;
    }

    // The radius scaled round after round, as a circumference fit scales it,
    // in the fewest numbers: while the radius reads as stored (valid), every
    // scaling changes it, and the radius, X and Y stay within their limits,
    // each round ends as SetRadius(R() * ratio) ends, with the flags known
    // without being written. Scaling holds what the rounds read of the point
    // and, in turn, the steps one round starts from and the next leaves.
    struct ScalingLimits
    {
        double rMin, rMax, xMin, xMax, yMin, yMax;
        bool operator==(const ScalingLimits& other) const
        {
            return rMin == other.rMin && rMax == other.rMax && xMin == other.xMin && xMax == other.xMax &&
                   yMin == other.yMin && yMax == other.yMax;
        }
    };
    struct Scaling
    {
        struct Step
        {
            double r, x, y;
            // Any change of X or Y so far.
            bool xChanged, yChanged;
        };
        // As the first round's Take of A leaves it.
        NAngleTrig trig;
        double a, z;
        Step step[2];
    };
    ScalingLimits GetScalingLimits() const { return {mR.min, mR.max, mX.min, mX.max, mY.min, mY.max}; }
    // The point's values as Scaling step 0; false when its radius does not read
    // as stored or its limits are others.
    bool BeginScaling(const ScalingLimits& limits, Scaling& scaling) const
    {
        if (!mR.valid || !(GetScalingLimits() == limits))
            return false;
        scaling.a = mA.Get();
        scaling.z = mZ.Get();
        scaling.trig = mTrig;
        scaling.trig.Take(scaling.a);
        scaling.step[0] = {mR.value, mX.value, mY.value, false, false};
        return true;
    }
    // Whether X and Y of every scaled radius within the limits are within theirs
    // too, for points whose cos and sin are each at most 1 in size: such a
    // radius is not negative, and the rounded r * cos is no larger in size than
    // r * 1, which is r.
    static bool CartesianBoundedByRadius(const ScalingLimits& limits)
    {
        return limits.rMin >= 0.0 && limits.xMin <= -limits.rMax && limits.rMax <= limits.xMax &&
               limits.yMin <= -limits.rMax && limits.rMax <= limits.yMax;
    }
    static bool TrigBounded(const Scaling& scaling)
    {
        return std::fabs(scaling.trig.cos) <= 1.0 && std::fabs(scaling.trig.sin) <= 1.0;
    }
    // The step after before, scaled by ratio; false (after unusable) when the
    // round leaves the plain form, and SetRadius must make it. Bounded: X and Y
    // are known to stay within their limits (see CartesianBoundedByRadius).
    template <bool Bounded>
    static bool Scale(const ScalingLimits& limits, const Scaling& scaling, const Scaling::Step& before, double ratio,
                      Scaling::Step& after)
    {
        const double r = before.r * ratio;
        // A radius within its limits is a number, and so was the one it was
        // scaled from: IsChange comes down to the size of the move.
        if (!(limits.rMin <= r && r <= limits.rMax) || !(std::fabs(r - before.r) > 1e-6))
            return false;
        const double x = r * scaling.trig.cos;
        const double y = r * scaling.trig.sin;
        if (!Bounded && (!(limits.xMin <= x && x <= limits.xMax) || !(limits.yMin <= y && y <= limits.yMax)))
            return false;
        after = {r, x, y, before.xChanged || NDoubleParam::IsChange(before.x, x),
                 before.yChanged || NDoubleParam::IsChange(before.y, y)};
        return true;
    }
    // Takes the values and flags the rounds up to step at left, after at least one.
    void EndScaling(const Scaling& scaling, int at)
    {
        const Scaling::Step& step = scaling.step[at];
        // Every round changed R with notification and stored X and Y without.
        mR.value = step.r;
        mR.valid = true;
        mR.empty = false;
        mR.stored = true;
        mR.changed = true;
        mR.pending = false;
        mX.Scaled(step.x, step.xChanged);
        mY.Scaled(step.y, step.yChanged);
        mTrig = scaling.trig;
        mTells = true;
    }

    // Whether A, X, Y and Z have a new point's limits and defaults (R is left
    // out: a copy takes the source's).
    bool HasNewLimits() const;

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
    // As RenewInto for a spare point, StoreInto for a point just made, followed
    // by the point's notification of the writes, for a point whose only
    // observer works the change out itself: the point's change ends as that
    // notification would end it, telling nobody.
    void NewUntoldInto(NShapePoint& point, bool spare) const;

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
        bool HasLimitsOf(const NewPointValue& fresh) const
        {
            return min == fresh.min && max == fresh.max && fallback == fresh.value;
        }
        // As the last of a run of stores without notification that stayed
        // within the limits, any of them a change when changedOnTheWay.
        void Scaled(double v, bool changedOnTheWay)
        {
            value = v;
            valid = true;
            empty = false;
            stored = true;
            if (changedOnTheWay)
            {
                changed = true;
                pending = true;
            }
        }
    };

    void FollowCartesian();
    // The writes of a copy from source after R took the source's R.
    void CopyRest(const NShapePoint& source);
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
