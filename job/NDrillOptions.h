#pragma once

#include "NParamGroup.h"

namespace NEdgeProfile
{

// Drill options of the edge profile; the group holds no settings yet.
class NDrillOptions : public NUtils::NParamGroup
{
public:
    // The group "Drill", attached to parent when parent is not null.
    explicit NDrillOptions(NUtils::NParamGroup* parent);
};

} // namespace NEdgeProfile
