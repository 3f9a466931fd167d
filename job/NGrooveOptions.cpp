#include "NGrooveOptions.h"

namespace NEdgeProfile
{

NGrooveOptions::NGrooveOptions(NUtils::NParamGroup* parent) : NParamGroup("Groove", parent, 0)
{
    CenterIfThinGroove.Init(true, "CenterIfThinGroove");
    CenterIfThinGroove.SetUILabel("Center Groove If Thin");
    GrooveMinEdgeThick.Init(1.0, 0.0, 6.0, "GrooveMinEdgeThick");
    GrooveMinEdgeThick.SetUnit(NUIParam::UNIT_MM);
    GrooveMinEdgeThick.SetUILabel("Groove Min Edge Thick");
    GrooveThinEdge.Init(2.0, 0.0, 30.0, "GrooveThinEdge");
    GrooveThinEdge.SetUnit(NUIParam::UNIT_MM);
    GrooveThinEdge.SetUILabel("Groove Thin Edge");

    Add(&CenterIfThinGroove);
    Add(&GrooveMinEdgeThick);
    Add(&GrooveThinEdge);
}

} // namespace NEdgeProfile
