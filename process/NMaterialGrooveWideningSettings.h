#pragma once

#include "NMaterialSettings.h"

// Feed of the passes that widen a groove.
class NMaterialGrooveWideningSettings : public NMaterialSettings
{
public:
    NMaterialGrooveWideningSettings();
};
