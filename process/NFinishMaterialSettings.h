#pragma once

#include "NPhaseSettings.h"

// Settings of the finishing phase.
class NFinishMaterialSettings : public NPhaseSettings
{
public:
    NFinishMaterialSettings();

    NPhaseSettings* CreateNew() override;
};
