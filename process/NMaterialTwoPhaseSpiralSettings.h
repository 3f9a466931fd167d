#pragma once

#include "NMaterialSettings.h"

// A first cut and a skim cut. Only shelving lifts the tool in Z between them;
// the other phases neither store nor show that take-off.
class NMaterialTwoPhaseSpiralSettings : public NMaterialSettings
{
public:
    explicit NMaterialTwoPhaseSpiralSettings(bool withZTakeOff);
};
