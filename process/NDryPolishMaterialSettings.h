#pragma once

#include "NPhaseSettings.h"

// Settings of the dry polishing phase.
class NDryPolishMaterialSettings : public NPhaseSettings
{
public:
    NDryPolishMaterialSettings();

    NPhaseSettings* CreateNew() override;
};
