#pragma once

#include "NPhaseSettings.h"

// Settings of the back safety bevelling phase.
class NBackSafetyBevelMaterialSettings : public NPhaseSettings
{
public:
    NBackSafetyBevelMaterialSettings();

    NPhaseSettings* CreateNew() override;
};
