#pragma once

#include "NTool.h"
#include "NUIAngleParam.h"

// A straight cutting edge of length "length" tilted by "angle" from the tool's
// radius at (radius, z).
class NAngledTool : public NTool
{
public:
    explicit NAngledTool(const std::string& toolName);

    // Five points along the edge, the middle one the cutting point; listed from
    // (radius, z) outwards for a positive angle and towards it for a negative one;
    // none for an angle of 0.
    NToolProfile GetToolProfile() const override;
    NTool* CreateNew(std::string toolName) override;
    // The Z of the middle of the edge.
    double GetCuttingZ() const;

    NUIAngleParam angle;
};
