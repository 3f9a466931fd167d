#pragma once

#include "NPhaseSettings.h"

// Settings of the roughing phase.
class NRoughMaterialSettings : public NPhaseSettings
{
public:
    NRoughMaterialSettings();

    NPhaseSettings* CreateNew() override;
};
