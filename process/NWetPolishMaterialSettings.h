#pragma once

#include "NPhaseSettings.h"

// Settings of the wet polishing phase.
class NWetPolishMaterialSettings : public NPhaseSettings
{
public:
    NWetPolishMaterialSettings();

    NPhaseSettings* CreateNew() override;
};
