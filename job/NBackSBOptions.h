#pragma once

#include "NSBOptions.h"

namespace NEdgeProfile
{

// Step-bevel options of the back surface.
class NBackSBOptions : public NSBOptions
{
public:
    // The group "BackSB", attached to parent when parent is not null.
    explicit NBackSBOptions(NUtils::NParamGroup* parent);
};

} // namespace NEdgeProfile
