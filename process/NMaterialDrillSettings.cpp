/*
 * Sets up the drilling values; pullback starts on No, its first item, and pullbackSpeed may reach
 * 10000 where speed stops at 15.
 */
#include "NMaterialDrillSettings.h"

#include "NUIParam.h"

NMaterialDrillSettings::NMaterialDrillSettings() : NMaterialSettings("DrillSettings")
{
    AddDouble("toolRpm", 5, 5, 30, NUIParam::UNIT_KRPM);
    AddDouble("speed", 0, 0, 15, NUIParam::UNIT_MM_PER_S);
    AddList("pullback", {{"No", 0}, {"Yes", 1}});
    AddDouble("biteDepth", 0, 0, 15, NUIParam::UNIT_MM);
    AddDouble("pullbackSpeed", 0, 0, 10000, NUIParam::UNIT_MM_PER_S);
}
