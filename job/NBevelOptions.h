#pragma once

#include "NParamGroup.h"
#include "NUIBoolParam.h"
#include "NUIDoubleParam.h"

namespace NEdgeProfile
{

// Bevel options of the edge profile: the edge thickness below which a bevel is
// centred, and the least material kept in front of and behind the bevel.
class NBevelOptions : public NUtils::NParamGroup
{
public:
    // The group "Bevel", attached to parent when parent is not null.
    explicit NBevelOptions(NUtils::NParamGroup* parent);

    NUIBoolParam CenterIfThinBevel;
    NUIDoubleParam BevelFrontMin;     // mm
    NUIDoubleParam BevelBackMin;      // mm
    NUIDoubleParam BevelMinEdgeThick; // mm
};

} // namespace NEdgeProfile
