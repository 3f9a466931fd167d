#pragma once

#include "NPhaseSettings.h"

// Settings of the drilling phase.
class NDrillMaterialSettings : public NPhaseSettings
{
public:
    NDrillMaterialSettings();

    NPhaseSettings* CreateNew() override;
};
