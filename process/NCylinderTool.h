#pragma once

#include "NTool.h"

// A straight cylinder cutter of radius "radius" and length "length", centred on z.
class NCylinderTool : public NTool
{
public:
    explicit NCylinderTool(const std::string& toolName);

    // The outline from the top of the axis round the mantle to the bottom; the
    // point at z is the cutting point.
    NToolProfile GetToolProfile() const override;
    NTool* CreateNew(std::string toolName) override;
};
