#pragma once

#include "NDoubleParam.h"
#include "NObserver.h"
#include "NUIDoubleParam.h"
#include "NUIStringParam.h"

namespace NJob
{
class NDrillFeature;
class NDrillFeatureMgr;
} // namespace NJob

// The bridge size a clip-on comes out with: the frame's DBL widened by the box
// adjustment of the clip and by where its innermost clip hole sits against the
// lens edge. Shown as "BridgeSize"; setting "ActualBridgeSize" moves the clip
// holes until the clip has that bridge.
class NChemistrieHelper : public NObserver
{
public:
    NChemistrieHelper();
    NChemistrieHelper(const NChemistrieHelper&) = delete;
    NChemistrieHelper& operator=(const NChemistrieHelper&) = delete;
    // Stops observing ActualBridgeSize and the manager.
    ~NChemistrieHelper() override;

    // Given by the tray once: the frame's DBL and the drill feature manager (not owned).
    void Connect(NDoubleParam* dbl, NJob::NDrillFeatureMgr* manager);

    // The innermost of exactly two clip holes of the active side's drill (a free
    // copy); throws "No Inner Bridge Hole" otherwise.
    NJob::NDrillFeature GetInnerBridgeHole() const;
    // Distance of the inner clip hole from the lens edge plus the hole's margin (mm).
    double GetClipInnerEdge() const;
    // How far the edge at the inner hole's height lies from the box side (mm).
    double GetClipShapeOffset() const;
    // The clip's bridge in mm to hundredths; 0 when it cannot be worked out.
    double CalcBridgeSize() const;
    // BridgeSize := the bridge as "%.2fmm" while the active eye edits the clip,
    // "Unknown" otherwise.
    void UpdateBridgeSize();
    // ActualBridgeSize := the bridge rounded to whole millimetres, announced.
    void AdjustActualBridgeToClosest(bool unused = false);
    // A new ActualBridgeSize, or a clip hole moved up or down, moves the clip holes
    // sideways by half the difference; the text follows every change.
    void UpdateObserver(NObservable* subject, void* data) override;

    NDoubleParam* mDBL;
    NJob::NDrillFeatureMgr* mManager;
    // The right lens's UserBoxSize before and after the clip's box adjustment.
    double mBoxSizeBefore;
    double mBoxSizeAfter;
    NUIStringParam BridgeSize;
    NUIDoubleParam ActualBridgeSize;

private:
    bool ActiveEyeEditsClip() const;
};
