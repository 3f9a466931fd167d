/*
 * Builds the phase's settings from two blocks, the spiral tool's first.
 */
#include "NAdvancedRoughMaterialSettings.h"

#include "NMaterialAdvancedRoughSettings.h"
#include "NSpiralToolMaterialSettings.h"

NAdvancedRoughMaterialSettings::NAdvancedRoughMaterialSettings() : NPhaseSettings("AdvancedRoughing")
{
    AddBlock(new NSpiralToolMaterialSettings(false));
    AddBlock(new NMaterialAdvancedRoughSettings());
}

// The new object has freshly built blocks; no values are copied from this one.
NPhaseSettings* NAdvancedRoughMaterialSettings::CreateNew()
{
    return new NAdvancedRoughMaterialSettings();
}
