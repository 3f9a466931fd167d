#pragma once

#include "NPhaseSettings.h"

// Settings of the shelving phase: a spiral pass that lifts the tool in Z between its
// two cuts, then the segmented shelf passes.
class NShelfMaterialSettings : public NPhaseSettings
{
public:
    NShelfMaterialSettings();

    NPhaseSettings* CreateNew() override;
};
