/*
 * Builds the "BackSafetyBevelling" phase from one spiral-tool block; CreateNew builds another from
 * scratch and carries over no values.
 */
#include "NBackSafetyBevelMaterialSettings.h"

#include "NSpiralToolMaterialSettings.h"

NBackSafetyBevelMaterialSettings::NBackSafetyBevelMaterialSettings() : NPhaseSettings("BackSafetyBevelling")
{
    AddBlock(new NSpiralToolMaterialSettings(false));
}

NPhaseSettings* NBackSafetyBevelMaterialSettings::CreateNew()
{
    return new NBackSafetyBevelMaterialSettings();
}
