/*
 * Passes the probed centre heights of a lens on to its thickness and Z offset, and tilts edge
 * profiles about a reference point. Eye, lens, options, probe data and tool are kept as plain
 * pointers that the destructor does not delete, so they must outlive their use here. Both
 * GetRefPoint overloads and GetEdgeProfile ignore their arguments and return default-built
 * objects. TiltProfile needs a tool from SetTool first.
 */
#include "NLensProfileBase.h"

#include <cmath>

#include "NLens.h"
#include "NTool.h"
#include "NToolStoreLocation.h"
#include "NWException.h"

namespace NEdgeProfile
{

NLensProfileBase::NLensProfileBase(NJob::NEye* eye, NJob::NLens* lens)
    : mEye(eye), mLens(lens), mOptions(nullptr), mFrontProbed(nullptr), mBackProbed(nullptr), mFrontSectors(nullptr),
      mBackSectors(nullptr), mTool(nullptr)
{
}

NLensProfileBase::~NLensProfileBase() = default;

void NLensProfileBase::SetOptions(NLensProfileOptions* options)
{
    mOptions = options;
}

void NLensProfileBase::SetTool(NTool* tool)
{
    mTool = tool;
}

// Heights grow from front to back: a front at 1.5 and a back at 4.0 give thickness 2.5 and Z
// offset 1.5. The lens is not tested here, so callers have to do it.
void NLensProfileBase::TakeThickness(double frontOffset, double backOffset)
{
    mLens->Thickness.SetValue(backOffset - frontOffset);
    mLens->ZOffset.SetValue(frontOffset);
}

void NLensProfileBase::SetInitProbeData(NLensCurveProbed* front, NLensCurveProbed* back)
{
    mFrontProbed = front;
    mBackProbed = back;
    // The pointers are kept in either case, but one surface alone gives no thickness, so the lens
    // then keeps its values.
    if (front != nullptr && back != nullptr && mLens != nullptr)
        TakeThickness(front->GetZoffset(), back->GetZoffset());
}

void NLensProfileBase::SetProbeData(NLensCurveProbedBySector* front, NLensCurveProbedBySector* back)
{
    mFrontSectors = front;
    mBackSectors = back;
    // Writes the same two lens values as SetInitProbeData, so the later of the two calls decides
    // them.
    if (front != nullptr && back != nullptr && mLens != nullptr)
        TakeThickness(front->GetZoffset(), back->GetZoffset());
}

NLensProfileReference NLensProfileBase::GetRefPoint(double)
{
    return NLensProfileReference();
}

NLensProfileReference NLensProfileBase::GetRefPoint(double, const NAngle&)
{
    return NLensProfileReference();
}

// The caller owns the result, which is a default-built segment and never null.
std::unique_ptr<NLensProfileSegment> NLensProfileBase::GetEdgeProfile(double)
{
    return std::make_unique<NLensProfileSegment>();
}

void NLensProfileBase::TiltProfile(NLensProfileSegment* segment, double position)
{
    if (mTool == nullptr)
        throw NUtils::NWException(std::string("No tool is set for tilting the edge profile."));
    // A location that cannot do four axes leaves the points as they are.
    if (!mTool->GetLocation()->canDoFourAxes.GetValue())
        return;
    // Taken once before the loop, so all points turn about the same centre by the same angle, in
    // radians.
    const NLensProfileReference reference = GetRefPoint(position);
    const double tilt = reference.Tilt.GetValue();
    const double r0 = reference.R.GetValue();
    const double z0 = reference.Z.GetValue();
    for (NLensProfilePoint& point : segment->mPoints)
    {
        // Both distances are read before either coordinate is written, as each new coordinate
        // needs both old ones. About (30, 2) with a tilt of pi/2, the point (31, 2) moves to (30,
        // 3).
        const double dr = point.R.GetValue() - r0;
        const double dz = point.Z.GetValue() - z0;
        point.R.SetValue(r0 + dr * std::cos(tilt) - dz * std::sin(tilt));
        point.Z.SetValue(z0 + dr * std::sin(tilt) + dz * std::cos(tilt));
    }
}

} // namespace NEdgeProfile
