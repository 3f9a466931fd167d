/*
 * Keeps an owned list of side-drill features in step with the parameter NumFeatures and with the
 * child groups of its own group. A reader sets NumFeatures, calls AllocateStorage and fills the
 * blank features; other callers append copies with InsertFeature. Both end in UpdateNumFeatures,
 * which takes the count from the list and names the groups by position.
 */
#include "NSideDrill.h"

#include "NDrill.h"
#include "NJobList.h"
#include "NWClassID.h"
#include "NWException.h"

namespace NJob
{

NSideDrill_Language::NSideDrill_Language() : NWLanguageDefinition("NJob", "NSideDrill") {}

void NSideDrill_Language::DefineText()
{
    SetText("ERR_DRILL_FEATURE_OUT_OF_RANGE", "The requested drill feature index is out of range.");
    SetText("ERR_DRILL_FEATURE_CANT_INSERT", "The drill feature cannot be inserted at the requested location.");
    SetText("ERR_DRILL_FEATURE_CANT_DELETE", "The drill feature cannot be deleted from the requested location.");
    SetText("ERR_DRILL_TOO_MANY_FEATURES", "The side drill has more features than a lens can carry (1000).");
}

NSideDrill::NSideDrill(NSetupGroup* parent)
    : NWLanguage(NUtils::NWClassID("NJob", "NSideDrill")), mGroup("SideDrill"), mShape(nullptr)
{
    NSideDrill_Language texts;
    texts.LoadText();
    if (parent != nullptr)
        parent->mGroups.push_back(&mGroup);
    mValidCheck.SetOwner(this);
    NumFeatures.Init(0, 0, 2147483647, "NumFeatures");
    mGroup.AddParam(&NumFeatures);
}

NSideDrill::~NSideDrill()
{
    // The vector would free only its pointers. The features go while mGroup still exists, because
    // each one's destructor takes its group out of it.
    DeleteEntries(mFeatures);
    UpdateNumFeatures();
}

void NSideDrill::UpdateNumFeatures()
{
    NumFeatures.SetValue(static_cast<int>(mFeatures.size()));
    NameEntries(mFeatures, NDrill::NameFeature);
}

void NSideDrill::AllocateStorage()
{
    // Read before anything else, because UpdateNumFeatures overwrites the parameter. With 5
    // features and a requested 3, NumFeatures goes from 3 to 0 after the deletion and back to 3
    // after the append.
    const int count = NumFeatures.GetValue();
    RefuseCountAbove(
        MAX_FEATURES, count, [this] { UpdateNumFeatures(); }, this, "ERR_DRILL_TOO_MANY_FEATURES");
    DeleteEntries(mFeatures);
    UpdateNumFeatures();
    AppendBlankEntries(mFeatures, count, NDrill::NameFeature, &mGroup);
    UpdateNumFeatures();
}

void NSideDrill::InsertFeature(unsigned int, const NSideDrillFeature& feature)
{
    // Tested before the new feature is made, so a refusal leaves list and groups untouched.
    if (static_cast<int>(mFeatures.size()) >= MAX_FEATURES)
        throw NUtils::NWException(this, "ERR_DRILL_FEATURE_CANT_INSERT");
    NSideDrillFeature* added =
        new NSideDrillFeature(NDrill::NameFeature(static_cast<unsigned int>(mFeatures.size())).c_str(), &mGroup);
    added->Type.GoToID(feature.Type.GetId(), NListParam::CHANGE_SELECTED);
    added->StartAngle.SetRadians(feature.StartAngle.GetValue());
    added->StartDistance.SetValue(feature.StartDistance.GetValue());
    added->EndAngle.SetRadians(feature.EndAngle.GetValue());
    added->EndDistance.SetValue(feature.EndDistance.GetValue());
    added->Diameter.SetValue(feature.Diameter.GetValue());
    added->Depth.SetValue(feature.Depth.GetValue());
    added->LateralAngle.SetRadians(feature.LateralAngle.GetValue());
    added->RotationalAngle.SetRadians(feature.RotationalAngle.GetValue());
    // The trace is this side drill's own, whatever trace the given feature refers to.
    added->mShape = mShape;
    mFeatures.push_back(added);
    UpdateNumFeatures();
}

NSideDrillFeature NSideDrill::operator[](int i) const
{
    // The copy has no parent group and no trace, so changing it does not reach the list.
    return NSideDrillFeature(EntryAt(mFeatures, i, this, "ERR_DRILL_FEATURE_OUT_OF_RANGE"));
}

NSetupGroup* NSideDrill::GetGroup()
{
    return &mGroup;
}

const NJobValidCheck& NSideDrill::GetValidCheck() const
{
    return mValidCheck;
}

} // namespace NJob
