/*
 * Each value starts at its minimum, so a new block has both distances and the speed at 0 but
 * toolRpm at 5.
 */
#include "NMaterialDrillEntryExitSettings.h"

#include "NUIParam.h"

NMaterialDrillEntryExitSettings::NMaterialDrillEntryExitSettings() : NMaterialSettings("DrillEntryExitSettings")
{
    AddDouble("safetyDistance", 0, 0, 15, NUIParam::UNIT_MM);
    AddDouble("totalDistance", 0, 0, 15, NUIParam::UNIT_MM);
    AddDouble("toolRpm", 5, 5, 30, NUIParam::UNIT_KRPM);
    AddDouble("speed", 0, 0, 15, NUIParam::UNIT_MM_PER_S);
}
