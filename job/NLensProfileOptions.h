#pragma once

#include "NBackSBOptions.h"
#include "NBevelOptions.h"
#include "NDrillOptions.h"
#include "NFrontSBOptions.h"
#include "NGrooveOptions.h"
#include "NParamGroup.h"
#include "NRimlessOptions.h"
#include "NShelfOptions.h"
#include "NUIDoubleParam.h"

namespace NEdgeProfile
{

// The options that shape a computed edge profile, one tree of panel parameters
// owned by the machine for the whole run.
//
// Only Bevel, Rimless, Groove and BackSB are child groups of the root; Shelf,
// FrontSB and Drill belong to the options but not to the tree, so the root
// neither lists them nor hears of their changes.
class NLensProfileOptions : public NUtils::NParamGroup
{
public:
    // The root group "root", shown as "LensProfile".
    NLensProfileOptions();

    NUIDoubleParam TraceSizeAdjustment;    // mm
    NUIDoubleParam FrameEdgeTraceSizeAdj;  // mm
    NUIDoubleParam FrameShelfTraceSizeAdj; // mm, hidden on the panel
    NBevelOptions Bevel;
    NRimlessOptions Rimless;
    NGrooveOptions Groove;
    NShelfOptions Shelf;
    NFrontSBOptions FrontSB;
    NBackSBOptions BackSB;
    NDrillOptions Drill;
};

} // namespace NEdgeProfile
