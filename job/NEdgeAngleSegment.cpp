/*
 * Holds the type, modifier and four range angles of one angular segment and checks the range
 * whenever one of those angles announces a change. Both constructors go through Initialize, which
 * fills the setup group and starts the observation. A segment built with a parent is listed in
 * that parent's group until its destructor takes it out; a copy has no parent and stands alone. A
 * range that breaks the rules is reported by an exception thrown from UpdateObserver, so it
 * reaches whoever set the angle.
 */
#include "NEdgeAngleSegment.h"

#include "NAngle.h"
#include "NEdgeAngle.h"
#include "NListItem.h"
#include "NWClassID.h"
#include "NWException.h"

namespace NJob
{
namespace
{
const unsigned int SEGMENT_CHECK_MASK = 4;
} // namespace

NEdgeAngleSegment_Language::NEdgeAngleSegment_Language() : NWLanguageDefinition("NJob", "NEdgeAngleSegment") {}

void NEdgeAngleSegment_Language::DefineText()
{
    SetText("ERR_EDGE_ANGLE_ANGLE_ERROR", "The specified end angle must be greater than the start angle.");
    SetText("ERR_EDGE_ANGLE_RANGE_ERROR",
            "The difference between the end angle and start angle must be < 360 degrees.");
    SetText("ERR_TYPE_INVALID", "The edge angle segment type is invalid.");
    SetText("ERR_MODIFIER_INVALID", "The edge angle segment modifier is invalid.");
    SetText("ERR_START_ANGLE_MIN_INVALID", "The edge angle segment start angle minimum is invalid.");
    SetText("ERR_START_ANGLE_MAX_INVALID", "The edge angle segment start angle maximum is invalid.");
    SetText("ERR_END_ANGLE_MIN_INVALID", "The edge angle segment end angle minimum is invalid.");
    SetText("ERR_END_ANGLE_MAX_INVALID", "The edge angle segment end angle maximum is invalid.");
}

NEdgeAngleSegment::NEdgeAngleSegment(const char* name, NSetupGroup* parent)
    : NWLanguage(NUtils::NWClassID("NJob", "NEdgeAngleSegment")), mParentGroup(parent), mGroup(name)
{
    // The parent receives a pointer to the member mGroup, not a copy, so the entry is good only as
    // long as this segment lives.
    if (mParentGroup != nullptr)
        mParentGroup->mGroups.push_back(&mGroup);
    Initialize();
}

NEdgeAngleSegment::NEdgeAngleSegment(const NEdgeAngleSegment& other)
    : NObserver(), NWLanguage(NUtils::NWClassID("NJob", "NEdgeAngleSegment")), mParentGroup(nullptr),
      mGroup(other.mGroup.GetName())
{
    // Runs before the values are taken over, because it sets every parameter to its default and
    // would overwrite them.
    Initialize();
    Type = other.Type;
    Modifier = other.Modifier;
    // While one of the four angles is still unset, UpdateObserver returns early, so a half-copied
    // range is not judged.
    StartAngleMin = other.StartAngleMin;
    StartAngleMax = other.StartAngleMax;
    EndAngleMin = other.EndAngleMin;
    EndAngleMax = other.EndAngleMax;
}

NEdgeAngleSegment::~NEdgeAngleSegment()
{
    // Removal goes by name, so segments under one parent need distinct names. A copy carries the
    // same name as its source but has no parent, so destroying it leaves the source's group
    // listed.
    if (mParentGroup != nullptr && !mGroup.GetName().empty())
        mParentGroup->RemoveGroup(mGroup.GetName());
    StartAngleMin.RemoveObserver(this);
    StartAngleMax.RemoveObserver(this);
    EndAngleMin.RemoveObserver(this);
    EndAngleMax.RemoveObserver(this);
}

void NEdgeAngleSegment::Initialize()
{
    NEdgeAngleSegment_Language texts;
    texts.LoadText();
    mValidCheck.SetOwner(this);

    Type.SetName("Type");
    Type.AddItem(new NListItem("Dynamic", "", NEdgeAngle::TYPE_DYNAMIC, true, nullptr));
    Type.AddItem(new NListItem("Fixed", "", NEdgeAngle::TYPE_FIXED, true, nullptr));
    Type.GoToID(NEdgeAngle::TYPE_FIXED, NListParam::CHANGE_SELECTED);
    Modifier.InitAngle(NAngle(0.0), NAngle(0.0), NAngle(NEdgeAngle::MAX_MODIFIER), "Modifier");
    // Both arrays are in the same order, as the loop pairs each angle with its name by index.
    NAngleParam* range[] = {&StartAngleMin, &StartAngleMax, &EndAngleMin, &EndAngleMax};
    const char* names[] = {"StartAngleMin", "StartAngleMax", "EndAngleMin", "EndAngleMax"};
    // Limits of a full turn either way let a range cross zero, for example from -10 to 20 degrees.
    for (int i = 0; i < 4; ++i)
        range[i]->InitAngle(NAngle(UNSET_ANGLE), NAngle(-NAngle::TWO_PI), NAngle(NAngle::TWO_PI), names[i]);

    mGroup.AddParam(&Type);
    mGroup.AddParam(&Modifier);
    for (NAngleParam* angle : range)
    {
        mGroup.AddParam(angle);
        // Observed only after InitAngle, so setting the defaults does not reach the range check.
        angle->AddObserver(this);
    }

    mValidCheck.AddCheck(&Type, SEGMENT_CHECK_MASK, "ERR_TYPE_INVALID");
    mValidCheck.AddCheck(&Modifier, SEGMENT_CHECK_MASK, "ERR_MODIFIER_INVALID");
    mValidCheck.AddCheck(&StartAngleMin, SEGMENT_CHECK_MASK, "ERR_START_ANGLE_MIN_INVALID");
    mValidCheck.AddCheck(&StartAngleMax, SEGMENT_CHECK_MASK, "ERR_START_ANGLE_MAX_INVALID");
    mValidCheck.AddCheck(&EndAngleMin, SEGMENT_CHECK_MASK, "ERR_END_ANGLE_MIN_INVALID");
    mValidCheck.AddCheck(&EndAngleMax, SEGMENT_CHECK_MASK, "ERR_END_ANGLE_MAX_INVALID");
}

void NEdgeAngleSegment::UpdateObserver(NObservable* subject, void*)
{
    if (subject != &StartAngleMin && subject != &StartAngleMax && subject != &EndAngleMin && subject != &EndAngleMax)
        return;
    // The four angles can be set one after another in whichever order; the comparison first takes
    // place when the last of them becomes valid.
    if (!StartAngleMin.IsValid() || !StartAngleMax.IsValid() || !EndAngleMin.IsValid() || !EndAngleMax.IsValid())
        return;
    // Compared as stored: no reduction modulo 360 degrees.
    const double startMin = StartAngleMin.GetValue();
    const double startMax = StartAngleMax.GetValue();
    const double endMin = EndAngleMin.GetValue();
    const double endMax = EndAngleMax.GetValue();
    // Equal neighbours pass. A start of 350 and an end of 10 degrees fails, because 350 > 10; the
    // same range has to be given as -10 to 10.
    if (startMax < startMin || startMax > endMin || endMin > endMax)
        throw NUtils::NWException(this, "ERR_EDGE_ANGLE_ANGLE_ERROR");
    // The widest possible span counts, from the earliest start to the latest end: 0 to 359 degrees
    // passes, 0 to 360 is refused.
    if (endMax - startMin >= NAngle::TWO_PI)
        throw NUtils::NWException(this, "ERR_EDGE_ANGLE_RANGE_ERROR");
}

NSetupGroup* NEdgeAngleSegment::GetGroup()
{
    return &mGroup;
}

const NSetupGroup* NEdgeAngleSegment::GetGroup() const
{
    return &mGroup;
}

const NJobValidCheck& NEdgeAngleSegment::GetValidCheck() const
{
    return mValidCheck;
}

} // namespace NJob
