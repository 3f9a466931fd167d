#pragma once

#include "NParamGroup.h"
#include "NUIIntParam.h"

namespace NEdgeProfile
{

// Rimless options of the edge profile: the time between profile points and the
// number of smoothing passes.
class NRimlessOptions : public NUtils::NParamGroup
{
public:
    // The group "Rimless", attached to parent when parent is not null.
    explicit NRimlessOptions(NUtils::NParamGroup* parent);

    NUIIntParam TimeBtwPoints;
    NUIIntParam SmoothingPasses;
};

} // namespace NEdgeProfile
