#pragma once

#include "NParamGroup.h"
#include "NUIAngleParam.h"

namespace NEdgeProfile
{

// Shelf options of the edge profile: the largest tilt of a shelf.
class NShelfOptions : public NUtils::NParamGroup
{
public:
    // The group "Shelf", attached to parent when parent is not null.
    explicit NShelfOptions(NUtils::NParamGroup* parent);

    NUIAngleParam MaxTiltShelf;
};

} // namespace NEdgeProfile
