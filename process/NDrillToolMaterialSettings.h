#pragma once

#include "NMaterialSettings.h"

// The settings of drilling: general, entry, exit, drill and widening blocks,
// stored under those short names.
class NDrillToolMaterialSettings : public NMaterialSettings
{
public:
    NDrillToolMaterialSettings();
};
