/*
 * Works out a clip's bridge from the frame's DBL, the box sizes and the active drill's clip holes,
 * and moves the holes when another bridge is wanted. Connect must come before the hole getters,
 * which need the manager. UpdateObserver compares ActualBridgeSize with CalcBridgeSize, passes
 * half the difference to MoveBridgeHoles and refreshes the text.
 */
#include "NChemistrieHelper.h"

#include <cmath>
#include <cstdio>

#include "NDrill.h"
#include "NDrillFeature.h"
#include "NDrillFeatureMgr.h"
#include "NEye.h"
#include "NShape.h"
#include "NWException.h"

namespace
{
const char* const UNKNOWN_SIZE = "Unknown";
// Half the width of a clip hole's rim (mm).
constexpr double CLIP_HOLE_MARGIN = 1.75;
// Differences below this are not worth moving the holes for (mm).
constexpr double SMALLEST_MOVE = 0.01;
} // namespace

NChemistrieHelper::NChemistrieHelper() : mDBL(nullptr), mManager(nullptr), mBoxSizeBefore(0.0), mBoxSizeAfter(0.0)
{
    BridgeSize.Init(UNKNOWN_SIZE, "BridgeSize");
    BridgeSize.SetVisible(false);
    ActualBridgeSize.Init(31.0, 26.0, 38.0, "ActualBridgeSize");
    ActualBridgeSize.SetPrecision(0);
    ActualBridgeSize.SetUnit(NUIParam::UNIT_MM);
    ActualBridgeSize.SetVisible(false);
    ActualBridgeSize.AddObserver(this);
}

NChemistrieHelper::~NChemistrieHelper()
{
    ActualBridgeSize.RemoveObserver(this);
    // A connected manager must still exist at this point.
    if (mManager != nullptr)
        mManager->RemoveObserver(this);
}

void NChemistrieHelper::Connect(NDoubleParam* dbl, NJob::NDrillFeatureMgr* manager)
{
    mDBL = dbl;
    mManager = manager;
    mManager->AddObserver(this);
}

bool NChemistrieHelper::ActiveEyeEditsClip() const
{
    return mManager->ActiveEye()->mDrill.EdgeChemClip.GetValue();
}

NJob::NDrillFeature NChemistrieHelper::GetInnerBridgeHole() const
{
    const NJob::NDrill& drill = *mManager->ActiveDrill();
    const NJob::NDrillFeature* inner = nullptr;
    double innerDistance = 0.0;
    int holes = 0;
    for (const NJob::NDrillFeature* feature : drill.mFeatures)
    {
        if (feature->DrillTag.GetValue() != 2)
            continue;
        ++holes;
        const double distance = std::fabs(NJob::NDrillFeatureMgr::XFromCenter(*feature));
        if (inner == nullptr || distance < innerDistance)
        {
            inner = feature;
            innerDistance = distance;
        }
    }
    // Passing this test also proves that inner is not null. Of two equally distant holes the first
    // in the list wins.
    if (holes != 2)
        throw NUtils::NWException(std::string("No Inner Bridge Hole"));
    return NJob::NDrillFeature(*inner);
}

double NChemistrieHelper::GetClipInnerEdge() const
{
    // A free copy, so the conversion below leaves the drill's own feature unchanged.
    NJob::NDrillFeature hole = GetInnerBridgeHole();
    hole.mShape = mManager->ActiveEdgeShape();
    // Connected, the copy turns its values into edge values as its reference changes.
    hole.AddObservers();
    hole.CoordSystem.GoToID(NJob::NDrillFeature::COORD_EDGE, NListParam::CHANGE_SELECTED);
    double edge = std::fabs(hole.StartX.GetValue()) + CLIP_HOLE_MARGIN;
    // Half the box growth counts per side: 50 mm before and 52 mm after add 1.0.
    if (!ActiveEyeEditsClip())
        edge += 0.5 * (mBoxSizeAfter - mBoxSizeBefore);
    return edge;
}

double NChemistrieHelper::GetClipShapeOffset() const
{
    const double y = GetInnerBridgeHole().StartY.GetValue();
    NJob::NShape* shape = mManager->ActiveEdgeShape();
    // Held until the method returns, so it covers the lookup, the recalculation and the width read
    // after it.
    const auto lock = shape->LockTrace();
    const double x = shape->GetXAtY(y, 1);
    shape->Recalculate();
    // With x = 24 and a box width of 50 this gives (24 - 25) * 0.5 = -0.5.
    return (std::fabs(x) - 0.5 * shape->mBoxWidth) * 0.5;
}

double NChemistrieHelper::CalcBridgeSize() const
{
    if (mManager == nullptr || mDBL == nullptr)
        return 0.0;
    try
    {
        // DBL 18, box growth 2, inner edge 5 and offset -0.5 give 18 + 2 + 10 + 1 = 31.
        const double size =
            mDBL->GetValue() + (mBoxSizeAfter - mBoxSizeBefore) + 2.0 * GetClipInnerEdge() - 2.0 * GetClipShapeOffset();
        return std::trunc(size * 100.0 + 0.5) / 100.0;
    }
    catch (const NUtils::NWException&)
    {
        return 0.0;
    }
}

void NChemistrieHelper::UpdateBridgeSize()
{
    // The null tests come first because ActiveEyeEditsClip dereferences mManager.
    if (mManager == nullptr || mDBL == nullptr || !ActiveEyeEditsClip())
    {
        BridgeSize.SetValue(UNKNOWN_SIZE);
        return;
    }
    const double size = CalcBridgeSize();
    if (size == 0.0)
    {
        BridgeSize.SetValue(UNKNOWN_SIZE);
        return;
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%.2fmm", size);
    BridgeSize.SetValue(text);
}

void NChemistrieHelper::AdjustActualBridgeToClosest(bool)
{
    const double size = CalcBridgeSize();
    if (size == 0.0)
        return;
    ActualBridgeSize.SetThisValue(std::round(size), false, nullptr, false);
    ActualBridgeSize.SetChanged(nullptr);
    // This helper observes the parameter itself, so announcing 31 for a bridge of 31.4 moves the
    // holes by -0.2 while the clip is edited.
    ActualBridgeSize.NotifyObservers();
}

void NChemistrieHelper::UpdateObserver(NObservable* subject, void* data)
{
    if (mManager == nullptr)
        return;
    const bool holeMovedUpOrDown =
        subject == static_cast<NObservable*>(mManager) && data == NJob::NDrillFeatureMgr::DATA_START_Y;
    if ((subject == &ActualBridgeSize || holeMovedUpOrDown) && ActiveEyeEditsClip())
    {
        // Halved because the inner edge enters the bridge twice. A difference of 0.01, the step
        // CalcBridgeSize rounds to, gives 0.005 and moves nothing.
        const double dx = (ActualBridgeSize.GetValue() - CalcBridgeSize()) * 0.5;
        if (std::fabs(dx) >= SMALLEST_MOVE)
            mManager->MoveBridgeHoles(dx);
    }
    UpdateBridgeSize();
}
