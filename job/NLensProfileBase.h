#pragma once

#include <memory>

#include "NAngle.h"
#include "NLensCurveProbed.h"
#include "NLensCurveProbedBySector.h"
#include "NLensProfileOptions.h"
#include "NLensProfileReference.h"
#include "NLensProfileSegment.h"

class NTool;

namespace NJob
{
class NEye;
class NLens;
} // namespace NJob

namespace NEdgeProfile
{

// Base of the edge-profile calculators of one eye and its lens: what they work
// from (options, probed surfaces, tool), all borrowed, and the tilt of a profile
// for a tool that can work on four axes.
class NLensProfileBase
{
public:
    NLensProfileBase(const NLensProfileBase&) = delete;
    NLensProfileBase& operator=(const NLensProfileBase&) = delete;

    // Rotates the segment's points in the plane of radius and height about the
    // reference point of the position, by its tilt. Nothing changes when the
    // tool's location cannot do four axes. Without a tool it throws
    // NUtils::NWException "No tool is set for tilting the edge profile."; a tool
    // that is not installed throws "Tool not installed".
    virtual void TiltProfile(NLensProfileSegment* segment, double position);
    virtual ~NLensProfileBase();
    virtual void SetOptions(NLensProfileOptions* options);
    // Front and back surface. With both and a lens, the lens takes their
    // thickness and the front's height as its ZOffset.
    virtual void SetInitProbeData(NLensCurveProbed* front, NLensCurveProbed* back);
    virtual void SetProbeData(NLensCurveProbedBySector* front, NLensCurveProbedBySector* back);
    virtual void SetTool(NTool* tool);
    // The reference point of a position; all values 0 here.
    virtual NLensProfileReference GetRefPoint(double position);
    virtual NLensProfileReference GetRefPoint(double position, const NAngle& angle);
    // The profile at a position; empty here.
    virtual std::unique_ptr<NLensProfileSegment> GetEdgeProfile(double position);

    NJob::NEye* mEye;
    NJob::NLens* mLens; // may be null
    NLensProfileOptions* mOptions;
    NLensCurveProbed* mFrontProbed;
    NLensCurveProbed* mBackProbed;
    NLensCurveProbedBySector* mFrontSectors;
    NLensCurveProbedBySector* mBackSectors;
    NTool* mTool;

protected:
    NLensProfileBase(NJob::NEye* eye, NJob::NLens* lens);

private:
    void TakeThickness(double frontOffset, double backOffset);
};

} // namespace NEdgeProfile
