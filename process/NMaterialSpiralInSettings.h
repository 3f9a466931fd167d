#pragma once

#include "NMaterialSettings.h"

// How the tool spirals into the lens.
class NMaterialSpiralInSettings : public NMaterialSettings
{
public:
    NMaterialSpiralInSettings();
};
