/*
 * Keeps the drill features of the right and left eye in step while they are selected, edited and
 * switched between lens and clip-on mode. Connect registers the manager with both drills and their
 * selections, and from then on edits arrive in UpdateObserver. A selection on the active eye sets
 * the borrowed pointers mCurrentFeature and mPartnerFeature, of which only the current one is
 * observed. Its changes pass the type, link and start reactions and are then copied to a linked
 * partner. On a mode switch DrillTag decides whether a feature is turned on, turned off or
 * resized.
 */
#include "NDrillFeatureMgr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "NDrill.h"
#include "NDrillFeature.h"
#include "NEye.h"
#include "NShape.h"

namespace NJob
{

namespace
{
constexpr int TAG_LENS = 0;
constexpr int TAG_BRIDGE = 1;
constexpr int TAG_CLIP = 2;
// The two clip holes of a clip-on sit this far apart (mm).
constexpr double CLIP_HOLE_SPACING = 3.0;
constexpr double CLIP_HOLE_DIAMETER = 1.4;
constexpr double BRIDGE_HOLE_DEPTH = 1.4;

// Features a drill holds, by its count and its list.
int Count(const NDrill& drill)
{
    // Taking the smaller number keeps an index below it inside the list even while counter and
    // list disagree: a counter of 3 with 2 entries gives 2.
    return std::min(drill.NumFeatures.GetValue(), static_cast<int>(drill.mFeatures.size()));
}

// Goes by mActive, which UpdateChemFeatures switches with the mode. Returns -1 for an empty drill
// or one with no active feature.
int FirstInUse(const NDrill& drill)
{
    for (int i = 0; i < Count(drill); ++i)
        if (drill.mFeatures[static_cast<std::size_t>(i)]->mActive)
            return i;
    return -1;
}

// Announces a subject without changing its value, so that its observers read it again.
void Notify(NObservable& subject, void* data = nullptr)
{
    subject.SetChanged(nullptr);
    subject.NotifyObservers(data);
}

// Derived and read under the trace's lock: a renderer may derive the box meanwhile.
double BoxHeight(NShape& shape)
{
    const auto lock = shape.LockTrace();
    shape.Recalculate();
    return shape.mBoxHeight;
}

// "Sun" is tested first, so a type containing both words gets the Sun sizes, and the search is
// case-sensitive. Outside clip mode the type does not matter: a hole is 2.7 and a square 2.85.
double BridgeHoleDiameter(const std::string& clipType, bool clip, bool rect)
{
    if (clip && clipType.find("Sun") != std::string::npos)
        return rect ? 3.03 : 3.08;
    if (clip && clipType.find("Reader") != std::string::npos)
        return rect ? 2.65 : 2.55;
    return rect ? 2.85 : 2.7;
}
} // namespace

// Markers, not addresses: observers may compare them with the data they receive but must not
// dereference them. A plain Notify sends null, so neither marker may be null.
void* const NDrillFeatureMgr::DATA_START_X = reinterpret_cast<void*>(static_cast<intptr_t>(1));
void* const NDrillFeatureMgr::DATA_START_Y = reinterpret_cast<void*>(static_cast<intptr_t>(2));

NDrillFeatureMgr::NDrillFeatureMgr()
    : mRightEye(nullptr), mLeftEye(nullptr), mRightDrill(nullptr), mLeftDrill(nullptr), mCurrentFeature(nullptr),
      mPartnerFeature(nullptr), mRightEdgeShape(nullptr), mLeftEdgeShape(nullptr), mActiveSide('R')
{
}

// The drills are null if Connect never ran. Otherwise they and the current feature must still
// exist here, because the manager takes itself off their observer lists.
NDrillFeatureMgr::~NDrillFeatureMgr()
{
    RemoveFeatureObservers();
    for (NDrill* drill : {mRightDrill, mLeftDrill})
    {
        if (drill == nullptr)
            continue;
        drill->RemoveObserver(this);
        drill->SelectedIndex.RemoveObserver(this);
    }
}

// The pointers are borrowed. Both eyes are dereferenced at once and must not be null, and their
// drills have to outlive the manager's registration.
void NDrillFeatureMgr::Connect(NEye* rightEye, NEye* leftEye, NShape* rightEdgeShape, NShape* leftEdgeShape)
{
    mRightEye = rightEye;
    mLeftEye = leftEye;
    mRightDrill = &rightEye->mDrill;
    mLeftDrill = &leftEye->mDrill;
    mRightEdgeShape = rightEdgeShape;
    mLeftEdgeShape = leftEdgeShape;
    mActiveSide = 'R';
    for (NDrill* drill : {mRightDrill, mLeftDrill})
    {
        drill->AddObserver(this);
        drill->SelectedIndex.AddObserver(this);
    }
}

NDrill* NDrillFeatureMgr::ActiveDrill() const
{
    // Any side other than 'L' counts as right, here and in the two methods that follow.
    return mActiveSide == 'L' ? mLeftDrill : mRightDrill;
}

NEye* NDrillFeatureMgr::ActiveEye() const
{
    return mActiveSide == 'L' ? mLeftEye : mRightEye;
}

NShape* NDrillFeatureMgr::ActiveEdgeShape() const
{
    return mActiveSide == 'L' ? mLeftEdgeShape : mRightEdgeShape;
}

NDrill* NDrillFeatureMgr::OtherDrill(const NDrill* drill) const
{
    return drill == mLeftDrill ? mRightDrill : mLeftDrill;
}

double NDrillFeatureMgr::XFromCenter(const NDrillFeature& feature)
{
    return feature.GetStartXFromCenter();
}

// One list serves both adding and removing, so no parameter can stay registered by oversight.
// Depth is absent, but the depth type and entry it is derived from are included.
void NDrillFeatureMgr::ObserveCurrentFeature(bool observe)
{
    NDrillFeature* f = mCurrentFeature;
    if (f == nullptr)
        return;
    NObservable* params[] = {&f->Linked, &f->Type,         &f->Side,       &f->Diameter, &f->AngleMode,
                             &f->Angle,  &f->CoordSystem,  &f->StartX,     &f->EndX,     &f->StartY,
                             &f->EndY,   &f->UIDepthEntry, &f->UIDepthType};
    for (NObservable* param : params)
    {
        if (observe)
            param->AddObserver(this);
        else
            param->RemoveObserver(this);
    }
}

void NDrillFeatureMgr::RemoveFeatureObservers()
{
    ObserveCurrentFeature(false);
}

// Unregistering goes through mCurrentFeature, so it comes before the pointer is cleared, and the
// feature must still exist at that moment.
void NDrillFeatureMgr::ForgetFeatures()
{
    RemoveFeatureObservers();
    mCurrentFeature = nullptr;
    mPartnerFeature = nullptr;
}

// The old feature is released before the pointer moves, since it could not be reached afterwards.
// The partner is the feature at the same index in the other drill, linked or not, but it receives
// copies only while the current feature is linked.
void NDrillFeatureMgr::SetActiveFeature(char side, int index)
{
    RemoveFeatureObservers();
    NDrill* drill = side == 'L' ? mLeftDrill : mRightDrill;
    NDrill* other = OtherDrill(drill);
    if (index >= 0 && index < Count(*drill))
        mCurrentFeature = drill->mFeatures[static_cast<std::size_t>(index)];
    if (index >= 0 && index < Count(*other))
        mPartnerFeature = other->mFeatures[static_cast<std::size_t>(index)];
    ObserveCurrentFeature(true);
}

// Searches through the selections of the eyes, right one first. The result is null when neither
// selection points at the current feature, so callers must test it.
NEye* NDrillFeatureMgr::EyeOfCurrentFeature() const
{
    for (NEye* eye : {mRightEye, mLeftEye})
    {
        const NDrill& drill = eye->mDrill;
        const int selected = drill.SelectedIndex.GetValue();
        if (selected >= 0 && selected < Count(drill) &&
            drill.mFeatures[static_cast<std::size_t>(selected)] == mCurrentFeature)
            return eye;
    }
    return nullptr;
}

// Values written by the reactions can notify again and re-enter this method before the outer call
// goes on. That is why mCurrentFeature is read anew after the selection step, and why the order of
// the steps matters.
void NDrillFeatureMgr::UpdateObserver(NObservable* subject, void*)
{
    if (mRightDrill == nullptr)
        return;
    // The list of a drill changes: the features pointed at may go.
    if (subject == static_cast<NObservable*>(mRightDrill) || subject == static_cast<NObservable*>(mLeftDrill))
    {
        // The pointers are dropped before the selections are reset, because those writes can
        // re-enter this method and must not find the old features.
        ForgetFeatures();
        mRightDrill->SelectedIndex.SetValue(-1);
        mLeftDrill->SelectedIndex.SetValue(-1);
        mActiveSide = 'R';
        return;
    }

    // The selection follows between the eyes.
    for (NDrill* drill : {mRightDrill, mLeftDrill})
    {
        if (subject != &drill->SelectedIndex)
            continue;
        // A deselection (-1) is not passed on, nor is an index the other drill lacks: with 3
        // features on the right and 2 on the left, selecting index 2 on the right leaves the left
        // selection alone.
        const int selected = drill->SelectedIndex.GetValue();
        NDrill* other = OtherDrill(drill);
        if (selected != -1 && Count(*other) > 0 && selected < Count(*other))
            other->SelectedIndex.SetValue(selected);
    }

    // Comes before the copy to the partner, so a bridge hole that has turned square is copied with
    // its final size and corners.
    ReactToType(subject);

    NDrill* active = ActiveDrill();
    // Only the active eye's selection picks the current feature. A choice made on the other eye
    // arrives here through the index passed on above.
    if (subject == &active->SelectedIndex)
    {
        const int selected = active->SelectedIndex.GetValue();
        if (selected < 0)
            ForgetFeatures();
        else
            SetActiveFeature(mActiveSide, selected);
    }

    ReactToLinked(subject);
    ReactToStart(subject);

    // Coordinates, diameter and type determine the outline, so they announce the geometry. Side,
    // angle and depth changes are observed too but skip this.
    NDrillFeature* current = mCurrentFeature;
    if (current != nullptr &&
        (subject == &current->Diameter || subject == &current->StartX || subject == &current->StartY ||
         subject == &current->EndX || subject == &current->EndY || subject == &current->Type))
    {
        Notify(ActiveDrill()->mGeometry);
        Notify(*this);
    }

    // Runs for whatever notification gets this far, not only for edits of the current feature. The
    // manager does not observe the partner, so these writes do not come back as edits.
    if (mPartnerFeature != nullptr && mCurrentFeature != nullptr && mCurrentFeature->Linked.GetValue())
        CopyToPartner();

    // The index is the same, but observers of the selection have to read the feature again under
    // its new type. This manager is one of them and selects the feature once more.
    if (mCurrentFeature != nullptr && subject == &mCurrentFeature->Type)
        Notify(ActiveDrill()->SelectedIndex);
}

void NDrillFeatureMgr::ReactToType(NObservable* subject)
{
    NDrillFeature* current = mCurrentFeature;
    if (current == nullptr || subject != &current->Type || current->DrillTag.GetValue() != TAG_BRIDGE)
        return;
    const NEye* eye = EyeOfCurrentFeature();
    // Sets the diameter that fits the new type and the mode, so it must run before the diameter is
    // read below. If no eye is found, lens mode is assumed.
    UpdateChemFeatures(eye != nullptr && eye->mDrill.EdgeChemClip.GetValue());
    // The bridge hole keeps its centre when it changes between hole and square.
    const double d = current->Diameter.GetValue();
    // The centre is computed before any write, because setting StartX can change EndX through
    // ReactToStart. A hole at 4 that turns into a square with d = 2.85 spans 2.575 to 5.425, and
    // turning it back gives the mean 4 again. Slots keep their coordinates.
    const double cx = (current->StartX.GetValue() + current->EndX.GetValue()) / 2.0;
    const double cy = (current->StartY.GetValue() + current->EndY.GetValue()) / 2.0;
    const int type = current->Type.GetId();
    if (type == NDrillFeature::TYPE_RECT)
    {
        current->StartX.SetValue(cx - d / 2.0);
        current->StartY.SetValue(cy - d / 2.0);
        current->EndX.SetValue(cx + d / 2.0);
        current->EndY.SetValue(cy + d / 2.0);
    }
    else if (type == NDrillFeature::TYPE_HOLE)
    {
        current->StartX.SetValue(cx);
        current->StartY.SetValue(cy);
        current->EndX.SetValue(cx);
        current->EndY.SetValue(cy);
    }
}

void NDrillFeatureMgr::ReactToLinked(NObservable* subject)
{
    NDrillFeature* current = mCurrentFeature;
    if (current == nullptr || subject != &current->Linked)
        return;
    if (current->Linked.GetValue())
    {
        const int selected = ActiveDrill()->SelectedIndex.GetValue();
        NDrill* other = OtherDrill(ActiveDrill());
        if (selected > 0 && selected < Count(*other))
            mPartnerFeature = other->mFeatures[static_cast<std::size_t>(selected)];
    }
    else if (mPartnerFeature != nullptr)
    {
        // The member is cleared before the partner's flag is written, so anything this write sets
        // off finds no partner to copy to.
        NDrillFeature* partner = mPartnerFeature;
        mPartnerFeature = nullptr;
        partner->Linked.SetValue(false);
    }
}

void NDrillFeatureMgr::ReactToStart(NObservable* subject)
{
    NDrillFeature* current = mCurrentFeature;
    if (current == nullptr)
        return;
    const bool startX = subject == &current->StartX;
    if (!startX && subject != &current->StartY)
        return;
    // A hole ends where it starts. Slots and rectangles keep their own end point.
    if (current->Type.GetId() == NDrillFeature::TYPE_HOLE)
    {
        if (startX)
            current->EndX.SetValue(current->StartX.GetValue());
        else
            current->EndY.SetValue(current->StartY.GetValue());
    }
    // The clip holes move as a pair, so the other one follows before observers are told.
    if (current->DrillTag.GetValue() == TAG_CLIP)
        UpdateChemBridgeHole();
    // The marker tells observers which axis moved. UpdateObserver sends a second notification
    // without data for the same change.
    Notify(*this, startX ? DATA_START_X : DATA_START_Y);
}

void NDrillFeatureMgr::CopyToPartner()
{
    const NDrillFeature& c = *mCurrentFeature;
    NDrillFeature& p = *mPartnerFeature;
    p.Linked.SetValue(true);
    p.Type.GoToID(c.Type.GetId(), NListParam::CHANGE_SELECTED);
    // Has to precede Side and the X values. A connected partner converts its X values when its
    // system changes and may set Side from the sign of StartX, and the copies below overwrite
    // both.
    p.CoordSystem.GoToID(c.CoordSystem.GetId(), NListParam::CHANGE_SELECTED);
    p.Side.GoToID(c.Side.GetId(), NListParam::CHANGE_SELECTED);
    p.Diameter.SetValue(c.Diameter.GetValue());
    p.Angle.SetRadians(c.Angle.GetValue());
    p.AngleMode.GoToID(c.AngleMode.GetId(), NListParam::CHANGE_SELECTED);
    p.UIDepthType.GoToID(c.UIDepthType.GetId(), NListParam::CHANGE_SELECTED);
    p.UIDepthEntry.SetValue(c.UIDepthEntry.GetValue());
    // Written after the depth type and entry, from which a connected partner derives a Depth of
    // its own.
    p.Depth.SetValue(c.Depth.GetValue());
    p.StartY.SetValue(c.StartY.GetValue());
    p.EndY.SetValue(c.EndY.GetValue());
    // The X values that follow are in the current feature's system, so the partner has to regard
    // them as such at its next change.
    p.mLastCoordSystem = c.mLastCoordSystem;
    // Centre values of the other eye lie mirrored; box and edge values count
    // inward from the feature's own side.
    const double sign = p.CoordSystem.GetId() == NDrillFeature::COORD_CENTER ? -1.0 : 1.0;
    // A centre value of 20 becomes -20 on the other eye, while 4 from the edge stays 4.
    p.StartX.SetValue(sign * c.StartX.GetValue());
    p.EndX.SetValue(sign * c.EndX.GetValue());
}

// Adds one bridge hole of diameter d and two clip holes to each drill. Connect must have run with
// a right edge shape, as the drills and that shape are used untested.
void NDrillFeatureMgr::AddClipFeatures(double d)
{
    struct Hole
    {
        int mTag;
        int mSide;
        double mX;
        double mDiameter;
    };
    // The clip holes lie 6 and 3 in from the nasal edge, the distance of CLIP_HOLE_SPACING that
    // UpdateChemBridgeHole keeps later.
    const Hole holes[] = {{TAG_BRIDGE, NDrillFeature::SIDE_TEMPORAL, 4.0, d},
                          {TAG_CLIP, NDrillFeature::SIDE_NASAL, 6.0, CLIP_HOLE_DIAMETER},
                          {TAG_CLIP, NDrillFeature::SIDE_NASAL, 3.0, CLIP_HOLE_DIAMETER}};
    for (const Hole& hole : holes)
    {
        // A free template without parent or observers. Choosing EDGE therefore converts nothing,
        // and the X values are entered directly as edge values.
        NDrillFeature feature("", nullptr);
        feature.Type.GoToID(NDrillFeature::TYPE_HOLE, NListParam::CHANGE_SELECTED);
        feature.CoordSystem.GoToID(NDrillFeature::COORD_EDGE, NListParam::CHANGE_SELECTED);
        feature.AngleMode.GoToID(NDrillFeature::ANGLE_MODE_FRONT, NListParam::CHANGE_SELECTED);
        feature.Angle.SetRadians(0.0);
        feature.Linked.SetValue(true);
        feature.DrillTag.SetValue(hole.mTag);
        feature.Side.GoToID(hole.mSide, NListParam::CHANGE_SELECTED);
        feature.StartX.SetValue(hole.mX);
        feature.EndX.SetValue(hole.mX);
        // Y is a third of the box height, so a height of 30 gives 10. The right trace supplies it
        // for both eyes.
        feature.StartY.SetValue(BoxHeight(*mRightEdgeShape) / 3.0);
        feature.EndY.SetValue(BoxHeight(*mRightEdgeShape) / 3.0);
        feature.Diameter.SetValue(hole.mDiameter);
        if (hole.mTag == TAG_BRIDGE)
        {
            // UpdateDepth does not run on an unconnected feature, so Depth, its type and the entry
            // are set to agree by hand.
            feature.Depth.SetValue(BRIDGE_HOLE_DEPTH);
            feature.UIDepthType.GoToID(NDrillFeature::DEPTH_REMOVE, NListParam::CHANGE_SELECTED);
            feature.UIDepthEntry.SetValue(BRIDGE_HOLE_DEPTH);
        }
        mRightDrill->InsertFeature(static_cast<unsigned int>(mRightDrill->mFeatures.size()), feature, true);
        mLeftDrill->AddFlippedFeature(feature, true);
    }
}

// Covers both drills, whichever eye switches. Bridge holes serve in both modes and only change
// size and depth.
void NDrillFeatureMgr::UpdateChemFeatures(bool clip)
{
    for (NDrill* drill : {mRightDrill, mLeftDrill})
    {
        for (int i = 0; i < Count(*drill); ++i)
        {
            NDrillFeature& feature = *drill->mFeatures[static_cast<std::size_t>(i)];
            const int tag = feature.DrillTag.GetValue();
            if (tag == TAG_BRIDGE)
            {
                const bool rect = feature.Type.GetId() == NDrillFeature::TYPE_RECT;
                feature.Diameter.SetValue(BridgeHoleDiameter(mClipType, clip, rect));
                if (clip)
                {
                    feature.UIDepthType.GoToID(NDrillFeature::DEPTH_THROUGH, NListParam::CHANGE_SELECTED);
                }
                else
                {
                    feature.UIDepthType.GoToID(NDrillFeature::DEPTH_REMOVE, NListParam::CHANGE_SELECTED);
                    feature.UIDepthEntry.SetValue(BRIDGE_HOLE_DEPTH);
                }
            }
            else if (tag == TAG_CLIP)
            {
                // Clip holes and lens features take turns: after this call one kind is active and
                // the other is not. FirstInUse reads the result.
                feature.mActive = clip;
            }
            else if (tag == TAG_LENS)
            {
                feature.mActive = !clip;
            }
        }
    }
}

// There is one list for both eyes and each save replaces the last, so a save must be restored
// before another eye is saved. Entries match features by index.
void NDrillFeatureMgr::SaveReferences(NEye* eye)
{
    mSavedReferences.clear();
    const NDrill& drill = eye->mDrill;
    for (int i = 0; i < Count(drill); ++i)
        mSavedReferences.push_back(drill.mFeatures[static_cast<std::size_t>(i)]->CoordSystem.GetId());
}

// Keeps the ids of the reference systems only, not the coordinates.
void NDrillFeatureMgr::BackupLocations(NEye* eye)
{
    SaveReferences(eye);
}

// The references are saved before the selection moves, because a new selection can set off a copy
// to a linked partner, which changes that partner's CoordSystem.
void NDrillFeatureMgr::ExecutePreLens(NEye* eye)
{
    SaveReferences(eye);
    const int first = FirstInUse(eye->mDrill);
    if (first >= 0)
        eye->mDrill.SelectedIndex.SetValue(first);
}

void NDrillFeatureMgr::RestoreReferences(NEye* eye)
{
    // Features added since the save keep the reference they have.
    NDrill& drill = eye->mDrill;
    const int restored = std::min(Count(drill), static_cast<int>(mSavedReferences.size()));
    for (int i = 0; i < restored; ++i)
    {
        // Going back to the saved id makes a connected feature convert its X values as well. A
        // list without items has no id to go to.
        NUIListParam& reference = drill.mFeatures[static_cast<std::size_t>(i)]->CoordSystem;
        if (reference.GetNumberOfItems() == 0)
            reference.SetEmpty(true);
        else
            reference.GoToID(mSavedReferences[static_cast<std::size_t>(i)], NListParam::CHANGE_SELECTED);
    }
    // A second restore without a new save then changes nothing.
    mSavedReferences.clear();
}

// Ends a mode switch for eye and then hands the mode to other. Without an earlier save no
// reference is restored, but the remaining steps still run.
void NDrillFeatureMgr::FinishSwitch(NEye* eye, NEye* other, bool clip)
{
    RestoreReferences(eye);
    UpdateChemFeatures(clip);
    if (clip)
    {
        // Chosen after UpdateChemFeatures, because FirstInUse depends on the mActive flags it has
        // just set.
        const int first = FirstInUse(eye->mDrill);
        if (first >= 0)
            eye->mDrill.SelectedIndex.SetValue(first);
    }
    // Sent even if the index has not moved, since the same feature may now have another size,
    // depth or reference.
    Notify(eye->mDrill.SelectedIndex);
    // The other eye follows into the same mode through its own reaction.
    NDrill& otherDrill = other->mDrill;
    if (clip)
    {
        // The new mode is set before the old one is cleared, so between the two writes both flags
        // are on rather than neither. The lens branch keeps the same order.
        otherDrill.EdgeChemClip.SetValue(true);
        otherDrill.EdgeChemLens.SetValue(false);
    }
    else
    {
        otherDrill.EdgeChemLens.SetValue(true);
        otherDrill.EdgeChemClip.SetValue(false);
    }
}

void NDrillFeatureMgr::ExecutePostLens(NEye* eye, NEye* other)
{
    FinishSwitch(eye, other, false);
}

void NDrillFeatureMgr::ExecutePostClip(NEye* eye, NEye* other)
{
    FinishSwitch(eye, other, true);
}

// Brings the other clip hole along with the current one: same height, and CLIP_HOLE_SPACING away
// in X. It is not observed itself, so moving it does not start this again.
void NDrillFeatureMgr::UpdateChemBridgeHole()
{
    NDrillFeature* current = mCurrentFeature;
    if (current == nullptr)
        return;
    NDrill* drill = current->mDrill;
    // A free copy has no drill and stops here.
    if (drill != mRightDrill && drill != mLeftDrill)
        return;
    const bool right = drill == mRightDrill;
    const double c = XFromCenter(*current);
    for (int i = 0; i < Count(*drill); ++i)
    {
        NDrillFeature* other = drill->mFeatures[static_cast<std::size_t>(i)];
        if (other == current || other->DrillTag.GetValue() != TAG_CLIP)
            continue;
        // The heights are matched before XFromCenter is asked, because the centre X of an edge
        // value depends on the height.
        other->StartY.SetValue(current->StartY.GetValue());
        other->EndY.SetValue(current->StartY.GetValue());
        const double o = XFromCenter(*other);
        if (std::fabs(c - o) == CLIP_HOLE_SPACING)
            continue;
        // Example with edge values on the right eye and the edge at 22: the current hole moves to
        // 7, so c is 15, and the other one at 3 has o = 19. The difference is negative, the step
        // is -3 and the other hole goes to 4. Centre values are mirrored on the left eye, hence
        // the swapped difference.
        const bool before = right ? c - o < 0.0 : o - c < 0.0;
        const double step = before ? -CLIP_HOLE_SPACING : CLIP_HOLE_SPACING;
        other->StartX.SetValue(current->StartX.GetValue() + step);
        other->EndX.SetValue(other->StartX.GetValue());
        // A move on the right drill is carried over to the left one. Equal counts keep index i
        // valid there, and the feature at that index is taken as the counterpart.
        if (right && Count(*mRightDrill) == Count(*mLeftDrill))
        {
            NDrillFeature* mirrored = mLeftDrill->mFeatures[static_cast<std::size_t>(i)];
            mirrored->StartX.SetValue(current->StartX.GetValue() + step);
            mirrored->EndX.SetValue(mirrored->StartX.GetValue());
        }
    }
}

// Moves the clip holes of the active eye, not the one tagged as bridge hole. The shift is in the
// hole's own reference, so for edge values a positive dx goes inward: holes at 6 and 3 with dx =
// 0.5 end at 6.5 and 3.5.
void NDrillFeatureMgr::MoveBridgeHoles(double dx)
{
    NDrill* drill = ActiveDrill();
    int inner = -1;
    double innerDistance = 0.0;
    for (int i = 0; i < Count(*drill); ++i)
    {
        const NDrillFeature& feature = *drill->mFeatures[static_cast<std::size_t>(i)];
        if (feature.DrillTag.GetValue() != TAG_CLIP)
            continue;
        // The clip hole nearest the centre leads the move. At equal distance the first one found
        // is kept.
        const double distance = std::fabs(XFromCenter(feature));
        if (inner < 0 || distance < innerDistance)
        {
            inner = i;
            innerDistance = distance;
        }
    }
    if (inner < 0)
        return;
    // May be -1, in which case the drill ends up with nothing selected again.
    const int remembered = drill->SelectedIndex.GetValue();
    // Selected, the hole is the current feature, whose move takes the other clip hole along.
    drill->SelectedIndex.SetValue(inner);
    NDrillFeature& hole = *drill->mFeatures[static_cast<std::size_t>(inner)];
    hole.StartX.SetValue(hole.StartX.GetValue() + dx);
    hole.EndX.SetValue(hole.StartX.GetValue());
    if (remembered != inner)
        drill->SelectedIndex.SetValue(remembered);
}

} // namespace NJob
