#pragma once

#include "NTool.h"
#include "NUIAngleParam.h"

// A V-shaped bevel wheel between two rimless flats.
class NBevelTool : public NTool
{
public:
    explicit NBevelTool(const std::string& toolName);

    // Six points: the front flat, the upper flank with its middle, the apex of the
    // V, the lower flank and the back flat.
    NToolProfile GetToolProfile() const override;
    NTool* CreateNew(std::string toolName) override;

    NUIAngleParam angle;
    NUIDoubleParam rimlessRadius;
    NUIDoubleParam frontRimless;
};
