#pragma once

#include "NPhaseSettings.h"

// Settings of the front safety bevelling phase.
class NFrontSafetyBevelMaterialSettings : public NPhaseSettings
{
public:
    NFrontSafetyBevelMaterialSettings();

    NPhaseSettings* CreateNew() override;
};
