/*
 * Builds the "Drilling" phase from one drill-tool block; CreateNew returns a new default-built
 * phase.
 */
#include "NDrillMaterialSettings.h"

#include "NDrillToolMaterialSettings.h"

NDrillMaterialSettings::NDrillMaterialSettings() : NPhaseSettings("Drilling")
{
    AddBlock(new NDrillToolMaterialSettings());
}

NPhaseSettings* NDrillMaterialSettings::CreateNew()
{
    return new NDrillMaterialSettings();
}
