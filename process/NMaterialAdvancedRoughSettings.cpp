/*
 * Adds one feed and speed pair per turning direction; ccwFeed alone starts at 0 and may go
 * negative, down to -20 mm.
 */
#include "NMaterialAdvancedRoughSettings.h"

#include "NUIParam.h"

NMaterialAdvancedRoughSettings::NMaterialAdvancedRoughSettings() : NMaterialSettings("AdvancedRoughingSettings")
{
    AddDouble("cwFeed", 0.001, 0.001, 20, NUIParam::UNIT_MM, 3);
    AddDouble("cwSpeed", 0.1, 0.1, 15, NUIParam::UNIT_MM_PER_S);
    AddDouble("ccwFeed", 0, -20, 20, NUIParam::UNIT_MM, 3);
    AddDouble("ccwSpeed", 0.1, 0.1, 15, NUIParam::UNIT_MM_PER_S);
}
