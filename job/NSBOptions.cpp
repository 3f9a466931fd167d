/*
 * Sets up three least-edge lengths, each limited to 0 to 30 mm, and a tilt.
 */
#include "NSBOptions.h"

#include "NAngle.h"
#include "NEdgeProfileLength.h"

namespace NEdgeProfile
{

NSBOptions::NSBOptions(const char* name, NUtils::NParamGroup* parent) : NParamGroup(name, parent, 0)
{
    InitLength(MinSBEdgeBevel, 1.0, 0.0, 30.0, "MinSBEdgeBevel", "Min SB Edge Bevel");
    InitLength(MinSBEdgeRimless, 1.5, 0.0, 30.0, "MinSBEdgeRimless", "Min SB Edge Rimless");
    InitLength(MinSBEdgeGroove, 1.6, 0.0, 30.0, "MinSBEdgeGroove", "Min SB Edge Groove");
    // NAngle takes radians, so the upper limit of 90 degrees is converted, to about 1.571.
    TiltAngle.InitAngle(NAngle(0.0), NAngle(0.0), NAngle(NAngle::DegreesToRadians(90.0)), "TiltAngle");
    TiltAngle.SetUnit(NUIParam::UNIT_DEGREE);

    Add(&MinSBEdgeBevel);
    Add(&MinSBEdgeRimless);
    Add(&MinSBEdgeGroove);
}

} // namespace NEdgeProfile
