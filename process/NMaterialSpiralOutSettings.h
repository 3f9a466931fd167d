#pragma once

#include "NMaterialSettings.h"

// How the tool spirals out of the lens.
class NMaterialSpiralOutSettings : public NMaterialSettings
{
public:
    NMaterialSpiralOutSettings();
};
