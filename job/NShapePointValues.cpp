/*
 * Works out writes to a trace point on plain numbers, then puts the outcome into the point's
 * parameters in one pass. A constructor takes the starting values, the setters keep R and A in
 * step with X and Y, and each value collects flags for what happened to it. The storing functions
 * read those flags: some write only what was touched, others overwrite a reused point completely.
 */
#include "NShapePointValues.h"

#include <cmath>

#include "NDoubleParam.h"
#include "NJobAngles.h"
#include "NShapePoint.h"

namespace NJob
{
namespace
{
// Takes the raw value, so one outside its limits survives with its invalid flag. The last four
// flags (copied, stored, changed, pending) start false, so Apply leaves a value nobody wrote
// alone.
template <class Value>
Value ValueOf(const NDoubleParam& param)
{
    return Value{param.GetRawValue(),
                 param.GetMinValue(),
                 param.GetMaxValue(),
                 param.GetDefaultValue(),
                 param.IsValid(),
                 param.IsEmpty(),
                 false,
                 false,
                 false,
                 false};
}

template <class Value>
void Apply(const Value& value, NDoubleParam& param)
{
    if (value.copied)
        param.StoreCopyOutcome(value.value, value.min, value.max, value.fallback, value.valid, value.empty,
                               value.pending);
    else if (value.stored)
        param.StoreOutcome(value.value, value.changed, value.pending);
}

// Made new, the parameter was marked changed and told; what the writes left
// pending after that stays pending. A copy from another parameter (or a flag set
// on its own) stores the value with its limits and flags as they stand.
template <class Value>
void Renew(const Value& value, NDoubleParam& param)
{
    // Unlike Apply, this has no test for stored: an untouched value must still replace what the
    // spare point held before.
    if (value.copied)
        param.StoreCopyOutcome(value.value, value.min, value.max, value.fallback, value.valid, value.empty,
                               value.pending);
    else
        param.StoreOutcome(value.value, true, value.pending);
}
} // namespace

namespace
{
// A new point's parameter as its values are at the start.
template <class Value>
Value NewValue(const NewPointValue& fresh)
{
    // R's default lies outside its limits: a new point's radius is unset.
    return Value{fresh.value, fresh.min, fresh.max, fresh.value, fresh.min <= fresh.value && fresh.value <= fresh.max,
                 false,       false,     false,     false,       false};
}
} // namespace

NShapePointValues::NShapePointValues()
    : mR(NewValue<Value>(NEW_POINT_VALUES[0])), mA(NewValue<Value>(NEW_POINT_VALUES[1])),
      mX(NewValue<Value>(NEW_POINT_VALUES[2])), mY(NewValue<Value>(NEW_POINT_VALUES[3])),
      mZ(NewValue<Value>(NEW_POINT_VALUES[4]))
{
}

NShapePointValues::NShapePointValues(const NShapePoint& point)
    : mR(ValueOf<Value>(point.R)), mA(ValueOf<Value>(point.A)), mX(ValueOf<Value>(point.X)),
      mY(ValueOf<Value>(point.Y)), mZ(ValueOf<Value>(point.Z)), mTrig(point.mTrig)
{
}

// Only R starts from source. The others start from point, so that CopyRest compares the source's
// values with the old ones when it sets the change flags.
NShapePointValues::NShapePointValues(const NShapePoint& point, const NShapePoint& source)
    : mR(ValueOf<Value>(source.R)), mA(ValueOf<Value>(point.A)), mX(ValueOf<Value>(point.X)),
      mY(ValueOf<Value>(point.Y)), mZ(ValueOf<Value>(point.Z)), mTrig(point.mTrig)
{
    CopyRest(source);
}

void NShapePointValues::CopyFrom(const NShapePoint& source)
{
    mR = ValueOf<Value>(source.R);
    CopyRest(source);
}

void NShapePointValues::CopyRest(const NShapePoint& source)
{
    // The copy of R is announced, so nothing of it stays pending.
    mR.copied = true;
    mR.changed = true;
    mA.Store(source.A.GetValue(), true);
    mX.Store(source.X.GetValue(), false);
    mY.Store(source.Y.GetValue(), false);
    mZ.Store(source.Z.GetValue(), false);
    mTells = true;
}

bool NShapePointValues::HasNewLimits() const
{
    // Compared exactly, since Renew writes limits only for a copied value and otherwise relies on
    // those already in the parameter.
    return mA.HasLimitsOf(NEW_POINT_VALUES[1]) && mX.HasLimitsOf(NEW_POINT_VALUES[2]) &&
           mY.HasLimitsOf(NEW_POINT_VALUES[3]) && mZ.HasLimitsOf(NEW_POINT_VALUES[4]);
}

void NShapePointValues::FollowCartesian()
{
    const double x = mX.Get();
    const double y = mY.Get();
    mR.Store(std::hypot(x, y), false);
    if (mA.Store(std::atan2(y, x), true))
        WriteCartesian();
}

// X is written first, against the old Y. For a new point and (3, 4, 0), X = 3 gives R = 3 and A =
// 0, no change of angle; Y = 4 then gives R = 5 and A of about 0.927, so X and Y are written again
// as 5 * cos(A) and 5 * sin(A).
void NShapePointValues::SetCartesian(double x, double y, double z)
{
    if (mX.Store(x, true))
        FollowCartesian();
    if (mY.Store(y, true))
        FollowCartesian();
    mZ.Store(z, true);
    mTells = true;
}

void NShapePointValues::SetRadians(double a)
{
    // A move too small to count is still stored in A, but X and Y stay as they were.
    if (!mA.Store(a, true))
        return;
    WriteCartesian();
    mTells = true;
}

template <class Write>
void NShapePointValues::WriteInto(NShapePoint& point, Write write) const
{
    write(mR, point.R);
    write(mA, point.A);
    write(mX, point.X);
    write(mY, point.Y);
    write(mZ, point.Z);
    point.mTrig = mTrig;
}

void NShapePointValues::StoreInto(NShapePoint& point) const
{
    WriteInto(point, [](const auto& value, NDoubleParam& param) { Apply(value, param); });
}

void NShapePointValues::StoreUntoldInto(NShapePoint& point) const
{
    StoreInto(point);
    if (!mTells)
        return;
    point.SetChanged(nullptr);
    point.ClearChanged();
}

void NShapePointValues::RenewInto(NShapePoint& point) const
{
    WriteInto(point, [](const auto& value, NDoubleParam& param) { Renew(value, param); });
}

void NShapePointValues::NewUntoldInto(NShapePoint& point, bool spare) const
{
    // A spare point still holds its last trace's values, so each is overwritten; a point just made
    // already has the starting ones.
    if (spare)
        RenewInto(point);
    else
        StoreInto(point);
    point.SetChanged(nullptr);
    point.ClearChanged();
}

} // namespace NJob
