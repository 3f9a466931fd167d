/*
 * Builds the "Grooving" phase from two blocks, the spiral-tool block added before the widening
 * block; CreateNew constructs an independent phase and copies no values.
 */
#include "NGrooveMaterialSettings.h"

#include "NMaterialGrooveWideningSettings.h"
#include "NSpiralToolMaterialSettings.h"

NGrooveMaterialSettings::NGrooveMaterialSettings() : NPhaseSettings("Grooving")
{
    AddBlock(new NSpiralToolMaterialSettings(false));
    AddBlock(new NMaterialGrooveWideningSettings());
}

NPhaseSettings* NGrooveMaterialSettings::CreateNew()
{
    return new NGrooveMaterialSettings();
}
