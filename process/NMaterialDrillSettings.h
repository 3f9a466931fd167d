#pragma once

#include "NMaterialSettings.h"

// The drilling pass itself, with optional pull-backs.
class NMaterialDrillSettings : public NMaterialSettings
{
public:
    NMaterialDrillSettings();
};
