/*
 * Builds the wet polishing settings from one spiral tool block, constructed with its flag false.
 */
#include "NWetPolishMaterialSettings.h"

#include "NSpiralToolMaterialSettings.h"

NWetPolishMaterialSettings::NWetPolishMaterialSettings() : NPhaseSettings("WetPolishing")
{
    AddBlock(new NSpiralToolMaterialSettings(false));
}

NPhaseSettings* NWetPolishMaterialSettings::CreateNew()
{
    return new NWetPolishMaterialSettings();
}
