#include "NSideDrill.h"

#include "NDrill.h"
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
    for (NSideDrillFeature* feature : mFeatures)
        delete feature;
    mFeatures.clear();
    UpdateNumFeatures();
}

void NSideDrill::Fail(const char* id) const
{
    throw NUtils::NWException(this, id);
}

void NSideDrill::UpdateNumFeatures()
{
    NumFeatures.SetValue(static_cast<int>(mFeatures.size()));
    for (std::size_t i = 0; i < mFeatures.size(); ++i)
        mFeatures[i]->GetGroup()->SetName(NDrill::NameFeature(static_cast<unsigned int>(i)));
}

void NSideDrill::AllocateStorage()
{
    const int count = NumFeatures.GetValue();
    if (count > MAX_FEATURES)
    {
        // The list is untouched; the count follows it again.
        UpdateNumFeatures();
        Fail("ERR_DRILL_TOO_MANY_FEATURES");
    }
    for (NSideDrillFeature* feature : mFeatures)
        delete feature;
    mFeatures.clear();
    UpdateNumFeatures();
    mFeatures.reserve(count);
    for (int i = 0; i < count; ++i)
        mFeatures.push_back(
            new NSideDrillFeature(NDrill::NameFeature(static_cast<unsigned int>(mFeatures.size())).c_str(), &mGroup));
    UpdateNumFeatures();
}

void NSideDrill::InsertFeature(unsigned int, const NSideDrillFeature& feature)
{
    if (static_cast<int>(mFeatures.size()) >= MAX_FEATURES)
        Fail("ERR_DRILL_FEATURE_CANT_INSERT");
    NSideDrillFeature* added = new NSideDrillFeature(
        NDrill::NameFeature(static_cast<unsigned int>(mFeatures.size())).c_str(), &mGroup);
    added->Type.GoToID(feature.Type.GetId(), NListParam::CHANGE_SELECTED);
    added->StartAngle.SetRadians(feature.StartAngle.GetValue());
    added->StartDistance.SetValue(feature.StartDistance.GetValue());
    added->EndAngle.SetRadians(feature.EndAngle.GetValue());
    added->EndDistance.SetValue(feature.EndDistance.GetValue());
    added->Diameter.SetValue(feature.Diameter.GetValue());
    added->Depth.SetValue(feature.Depth.GetValue());
    added->LateralAngle.SetRadians(feature.LateralAngle.GetValue());
    added->RotationalAngle.SetRadians(feature.RotationalAngle.GetValue());
    added->mShape = mShape;
    mFeatures.push_back(added);
    UpdateNumFeatures();
}

NSideDrillFeature NSideDrill::operator[](int i) const
{
    if (i < 0 || i >= static_cast<int>(mFeatures.size()))
        Fail("ERR_DRILL_FEATURE_OUT_OF_RANGE");
    return NSideDrillFeature(*mFeatures[i]);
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
