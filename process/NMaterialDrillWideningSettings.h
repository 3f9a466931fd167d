#pragma once

#include "NMaterialSettings.h"

// Widening of a drilled hole into a slot.
class NMaterialDrillWideningSettings : public NMaterialSettings
{
public:
    NMaterialDrillWideningSettings();
};
