/*
 * Sets up the entry spiral; angle may cover ten full turns (3600 degrees), while contactAngle is
 * limited to one.
 */
#include "NMaterialSpiralInSettings.h"

#include "NUIParam.h"

NMaterialSpiralInSettings::NMaterialSpiralInSettings() : NMaterialSettings("SpiralInSettings")
{
    AddDouble("distance", 0, 0, 10, NUIParam::UNIT_MM, 2, "Distance");
    AddDouble("speed", 0, 0, 15, NUIParam::UNIT_M_PER_MIN, 2, "Speed");
    AddAngle("angle", 0, 3600, "Angle");
    AddAngle("contactAngle", 0, 360, "Contact Angle");
}
