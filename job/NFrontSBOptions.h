#pragma once

#include "NSBOptions.h"

namespace NEdgeProfile
{

// Step-bevel options of the front surface.
class NFrontSBOptions : public NSBOptions
{
public:
    // The group "FrontSB", attached to parent when parent is not null.
    explicit NFrontSBOptions(NUtils::NParamGroup* parent);
};

} // namespace NEdgeProfile
