#pragma once

#include "NMaterialSettings.h"

// The settings of a spiral machining pass: general, spiral in, spiral, spiral
// out and two-phase blocks, in that order.
class NSpiralToolMaterialSettings : public NMaterialSettings
{
public:
    // The Z take-off is only part of the two-phase block with withZTakeOff.
    explicit NSpiralToolMaterialSettings(bool withZTakeOff);
};
