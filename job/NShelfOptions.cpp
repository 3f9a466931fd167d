/*
 * Sets up the group "Shelf" with one tilt angle, limited to 0 to 40 degrees and starting at 40.
 */
#include "NShelfOptions.h"

#include "NAngle.h"

namespace NEdgeProfile
{

NShelfOptions::NShelfOptions(NUtils::NParamGroup* parent) : NParamGroup("Shelf", parent, 0)
{
    const NAngle largest(NAngle::DegreesToRadians(40.0));
    MaxTiltShelf.InitAngle(largest, NAngle(0.0), largest, "MaxTiltShelf");
    MaxTiltShelf.SetUnit(NUIParam::UNIT_DEGREE);

    Add(&MaxTiltShelf);
}

} // namespace NEdgeProfile
