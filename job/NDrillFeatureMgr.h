#pragma once

#include <string>
#include <vector>

#include "NObservable.h"
#include "NObserver.h"

namespace NJob
{

class NDrill;
class NDrillFeature;
class NEye;
class NShape;

// Pairs the drill feature being edited on one eye with the feature at the same
// index on the other eye, keeps their selections and linked values in step, and
// switches the feature sets between the lens and a clip-on: the lens features
// (DrillTag 0), the bridge hole both share (1) and the clip holes (2).
//
// It tells its own observers of the edited feature's geometry: DATA_START_X after
// its StartX changed, DATA_START_Y after its StartY, no data after any other
// change of position, size or kind.
class NDrillFeatureMgr : public NObserver, public NObservable
{
public:
    static void* const DATA_START_X;
    static void* const DATA_START_Y;

    NDrillFeatureMgr();
    NDrillFeatureMgr(const NDrillFeatureMgr&) = delete;
    NDrillFeatureMgr& operator=(const NDrillFeatureMgr&) = delete;
    // Stops observing both drills and the current feature.
    ~NDrillFeatureMgr() override;

    // Given by the tray once: the eyes (with their drills) and the lenses' edge
    // traces. Starts observing both drills.
    void Connect(NEye* rightEye, NEye* leftEye, NShape* rightEdgeShape, NShape* leftEdgeShape);

    void UpdateObserver(NObservable* subject, void* data) override;

    // Appends the bridge hole (diameter d) and the two clip holes to the right
    // drill and their mirror images to the left one.
    void AddClipFeatures(double d);
    // Size and depth of the bridge holes and the in-use flag of every feature for
    // editing the clip (true) or the lens (false).
    void UpdateChemFeatures(bool clip);
    // Keeps the reference system of every feature of the eye across a switch.
    void BackupLocations(NEye* eye);
    // As BackupLocations, then selects the eye's first feature in use.
    void ExecutePreLens(NEye* eye);
    // Ends a switch of eye to the lens or to the clip; other follows into the same mode.
    void ExecutePostLens(NEye* eye, NEye* other);
    void ExecutePostClip(NEye* eye, NEye* other);
    // The feature at index of the side's drill becomes the current one, its
    // counterpart on the other drill the partner.
    void SetActiveFeature(char side, int index);
    // Keeps the other clip holes of the current one's drill at its height and 3 mm
    // beside it.
    void UpdateChemBridgeHole();
    // Moves the innermost clip hole of the active side by dx (mm).
    void MoveBridgeHoles(double dx);
    // Stops observing the current feature.
    void RemoveFeatureObservers();

    NDrill* ActiveDrill() const;
    NEye* ActiveEye() const;
    NShape* ActiveEdgeShape() const;
    // The X of a feature measured from the lens centre.
    static double XFromCenter(const NDrillFeature& feature);

    NEye* mRightEye;
    NEye* mLeftEye;
    NDrill* mRightDrill;
    NDrill* mLeftDrill;
    NDrillFeature* mCurrentFeature; // null when none
    NDrillFeature* mPartnerFeature; // null when none
    NShape* mRightEdgeShape;
    NShape* mLeftEdgeShape;
    char mActiveSide; // 'R' or 'L'
    // The clip type ("Sun", "Reader" or other) taken from the frame's model.
    std::string mClipType;
    // The reference system id of each feature of one eye, kept across a switch.
    std::vector<int> mSavedReferences;

private:
    void ObserveCurrentFeature(bool observe);
    // Forgets the current and the partner feature, which may be about to go.
    void ForgetFeatures();
    void SaveReferences(NEye* eye);
    void RestoreReferences(NEye* eye);
    void FinishSwitch(NEye* eye, NEye* other, bool clip);
    // The reactions to a change of the current feature.
    void ReactToType(NObservable* subject);
    void ReactToLinked(NObservable* subject);
    void ReactToStart(NObservable* subject);
    void CopyToPartner();
    NDrill* OtherDrill(const NDrill* drill) const;
    // The eye whose selected feature the current one is; null when neither.
    NEye* EyeOfCurrentFeature() const;
};

} // namespace NJob
