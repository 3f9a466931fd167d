/*
 * Builds the "Finishing" phase from one spiral-tool block; CreateNew makes a new phase without
 * copying values.
 */
#include "NFinishMaterialSettings.h"

#include "NSpiralToolMaterialSettings.h"

NFinishMaterialSettings::NFinishMaterialSettings() : NPhaseSettings("Finishing")
{
    AddBlock(new NSpiralToolMaterialSettings(false));
}

NPhaseSettings* NFinishMaterialSettings::CreateNew()
{
    return new NFinishMaterialSettings();
}
