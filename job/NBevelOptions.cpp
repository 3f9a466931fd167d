#include "NBevelOptions.h"

namespace NEdgeProfile
{

NBevelOptions::NBevelOptions(NUtils::NParamGroup* parent) : NParamGroup("Bevel", parent, 0)
{
    CenterIfThinBevel.Init(true, "CenterIfThinBevel");
    CenterIfThinBevel.SetUILabel("Center Bevel If Thin");
    BevelMinEdgeThick.Init(3.0, 0.0, 6.0, "BevelMinEdgeThick");
    BevelMinEdgeThick.SetUnit(NUIParam::UNIT_MM);
    BevelMinEdgeThick.SetUILabel("Bevel Min Edge Thick");
    BevelFrontMin.Init(0.25, 0.0, 5.0, "BevelFrontMin");
    BevelFrontMin.SetUnit(NUIParam::UNIT_MM);
    BevelFrontMin.SetUILabel("Bevel Front Min");
    BevelBackMin.Init(0.25, 0.0, 5.0, "BevelBackMin");
    BevelBackMin.SetUnit(NUIParam::UNIT_MM);
    BevelBackMin.SetUILabel("Bevel Back Min");

    Add(&CenterIfThinBevel);
    Add(&BevelMinEdgeThick);
    Add(&BevelFrontMin);
    Add(&BevelBackMin);
}

} // namespace NEdgeProfile
