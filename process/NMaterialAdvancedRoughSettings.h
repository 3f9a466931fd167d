#pragma once

#include "NMaterialSettings.h"

// Clockwise and counterclockwise passes of advanced roughing.
class NMaterialAdvancedRoughSettings : public NMaterialSettings
{
public:
    NMaterialAdvancedRoughSettings();
};
