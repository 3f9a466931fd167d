#pragma once

#include "NPhaseSettings.h"

// Settings of the grooving phase: a spiral pass, then the widening passes.
class NGrooveMaterialSettings : public NPhaseSettings
{
public:
    NGrooveMaterialSettings();

    NPhaseSettings* CreateNew() override;
};
