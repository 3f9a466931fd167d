/*
 * Holds one side-drill feature: a type, start and end positions, size and two tilt angles, each a
 * named parameter with limits and a validity check. Both constructors run Initialize, which loads
 * the error texts, sets the limits and registers the parameters with the feature's group and the
 * checks. A feature built with a parent hangs its group there and takes it out again when
 * destroyed; a copy stands alone.
 */
#include "NSideDrillFeature.h"

#include "NAngle.h"
#include "NJobAngles.h"
#include "NListItem.h"
#include "NWClassID.h"

namespace NJob
{
namespace
{
const unsigned int CHECK_MASK = 4;
} // namespace

NSideDrillFeature_Language::NSideDrillFeature_Language() : NWLanguageDefinition("NJob", "NSideDrillFeature") {}

void NSideDrillFeature_Language::DefineText()
{
    SetText("ERR_TYPE_INVALID", "Side drill feature type invalid.");
    SetText("ERR_START_ANGLE_INVALID", "Side drill feature start angle invalid.");
    SetText("ERR_START_DISTANCE_INVALID", "Side drill feature start distance invalid.");
    SetText("ERR_END_ANGLE_INVALID", "Side drill feature end angle invalid.");
    SetText("ERR_END_DISTANCE_INVALID", "Side drill feature end distance invalid.");
    SetText("ERR_DIAMETER_INVALID", "Side drill feature diameter invalid.");
    SetText("ERR_DEPTH_INVALID", "Side drill feature depth invalid.");
    SetText("ERR_LATERAL_ANGLE_INVALID", "Side drill feature lateral angle invalid.");
    SetText("ERR_ROTATIONAL_ANGLE_INVALID", "Side drill feature rotational angle invalid.");
}

// The parent is remembered for the destructor, so it must outlive the feature.
NSideDrillFeature::NSideDrillFeature(const char* name, NSetupGroup* parent)
    : NWLanguage(NUtils::NWClassID("NJob", "NSideDrillFeature")), mParentGroup(parent), mShape(nullptr), mGroup(name)
{
    if (mParentGroup != nullptr)
        mParentGroup->mGroups.push_back(&mGroup);
    Initialize();
}

// Copies type and values but neither parent nor trace. The group holds pointers to the feature's
// own parameters, so the copy registers its own through Initialize instead of taking over the
// other's group.
NSideDrillFeature::NSideDrillFeature(const NSideDrillFeature& other)
    : NWLanguage(NUtils::NWClassID("NJob", "NSideDrillFeature")), mParentGroup(nullptr), mShape(nullptr),
      mGroup(other.mGroup.GetName())
{
    // Has to come first: GoToID selects among the items that Initialize adds to Type.
    Initialize();
    Type.GoToID(other.Type.GetId(), NListParam::CHANGE_SELECTED);
    StartAngle = other.StartAngle;
    StartDistance = other.StartDistance;
    EndAngle = other.EndAngle;
    EndDistance = other.EndDistance;
    Diameter = other.Diameter;
    Depth = other.Depth;
    LateralAngle = other.LateralAngle;
    RotationalAngle = other.RotationalAngle;
}

NSideDrillFeature::~NSideDrillFeature()
{
    // Removal goes by name, and a copy bears the same name as its original. Its null parent keeps
    // the end of a copy from removing the original's group.
    if (mParentGroup != nullptr && !mGroup.GetName().empty())
        mParentGroup->RemoveGroup(mGroup.GetName());
}

void NSideDrillFeature::Initialize()
{
    NSideDrillFeature_Language texts;
    texts.LoadText();
    mValidCheck.SetOwner(this);

    Type.SetName("Type");
    Type.AddItem(new NListItem("None", "", TYPE_NONE, true, nullptr));
    Type.AddItem(new NListItem("Hole/Slot", "", TYPE_HOLE_SLOT, true, nullptr));
    Type.AddItem(new NListItem("Rectangle", "", TYPE_RECT, true, nullptr));
    // The arguments are start value, minimum and maximum, in radians: positions around the lens
    // may run a full turn either way, while the two tilt angles further down stop at 90 degrees to
    // either side.
    StartAngle.InitAngle(NAngle(0.0), NAngle(-2.0 * PI), NAngle(2.0 * PI), "StartAngle");
    StartDistance.Init(0.0, -10.0, 50.0, "StartDistance");
    EndAngle.InitAngle(NAngle(0.0), NAngle(-2.0 * PI), NAngle(2.0 * PI), "EndAngle");
    EndDistance.Init(0.0, -10.0, 50.0, "EndDistance");
    Diameter.Init(0.0, 0.0, 5.0, "Diameter");
    Depth.Init(0.0, 0.0, 10.0, "Depth");
    LateralAngle.InitAngle(NAngle(0.0), NAngle(-PI / 2.0), NAngle(PI / 2.0), "LateralAngle");
    RotationalAngle.InitAngle(NAngle(0.0), NAngle(-PI / 2.0), NAngle(PI / 2.0), "RotationalAngle");

    NParam* params[] = {&Type,     &StartAngle, &StartDistance, &EndAngle,       &EndDistance,
                        &Diameter, &Depth,      &LateralAngle,  &RotationalAngle};
    for (NParam* param : params)
        mGroup.AddParam(param);

    // The keys must match those set in DefineText, since the check carries only the key and not
    // the message.
    mValidCheck.AddCheck(&Type, CHECK_MASK, "ERR_TYPE_INVALID");
    mValidCheck.AddCheck(&StartAngle, CHECK_MASK, "ERR_START_ANGLE_INVALID");
    mValidCheck.AddCheck(&StartDistance, CHECK_MASK, "ERR_START_DISTANCE_INVALID");
    mValidCheck.AddCheck(&EndAngle, CHECK_MASK, "ERR_END_ANGLE_INVALID");
    mValidCheck.AddCheck(&EndDistance, CHECK_MASK, "ERR_END_DISTANCE_INVALID");
    mValidCheck.AddCheck(&Diameter, CHECK_MASK, "ERR_DIAMETER_INVALID");
    mValidCheck.AddCheck(&Depth, CHECK_MASK, "ERR_DEPTH_INVALID");
    mValidCheck.AddCheck(&LateralAngle, CHECK_MASK, "ERR_LATERAL_ANGLE_INVALID");
    mValidCheck.AddCheck(&RotationalAngle, CHECK_MASK, "ERR_ROTATIONAL_ANGLE_INVALID");
}

// Mirrors the feature left to right: an angle a becomes PI - a, which turns the sign of its cosine
// and keeps its sine. A start angle of 30 degrees becomes 150, and a second flip brings back 30.
// Distances, diameter, depth and lateral angle stay as they are.
void NSideDrillFeature::FlipFeature()
{
    StartAngle.SetRadians(PI - StartAngle.GetValue());
    EndAngle.SetRadians(PI - EndAngle.GetValue());
    // A mirror image turns the other way, so only the sign changes; the limits are symmetric, so a
    // valid angle stays valid.
    RotationalAngle.SetRadians(-RotationalAngle.GetValue());
}

NSetupGroup* NSideDrillFeature::GetGroup()
{
    return &mGroup;
}

const NSetupGroup* NSideDrillFeature::GetGroup() const
{
    return &mGroup;
}

const NJobValidCheck& NSideDrillFeature::GetValidCheck() const
{
    return mValidCheck;
}

} // namespace NJob
