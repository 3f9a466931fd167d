/*
 * Adds a single feed that starts at its 0.01 mm minimum and ends at 0.5 mm.
 */
#include "NMaterialGrooveWideningSettings.h"

#include "NUIParam.h"

NMaterialGrooveWideningSettings::NMaterialGrooveWideningSettings() : NMaterialSettings("GrooveWideningSettings")
{
    AddDouble("wideningFeed", 0.01, 0.01, 0.5, NUIParam::UNIT_MM, 2, "Widening Feed");
}
