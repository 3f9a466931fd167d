/*
 * Keeps the owned feature list of one drill, with its count, names and selection in step.
 * Insertion fills a new feature completely, adds it under the trace lock, renumbers and then
 * announces; removal announces first, takes the pointer out under the lock and deletes after
 * releasing it. Features inserted without link stay unconnected until PostJobInitialize connects
 * them. Names follow list positions, so they change when an earlier feature goes.
 */
#include "NDrill.h"

#include <cmath>
#include <cstdio>

#include "NJobList.h"
#include "NListItem.h"
#include "NWClassID.h"
#include "NWException.h"

namespace NJob
{

NDrill_Language::NDrill_Language() : NWLanguageDefinition("NJob", "NDrill") {}

void NDrill_Language::DefineText()
{
    SetText("ERR_DRILL_FEATURE_OUT_OF_RANGE", "The requested drill feature index is out of range.");
    SetText("ERR_DRILL_FEATURE_CANT_INSERT", "The drill feature cannot be inserted at the requested location.");
    SetText("ERR_DRILL_FEATURE_CANT_DELETE", "The drill feature cannot be deleted from the requested location.");
    SetText("ERR_DRILL_TOO_MANY_FEATURES", "The drill has more features than a lens can carry (1000).");
    SetText("ALL_FEATURES", "All Features");
    SetText("MODIFIED_FEATURES", "Modified Features");
}

NDrill::NDrill(NSetupGroup* parent)
    : NWLanguage(NUtils::NWClassID("NJob", "NDrill")), mGroup("Drill"), mShape(nullptr), mSide('R')
{
    NDrill_Language texts;
    texts.LoadText();
    if (parent != nullptr)
        parent->mGroups.push_back(&mGroup);
    mValidCheck.SetOwner(this);

    // The upper limit is far above MAX_FEATURES; AllocateStorage is where a count read from
    // outside gets refused.
    NumFeatures.Init(0, 0, 2147483647, "NumFeatures");
    mGroup.AddParam(&NumFeatures);
    SelectedIndex.Init(-1, -1, 1000, "SelectedIndex");
    RecutPref.SetName("RecutPref");
    RecutPref.SetUILabel("RecutPref");
    RecutPref.AddItem(new NListItem(GetTranslatedText("MODIFIED_FEATURES").GetText(), "", 0, true, nullptr));
    RecutPref.AddItem(new NListItem(GetTranslatedText("ALL_FEATURES").GetText(), "", 1, true, nullptr));
    // Selects by id, so 1 means all features.
    RecutPref.GoToID(1, NListParam::CHANGE_SELECTED);
    EdgeChemLens.Init(true, "EdgeChemLens");
    EdgeChemLens.SetUILabel("EdgeLens");
    EdgeChemLens.SetVisible(false);
    EdgeChemClip.Init(false, "EdgeChemClip");
    EdgeChemClip.SetUILabel("EdgeChemClip");
    EdgeChemClip.SetVisible(false);
    ChemBridgeSize.Init("", "ChemBridgeSize");
    ChemBridgeSize.SetVisible(false);
}

NDrill::~NDrill()
{
    // Done in the body because the features were created with &mGroup as parent, and mGroup is
    // destroyed only afterwards.
    DeleteEntries(mFeatures);
    UpdateNumFeatures();
}

std::string NDrill::NameFeature(unsigned int index)
{
    return "Feature" + std::to_string(index);
}

void NDrill::Fail(const char* id) const
{
    throw NUtils::NWException(this, id);
}

void NDrill::UpdateNumFeatures()
{
    NumFeatures.SetValue(static_cast<int>(mFeatures.size()));
    {
        // A renderer's copy of a feature reads its name.
        const auto lock = LockFeatures();
        NameEntries(mFeatures, NameFeature);
    }
    // The first feature of an empty drill moves the selection from -1 to 0; an existing selection
    // is kept.
    if (SelectedIndex.GetValue() == -1 && !mFeatures.empty())
        SelectedIndex.SetValue(0);
}

void NDrill::AnnounceListChange()
{
    SetChanged(nullptr);
    NotifyObservers();
}

std::unique_lock<std::recursive_mutex> NDrill::LockFeatures() const
{
    // The empty lock owns no mutex, so callers hold it the same way in both cases. The mutex is
    // recursive, so a thread already holding the trace can come through here again.
    return mShape != nullptr ? mShape->LockTrace() : std::unique_lock<std::recursive_mutex>();
}

void NDrill::DropFeatures()
{
    std::vector<NDrillFeature*> dropped;
    {
        const auto lock = LockFeatures();
        // The swap empties the list in one step, so a reader never meets a pointer that is about
        // to be deleted.
        dropped.swap(mFeatures);
    }
    DeleteEntries(dropped);
}

void NDrill::AllocateStorage()
{
    // Copied first, because UpdateNumFeatures below sets NumFeatures to 0 once the list is empty.
    // For a count of 3 the loop then adds Feature0 to Feature2.
    const int count = NumFeatures.GetValue();
    // Checked before anything is announced or dropped, so a refused count costs no feature. The
    // lambda is there to set NumFeatures back to the real length.
    RefuseCountAbove(
        MAX_FEATURES, count, [this] { UpdateNumFeatures(); }, this, "ERR_DRILL_TOO_MANY_FEATURES");
    AnnounceListChange();
    DropFeatures();
    UpdateNumFeatures();
    {
        const auto lock = LockFeatures();
        mFeatures.reserve(count);
    }
    for (int i = 0; i < count; ++i)
    {
        // Only a template without a parent; InsertFeature creates the owned feature. It stays
        // unconnected so that values can be filled in first.
        const NDrillFeature blank(NameFeature(static_cast<unsigned int>(mFeatures.size())).c_str(), nullptr);
        InsertFeature(static_cast<unsigned int>(mFeatures.size()), blank, false);
    }
    UpdateNumFeatures();
}

void NDrill::ClearFeatures()
{
    AnnounceListChange();
    DropFeatures();
    UpdateNumFeatures();
}

NDrillFeature& NDrill::GetFeature(int i)
{
    return EntryAt(mFeatures, i, this, "ERR_DRILL_FEATURE_OUT_OF_RANGE");
}

// Returns a copy, so changes to it do not reach the drill; GetFeature gives access to the feature
// itself.
NDrillFeature NDrill::operator[](int i) const
{
    return NDrillFeature(EntryAt(mFeatures, i, this, "ERR_DRILL_FEATURE_OUT_OF_RANGE"));
}

void NDrill::InsertFeature(unsigned int, const NDrillFeature& feature, bool link)
{
    // Checked before the allocation, so a refusal leaves nothing to free.
    if (static_cast<int>(mFeatures.size()) >= MAX_FEATURES)
        Fail("ERR_DRILL_FEATURE_CANT_INSERT");
    NDrillFeature* added = new NDrillFeature(NameFeature(static_cast<unsigned int>(mFeatures.size())).c_str(), &mGroup);
    added->Linked.SetValue(feature.Linked.GetValue());
    added->DrillTag.SetValue(feature.DrillTag.GetValue());
    added->Type.GoToID(feature.Type.GetId(), NListParam::CHANGE_SELECTED);
    added->CoordSystem.GoToID(feature.CoordSystem.GetId(), NListParam::CHANGE_SELECTED);
    added->Side.GoToID(feature.Side.GetId(), NListParam::CHANGE_SELECTED);
    // The coordinates copied next are already in this system, so it is recorded as the last one
    // too.
    added->mLastCoordSystem = added->CoordSystem.GetId();
    added->StartX.SetValue(feature.StartX.GetValue());
    added->StartY.SetValue(feature.StartY.GetValue());
    added->EndX.SetValue(feature.EndX.GetValue());
    added->EndY.SetValue(feature.EndY.GetValue());
    added->Diameter.SetValue(feature.Diameter.GetValue());
    added->UIDepthType.GoToID(feature.UIDepthType.GetId(), NListParam::CHANGE_SELECTED);
    added->UIDepthEntry.SetValue(feature.UIDepthEntry.GetValue());
    // Visibility is not copied but follows from the copied depth type, as it does for the angle
    // below.
    if (added->UIDepthType.GetId() != NDrillFeature::DEPTH_THROUGH)
        added->UIDepthEntry.SetVisible(true);
    added->Depth.SetValue(feature.Depth.GetValue());
    added->AngleMode.GoToID(feature.AngleMode.GetId(), NListParam::CHANGE_SELECTED);
    if (added->AngleMode.GetId() == NDrillFeature::ANGLE_MODE_ANGLE)
        added->Angle.SetVisible(true);
    added->Angle.SetRadians(feature.Angle.GetRawValue());
    added->mReserveNumber1 = feature.mReserveNumber1;
    added->mReserveNumber2 = feature.mReserveNumber2;
    added->mReserveText = feature.mReserveText;
    added->mReserveInteger = feature.mReserveInteger;
    added->mShape = mShape;
    added->mActive = feature.mActive;
    added->mDrill = this;
    {
        const auto lock = LockFeatures();
        // The feature joins the list only when its fields are filled, so a reader under the lock
        // never sees a partial one.
        mFeatures.push_back(added);
    }
    // Connected after the copying, so the feature's own reactions do not alter values while they
    // are being set.
    if (link)
        added->AddObservers();
    UpdateNumFeatures();
    AnnounceListChange();
}

void NDrill::AddFlippedFeature(const NDrillFeature& feature, bool link)
{
    // The mirroring works on a local copy; the caller's feature stays as it is, and InsertFeature
    // copies the result again.
    NDrillFeature flipped(feature);
    flipped.FlipCenterX();
    InsertFeature(static_cast<unsigned int>(mFeatures.size()), flipped, link);
}

void NDrill::DeleteFeature(unsigned int i)
{
    // The index is unsigned, so a negative number passed in arrives as a huge one and is refused.
    // Nobody is notified in that case.
    if (i >= mFeatures.size())
        Fail("ERR_DRILL_FEATURE_CANT_DELETE");
    AnnounceListChange();
    NDrillFeature* dropped = nullptr;
    {
        const auto lock = LockFeatures();
        dropped = mFeatures[i];
        mFeatures.erase(mFeatures.begin() + i);
    }
    delete dropped;
    // Later features move up a name: deleting index 1 of three turns Feature2 into Feature1.
    UpdateNumFeatures();
}

// Run this after the features are connected; otherwise only the selected system changes and the
// numbers stay. Holes with another tag are left alone.
void NDrill::ConvertChemFeaturesToCenter()
{
    for (NDrillFeature* feature : mFeatures)
    {
        // A connected feature converts its values through its own reaction.
        if (feature->DrillTag.GetValue() == 1)
            feature->CoordSystem.GoToID(NDrillFeature::COORD_CENTER, NListParam::CHANGE_SELECTED);
    }
}

void NDrill::PostJobInitialize()
{
    if (mFeatures.empty())
        return;
    // Observers of SelectedIndex see every feature once, in order.
    for (std::size_t n = 0; n < mFeatures.size(); ++n)
    {
        // Selected before it is connected, so observers of the index meet each feature with its
        // stored values.
        SelectedIndex.SetValue(static_cast<int>(n));
        mFeatures[n]->AddObservers();
    }
    SelectedIndex.SetValue(0);
}

// A DBL of 17.256 gives 32.256, then trunc(3226.1) / 100, shown as "32.26mm". The second argument
// is ignored.
void NDrill::UpdateInitialBridgeSize(double dbl, double)
{
    double size = 30.0;
    if (dbl != 0.0)
        size = std::trunc((dbl + 15.0) * 100.0 + 0.5) / 100.0;
    char text[64];
    std::snprintf(text, sizeof(text), "%.2fmm", size);
    ChemBridgeSize.SetValue(text);
}

NSetupGroup* NDrill::GetGroup()
{
    return &mGroup;
}

const NJobValidCheck& NDrill::GetValidCheck() const
{
    return mValidCheck;
}

} // namespace NJob
