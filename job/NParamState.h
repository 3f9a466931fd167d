#pragma once

#include "NDoubleParam.h"
#include "NParam.h"

namespace NJob
{

// Direct access to the flags and the stored value of a parameter, for the job
// objects whose rules set a flag on its own: a value that stays valid when
// emptied, a field marked valid or required when another one changes, a curve
// marked invalid without notifying. Nothing here notifies or touches a partner.
class NParamState
{
public:
    static void SetEmptyMeansInvalid(NParam& param, bool emptyMeansInvalid);
    static void SetValid(NParam& param, bool valid);
    // Raises the set flag, which the periodic store reads as "to be written".
    static void MarkSet(NParam& param);
    // New limits; the value is neither revalidated nor announced.
    static void SetLimits(NDoubleParam& param, double min, double max);
    // The stored value, valid or not (GetValue gives the default when invalid).
    static double GetRawValue(const NDoubleParam& param);
};

} // namespace NJob
