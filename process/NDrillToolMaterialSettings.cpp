/*
 * Assembles the drilling settings from five blocks in a fixed order, each renamed before it is
 * added.
 */
#include "NDrillToolMaterialSettings.h"

#include "NMaterialDrillEntryExitSettings.h"
#include "NMaterialDrillSettings.h"
#include "NMaterialDrillWideningSettings.h"
#include "NMaterialGeneralSettings.h"

NDrillToolMaterialSettings::NDrillToolMaterialSettings() : NMaterialSettings("DrillToolMaterialSettings")
{
    // Entry and exit use the same block class, so only the group name set in the loop tells the
    // two apart.
    const std::pair<NMaterialSettings*, const char*> blocks[] = {{new NMaterialGeneralSettings(), "General"},
                                                                 {new NMaterialDrillEntryExitSettings(), "Entry"},
                                                                 {new NMaterialDrillEntryExitSettings(), "Exit"},
                                                                 {new NMaterialDrillSettings(), "Drill"},
                                                                 {new NMaterialDrillWideningSettings(), "Widening"}};
    for (const auto& block : blocks)
    {
        block.first->SetGroupName(block.second);
        AddBlock(block.first);
    }
}
