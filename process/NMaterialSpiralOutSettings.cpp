/*
 * Sets up the exit spiral; its angle may reach 7200 degrees, twenty turns and twice the entry's
 * limit.
 */
#include "NMaterialSpiralOutSettings.h"

#include "NUIParam.h"

NMaterialSpiralOutSettings::NMaterialSpiralOutSettings() : NMaterialSettings("SpiralOutSettings")
{
    AddDouble("distance", 0, 0, 10, NUIParam::UNIT_MM, 2, "Distance");
    AddDouble("speed", 0, 0, 15, NUIParam::UNIT_M_PER_MIN, 2, "Speed");
    AddAngle("angle", 0, 7200, "Angle");
}
