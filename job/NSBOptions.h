#pragma once

#include "NParamGroup.h"
#include "NUIAngleParam.h"
#include "NUIDoubleParam.h"

namespace NEdgeProfile
{

// Step-bevel options of the edge profile: the least edge left beside a step on a
// bevelled, rimless and grooved edge, and the step's tilt.
class NSBOptions : public NUtils::NParamGroup
{
public:
    // The group named by name, attached to parent when parent is not null.
    NSBOptions(const char* name, NUtils::NParamGroup* parent);

    NUIDoubleParam MinSBEdgeBevel;   // mm
    NUIDoubleParam MinSBEdgeRimless; // mm
    NUIDoubleParam MinSBEdgeGroove;  // mm
    // Not listed in the group: only the owner of the options reaches it.
    NUIAngleParam TiltAngle;
};

} // namespace NEdgeProfile
