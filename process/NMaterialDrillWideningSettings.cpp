/*
 * Sets up the values for milling a drilled hole wider; both lists start on their first item, so a
 * new block runs CW without pullback.
 */
#include "NMaterialDrillWideningSettings.h"

#include "NUIParam.h"

NMaterialDrillWideningSettings::NMaterialDrillWideningSettings() : NMaterialSettings("DrillWideningSettings")
{
    AddDouble("slotEntrySpeed", 0, 0, 15, NUIParam::UNIT_MM_PER_S);
    AddList("method", {{"CW", 0}, {"CCW", 1}});
    // Feed and biteDepth are percentages up to 500 here, whereas the drilling block gives its
    // biteDepth in millimetres.
    AddDouble("feed", 0, 0, 500, NUIParam::UNIT_PERCENT);
    AddDouble("speed", 0, 0, 15, NUIParam::UNIT_MM_PER_S);
    AddDouble("skimCutTakeOffX", 0, 0, 30, NUIParam::UNIT_MM);
    AddDouble("skimCutSpeed", 0, 0, 15, NUIParam::UNIT_MM_PER_S);
    AddList("pullback", {{"No", 0}, {"Yes", 1}});
    AddDouble("biteDepth", 0, 0, 500, NUIParam::UNIT_PERCENT);
    AddDouble("pullbackSpeed", 0, 0, 15, NUIParam::UNIT_MM_PER_S);
}
