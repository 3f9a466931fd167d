/*
 * Assembles the "Spiral" settings from five blocks and passes withZTakeOff on to the last one
 * alone; roughing gives false and shelving true, so both phases share this one layout.
 */
#include "NSpiralToolMaterialSettings.h"

#include "NMaterialGeneralSettings.h"
#include "NMaterialSpiralInSettings.h"
#include "NMaterialSpiralOutSettings.h"
#include "NMaterialSpiralSettings.h"
#include "NMaterialTwoPhaseSpiralSettings.h"

NSpiralToolMaterialSettings::NSpiralToolMaterialSettings(bool withZTakeOff) : NMaterialSettings("Spiral")
{
    AddBlock(new NMaterialGeneralSettings());
    AddBlock(new NMaterialSpiralInSettings());
    AddBlock(new NMaterialSpiralSettings());
    AddBlock(new NMaterialSpiralOutSettings());
    AddBlock(new NMaterialTwoPhaseSpiralSettings(withZTakeOff));
}
