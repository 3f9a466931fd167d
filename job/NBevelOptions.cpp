/*
 * Gives one switch and three lengths their starting values and adds them to the group.
 * BevelMinEdgeThick, for example, starts at 3.0 between 0.0 and 6.0.
 */
#include "NBevelOptions.h"

#include "NEdgeProfileLength.h"

namespace NEdgeProfile
{

NBevelOptions::NBevelOptions(NUtils::NParamGroup* parent) : NParamGroup("Bevel", parent, 0)
{
    CenterIfThinBevel.Init(true, "CenterIfThinBevel");
    CenterIfThinBevel.SetUILabel("Center Bevel If Thin");
    InitLength(BevelMinEdgeThick, 3.0, 0.0, 6.0, "BevelMinEdgeThick", "Bevel Min Edge Thick");
    InitLength(BevelFrontMin, 0.25, 0.0, 5.0, "BevelFrontMin", "Bevel Front Min");
    InitLength(BevelBackMin, 0.25, 0.0, 5.0, "BevelBackMin", "Bevel Back Min");

    // The order of these calls differs from the member order.
    Add(&CenterIfThinBevel);
    Add(&BevelMinEdgeThick);
    Add(&BevelFrontMin);
    Add(&BevelBackMin);
}

} // namespace NEdgeProfile
