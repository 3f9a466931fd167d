#include "NLensProfileOptions.h"

namespace NEdgeProfile
{

NLensProfileOptions::NLensProfileOptions()
    : NParamGroup("root", nullptr, 0), Bevel(this), Rimless(this), Groove(this), Shelf(nullptr), FrontSB(nullptr),
      BackSB(this), Drill(nullptr)
{
    TraceSizeAdjustment.Init(0.0, -5.0, 5.0, "TraceSizeAdjustment");
    TraceSizeAdjustment.SetUnit(NUIParam::UNIT_MM);
    TraceSizeAdjustment.SetUILabel("Trace Size Adj");
    FrameEdgeTraceSizeAdj.Init(0.0, -5.0, 5.0, "FrameEdgeTraceSizeAdj.");
    FrameEdgeTraceSizeAdj.SetUnit(NUIParam::UNIT_MM);
    FrameEdgeTraceSizeAdj.SetUILabel("Frame Edge Trace Size Adj");
    FrameShelfTraceSizeAdj.Init(0.0, -5.0, 5.0, "FrameShelfTraceSizeAdj.");
    FrameShelfTraceSizeAdj.SetUnit(NUIParam::UNIT_MM);
    FrameShelfTraceSizeAdj.SetVisible(false);

    Add(&TraceSizeAdjustment);
    Add(&FrameEdgeTraceSizeAdj);
    Add(&FrameShelfTraceSizeAdj);
    mDisplayLabel = "LensProfile";
}

} // namespace NEdgeProfile
