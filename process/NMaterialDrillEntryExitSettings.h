#pragma once

#include "NMaterialSettings.h"

// Approach or retreat of the drill.
class NMaterialDrillEntryExitSettings : public NMaterialSettings
{
public:
    NMaterialDrillEntryExitSettings();
};
