#include "NParamState.h"

namespace NJob
{

namespace
{

// The flags are protected members of the parameter base; a type derived from it
// may name them, and a pointer to member formed that way works on any parameter.
struct ParamFields : NParam
{
    using NParam::mEmptyMeansInvalid;
    using NParam::mSet;
};

struct DoubleFields : NDoubleParam
{
    using NDoubleParam::mMaxValue;
    using NDoubleParam::mMinValue;
    using NDoubleParam::mValue;
};

} // namespace

void NParamState::SetEmptyMeansInvalid(NParam& param, bool emptyMeansInvalid)
{
    param.*(&ParamFields::mEmptyMeansInvalid) = emptyMeansInvalid;
}

void NParamState::SetValid(NParam& param, bool valid)
{
    param.SetStoredFlags(param.IsEmpty(), valid);
}

void NParamState::MarkSet(NParam& param)
{
    (param.*(&ParamFields::mSet)).store(true);
}

void NParamState::SetLimits(NDoubleParam& param, double min, double max)
{
    param.*(&DoubleFields::mMinValue) = min;
    param.*(&DoubleFields::mMaxValue) = max;
}

double NParamState::GetRawValue(const NDoubleParam& param)
{
    return param.*(&DoubleFields::mValue);
}

} // namespace NJob
