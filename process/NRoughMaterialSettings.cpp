/*
 * Defines the "Roughing" phase as one spiral block without Z take-off; CreateNew returns a
 * caller-owned default instance.
 */
#include "NRoughMaterialSettings.h"

#include "NSpiralToolMaterialSettings.h"

NRoughMaterialSettings::NRoughMaterialSettings() : NPhaseSettings("Roughing")
{
    AddBlock(new NSpiralToolMaterialSettings(false));
}

NPhaseSettings* NRoughMaterialSettings::CreateNew()
{
    return new NRoughMaterialSettings();
}
