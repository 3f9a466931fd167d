/*
 * Builds the "DryPolishing" phase around one spiral-tool block; CreateNew yields a separate phase
 * with constructor defaults.
 */
#include "NDryPolishMaterialSettings.h"

#include "NSpiralToolMaterialSettings.h"

NDryPolishMaterialSettings::NDryPolishMaterialSettings() : NPhaseSettings("DryPolishing")
{
    AddBlock(new NSpiralToolMaterialSettings(false));
}

NPhaseSettings* NDryPolishMaterialSettings::CreateNew()
{
    return new NDryPolishMaterialSettings();
}
