#pragma once

#include "NMaterialSettings.h"

// Clockwise and counterclockwise passes of a segmented shelf.
class NMaterialSegmentedShelfSettings : public NMaterialSettings
{
public:
    NMaterialSegmentedShelfSettings();
};
