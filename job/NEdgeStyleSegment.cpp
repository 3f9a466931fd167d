/*
 * Models one angular stretch of an edge style as three parameters in a group of its own and judges
 * the angle pair when one of the angles announces a change. Both constructors go through
 * Initialize, which sets up names, list items, limits, observers and checks before a value is
 * taken over. From then on an announced angle comes back through UpdateObserver, which throws on a
 * bad pair, and FlipSegment uses the same path to have its mirrored pair judged.
 */
#include "NEdgeStyleSegment.h"

#include "NAngle.h"
#include "NJobAngles.h"
#include "NListItem.h"
#include "NWClassID.h"
#include "NWException.h"

namespace NJob
{
namespace
{
// A check run counts the segment's parameters only when its mask contains this bit; a run with 16
// alone passes over them.
const unsigned int SEGMENT_CHECK_MASK = 4;
} // namespace

NEdgeStyleSegment_Language::NEdgeStyleSegment_Language() : NWLanguageDefinition("NJob", "NEdgeStyleSegment") {}

void NEdgeStyleSegment_Language::DefineText()
{
    SetText("ERR_EDGE_STYLE_ANGLE_ERROR", "The specified end angle must be greater than the start angle.");
    SetText("ERR_EDGE_STYLE_RANGE_ERROR",
            "The difference between the end angle and start angle must be < 360 degrees.");
    SetText("ERR_TYPE_INVALID", "The edge style segment type is invalid.");
    SetText("ERR_START_ANGLE_INVALID", "The edge style segment start angle is invalid.");
    SetText("ERR_END_ANGLE_INVALID", "The edge style segment end angle is invalid.");
}

NEdgeStyleSegment::NEdgeStyleSegment(const char* name, NSetupGroup* parent)
    : NWLanguage(NUtils::NWClassID("NJob", "NEdgeStyleSegment")), mParentGroup(parent), mGroup(name)
{
    // The parent keeps a pointer to this member, which is why the destructor takes the group out
    // again.
    if (mParentGroup != nullptr)
        mParentGroup->mGroups.push_back(&mGroup);
    Initialize();
}

NEdgeStyleSegment::NEdgeStyleSegment(const NEdgeStyleSegment& other)
    : NObserver(), NWLanguage(NUtils::NWClassID("NJob", "NEdgeStyleSegment")), mParentGroup(nullptr),
      mGroup(other.mGroup.GetName())
{
    // List items, limits and observers must exist before the values are taken over. The parent
    // stays null, so the copy hangs in no group and its destructor has none to leave.
    Initialize();
    Type = other.Type;
    StartAngle = other.StartAngle;
    EndAngle = other.EndAngle;
}

NEdgeStyleSegment::~NEdgeStyleSegment()
{
    // Removal goes by the group's present name, so sibling segments need distinct names for the
    // right one to go.
    if (mParentGroup != nullptr && !mGroup.GetName().empty())
        mParentGroup->RemoveGroup(mGroup.GetName());
    StartAngle.RemoveObserver(this);
    EndAngle.RemoveObserver(this);
}

void NEdgeStyleSegment::Initialize()
{
    NEdgeStyleSegment_Language texts;
    texts.LoadText();
    mValidCheck.SetOwner(this);

    Type.SetName("Type");
    const char* labels[] = {"?", "Plastic", "Metal", "Rimless", "Groove", "Custom", "Back SB", "Front SB"};
    // The id is the label's index, so reordering the labels changes the ids. "Groove" at index 4
    // gets id 4, the value of NEdgeStyle::TYPE_GROOVE.
    for (int id = 0; id < 8; ++id)
        Type.AddItem(new NListItem(labels[id], "", id, true, nullptr));
    StartAngle.InitAngle(NAngle(UNSET_ANGLE), NAngle(-FOUR_PI), NAngle(FOUR_PI), "StartAngle");
    EndAngle.InitAngle(NAngle(UNSET_ANGLE), NAngle(-FOUR_PI), NAngle(FOUR_PI), "EndAngle");

    mGroup.AddParam(&Type);
    mGroup.AddParam(&StartAngle);
    mGroup.AddParam(&EndAngle);
    StartAngle.AddObserver(this);
    EndAngle.AddObserver(this);

    mValidCheck.AddCheck(&Type, SEGMENT_CHECK_MASK, "ERR_TYPE_INVALID");
    mValidCheck.AddCheck(&StartAngle, SEGMENT_CHECK_MASK, "ERR_START_ANGLE_INVALID");
    mValidCheck.AddCheck(&EndAngle, SEGMENT_CHECK_MASK, "ERR_END_ANGLE_INVALID");
}

void NEdgeStyleSegment::FlipSegment()
{
    // Both old angles are read first because each new one derives from the other's old value. The
    // pair 0.5 and 1.0 becomes about 2.14 and 2.64, still 0.5 wide.
    const double start = StartAngle.GetValue();
    const double end = EndAngle.GetValue();
    // Both are stored before either is announced, so the order check sees the
    // mirrored pair and never the new start against the old end.
    StartAngle.SetRadians(PI - end, false, nullptr, false);
    EndAngle.SetRadians(PI - start, false, nullptr, false);
    StartAngle.NotifyObservers();
    EndAngle.NotifyObservers();
}

void NEdgeStyleSegment::UpdateObserver(NObservable* subject, void*)
{
    if (subject != &StartAngle && subject != &EndAngle)
        return;
    // An angle outside its limits, such as the unset value, suspends the pair check, so the first
    // angle of a new segment can be set alone.
    if (!StartAngle.IsValid() || !EndAngle.IsValid())
        return;
    const double start = StartAngle.GetValue();
    const double end = EndAngle.GetValue();
    // The difference is taken without wrapping, so a segment across zero is written as 6.0 to 7.0
    // and not as 6.0 to 0.72. Equal angles pass as a segment of zero width.
    if (end < start)
        throw NUtils::NWException(this, "ERR_EDGE_STYLE_ANGLE_ERROR");
    if (end - start >= NAngle::TWO_PI)
        throw NUtils::NWException(this, "ERR_EDGE_STYLE_RANGE_ERROR");
}

NSetupGroup* NEdgeStyleSegment::GetGroup()
{
    return &mGroup;
}

const NSetupGroup* NEdgeStyleSegment::GetGroup() const
{
    return &mGroup;
}

const NJobValidCheck& NEdgeStyleSegment::GetValidCheck() const
{
    return mValidCheck;
}

} // namespace NJob
