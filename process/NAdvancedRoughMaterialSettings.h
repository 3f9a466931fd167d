#pragma once

#include "NPhaseSettings.h"

// Settings of the advanced roughing phase: a spiral pass, then the clockwise and
// counterclockwise passes.
class NAdvancedRoughMaterialSettings : public NPhaseSettings
{
public:
    NAdvancedRoughMaterialSettings();

    NPhaseSettings* CreateNew() override;
};
