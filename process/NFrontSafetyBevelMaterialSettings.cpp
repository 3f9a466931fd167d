/*
 * Builds the "FrontSafetyBevelling" phase from one spiral-tool block; CreateNew starts a new phase
 * from the constructor's defaults, not from this one's values.
 */
#include "NFrontSafetyBevelMaterialSettings.h"

#include "NSpiralToolMaterialSettings.h"

NFrontSafetyBevelMaterialSettings::NFrontSafetyBevelMaterialSettings() : NPhaseSettings("FrontSafetyBevelling")
{
    AddBlock(new NSpiralToolMaterialSettings(false));
}

NPhaseSettings* NFrontSafetyBevelMaterialSettings::CreateNew()
{
    return new NFrontSafetyBevelMaterialSettings();
}
