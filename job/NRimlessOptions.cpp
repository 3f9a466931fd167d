/*
 * Sets up two whole-number settings, 10 within 5 to 100 and 0 within 0 to 1000, and lists them.
 */
#include "NRimlessOptions.h"

namespace NEdgeProfile
{

NRimlessOptions::NRimlessOptions(NUtils::NParamGroup* parent) : NParamGroup("Rimless", parent, 0)
{
    TimeBtwPoints.Init(10, 5, 100, "TimeBtwPoints");
    TimeBtwPoints.SetUILabel("Time Btw Pts");
    SmoothingPasses.Init(0, 0, 1000, "SmoothingPasses");
    SmoothingPasses.SetUILabel("Smoothing Passes");

    Add(&TimeBtwPoints);
    Add(&SmoothingPasses);
}

} // namespace NEdgeProfile
