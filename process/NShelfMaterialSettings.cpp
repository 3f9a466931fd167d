/*
 * Defines the "Shelving" phase as a spiral block with Z take-off followed by the segmented shelf
 * block; CreateNew returns a caller-owned default instance.
 */
#include "NShelfMaterialSettings.h"

#include "NMaterialSegmentedShelfSettings.h"
#include "NSpiralToolMaterialSettings.h"

NShelfMaterialSettings::NShelfMaterialSettings() : NPhaseSettings("Shelving")
{
    AddBlock(new NSpiralToolMaterialSettings(true));
    AddBlock(new NMaterialSegmentedShelfSettings());
}

NPhaseSettings* NShelfMaterialSettings::CreateNew()
{
    return new NShelfMaterialSettings();
}
