/*
 * Builds the root of the option tree and lists its three size adjustments, each 0 by default and
 * limited to 5 mm either way.
 */
#include "NLensProfileOptions.h"

#include "NEdgeProfileLength.h"

namespace NEdgeProfile
{

// The base group is constructed before the members, so the child groups can already attach to it
// through this.
NLensProfileOptions::NLensProfileOptions()
    : NParamGroup("root", nullptr, 0), Bevel(this), Rimless(this), Groove(this), Shelf(nullptr), FrontSB(nullptr),
      BackSB(this), Drill(nullptr)
{
    InitLength(TraceSizeAdjustment, 0.0, -5.0, 5.0, "TraceSizeAdjustment", "Trace Size Adj");
    InitLength(FrameEdgeTraceSizeAdj, 0.0, -5.0, 5.0, "FrameEdgeTraceSizeAdj.", "Frame Edge Trace Size Adj");
    FrameShelfTraceSizeAdj.Init(0.0, -5.0, 5.0, "FrameShelfTraceSizeAdj.");
    FrameShelfTraceSizeAdj.SetUnit(NUIParam::UNIT_MM);
    FrameShelfTraceSizeAdj.SetVisible(false);

    Add(&TraceSizeAdjustment);
    Add(&FrameEdgeTraceSizeAdj);
    Add(&FrameShelfTraceSizeAdj);
    mDisplayLabel = "LensProfile";
}

} // namespace NEdgeProfile
