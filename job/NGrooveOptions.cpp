/*
 * Prepares the "Groove" option group: each option gets its name, label and starting value before
 * its address is added, and the options live as members of the group object itself.
 */
#include "NGrooveOptions.h"

#include "NEdgeProfileLength.h"

namespace NEdgeProfile
{

NGrooveOptions::NGrooveOptions(NUtils::NParamGroup* parent) : NParamGroup("Groove", parent, 0)
{
    CenterIfThinGroove.Init(true, "CenterIfThinGroove");
    CenterIfThinGroove.SetUILabel("Center Groove If Thin");
    InitLength(GrooveMinEdgeThick, 1.0, 0.0, 6.0, "GrooveMinEdgeThick", "Groove Min Edge Thick");
    InitLength(GrooveThinEdge, 2.0, 0.0, 30.0, "GrooveThinEdge", "Groove Thin Edge");

    Add(&CenterIfThinGroove);
    Add(&GrooveMinEdgeThick);
    Add(&GrooveThinEdge);
}

} // namespace NEdgeProfile
