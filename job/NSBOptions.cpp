#include "NSBOptions.h"

#include "NAngle.h"

namespace NEdgeProfile
{

NSBOptions::NSBOptions(const char* name, NUtils::NParamGroup* parent) : NParamGroup(name, parent, 0)
{
    MinSBEdgeBevel.Init(1.0, 0.0, 30.0, "MinSBEdgeBevel");
    MinSBEdgeBevel.SetUnit(NUIParam::UNIT_MM);
    MinSBEdgeBevel.SetUILabel("Min SB Edge Bevel");
    MinSBEdgeRimless.Init(1.5, 0.0, 30.0, "MinSBEdgeRimless");
    MinSBEdgeRimless.SetUnit(NUIParam::UNIT_MM);
    MinSBEdgeRimless.SetUILabel("Min SB Edge Rimless");
    MinSBEdgeGroove.Init(1.6, 0.0, 30.0, "MinSBEdgeGroove");
    MinSBEdgeGroove.SetUnit(NUIParam::UNIT_MM);
    MinSBEdgeGroove.SetUILabel("Min SB Edge Groove");
    TiltAngle.InitAngle(NAngle(0.0), NAngle(0.0), NAngle(NAngle::DegreesToRadians(90.0)), "TiltAngle");
    TiltAngle.SetUnit(NUIParam::UNIT_DEGREE);

    Add(&MinSBEdgeBevel);
    Add(&MinSBEdgeRimless);
    Add(&MinSBEdgeGroove);
}

} // namespace NEdgeProfile
