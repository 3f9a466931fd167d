#pragma once

#include "NParamGroup.h"
#include "NUIBoolParam.h"
#include "NUIDoubleParam.h"

namespace NEdgeProfile
{

// Groove options of the edge profile: when a groove counts as on a thin edge and
// is then centred, and the least edge thickness for a groove.
class NGrooveOptions : public NUtils::NParamGroup
{
public:
    // The group "Groove", attached to parent when parent is not null.
    explicit NGrooveOptions(NUtils::NParamGroup* parent);

    NUIDoubleParam GrooveThinEdge; // mm
    NUIBoolParam CenterIfThinGroove;
    NUIDoubleParam GrooveMinEdgeThick; // mm
};

} // namespace NEdgeProfile
