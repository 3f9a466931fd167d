/*
 * Holds the frame type of a lens edge and owns its list of segments, both presented through one
 * setup group. The edge style observes its own NumSegments, so an announced change of the count
 * rebuilds the list at once with blank segments. AllocateStorage does the same rebuild on request,
 * for a count that is already stored. Both paths check the count before deleting anything, and
 * both end with UpdateNumSegments, which writes the real list size back silently.
 */
#include "NEdgeStyle.h"

#include <memory>

#include "NEdgeAngle.h"
#include "NJobList.h"
#include "NListItem.h"
#include "NWClassID.h"

namespace NJob
{
namespace
{
const unsigned int STYLE_CHECK_MASK = 5;
} // namespace

NEdgeStyle_Language::NEdgeStyle_Language() : NWLanguageDefinition("NJob", "NEdgeStyle") {}

void NEdgeStyle_Language::DefineText()
{
    SetText("ERR_EDGE_STYLE_OUT_OF_RANGE", "The requested edge segment index is out of range.");
    SetText("ERR_EDGE_STYLE_CANT_INSERT", "The segment cannot be inserted at the requested location.");
    SetText("ERR_EDGE_STYLE_CANT_DELETE", "The segment cannot be deleted from the requested location.");
    SetText("ERR_EDGE_STYLE_TOO_MANY_SEGMENTS", "The edge style has more segments than a lens can carry (1000).");
    SetText("ERR_TYPE_INVALID", "The edge style type is invalid.");
    SetText("PLASTIC", "Plastic");
    SetText("METAL", "Metal");
    SetText("RIMLESS", "Rimless");
    SetText("GROOVE", "Groove");
}

NEdgeStyle::NEdgeStyle(NSetupGroup* parent) : NWLanguage(NUtils::NWClassID("NJob", "NEdgeStyle")), mGroup("EdgeStyle")
{
    // Loaded ahead of the type items, whose captions are looked up in these texts.
    NEdgeStyle_Language texts;
    texts.LoadText();
    mValidCheck.SetOwner(this);
    if (parent != nullptr)
        parent->mGroups.push_back(&mGroup);

    Type.SetName("Type");
    Type.SetUILabel("Frame");
    Type.AddItem(new NListItem("?", "", TYPE_UNKNOWN, true, nullptr));
    Type.AddItem(new NListItem(GetTranslatedText("PLASTIC").GetText(), "", TYPE_PLASTIC, true, nullptr));
    Type.AddItem(new NListItem(GetTranslatedText("METAL").GetText(), "", TYPE_METAL, true, nullptr));
    Type.AddItem(new NListItem(GetTranslatedText("RIMLESS").GetText(), "", TYPE_RIMLESS, true, nullptr));
    Type.AddItem(new NListItem(GetTranslatedText("GROOVE").GetText(), "", TYPE_GROOVE, true, nullptr));
    // Offered only where the panel asks for it; enabled, so choosing it is valid.
    NListItem* custom = new NListItem("Custom", "", TYPE_CUSTOM, true, nullptr);
    Type.AddItem(custom);
    custom->SetVisible(false);
    Type.GoToID(TYPE_METAL, NListParam::CHANGE_SELECTED);
    NumSegments.Init(0, 0, 2147483647, "NumSegments");

    mGroup.AddParam(&Type);
    mGroup.AddParam(&NumSegments);
    // Observed only after Init, so the starting count of 0 does not set off a rebuild.
    NumSegments.AddObserver(this);

    mValidCheck.AddCheck(&Type, STYLE_CHECK_MASK, "ERR_TYPE_INVALID");
}

NEdgeStyle::~NEdgeStyle()
{
    // The observation ends before the list is emptied, so no late change of the count can rebuild
    // segments in a style that is going away.
    NumSegments.RemoveObserver(this);
    // The segments go while mGroup is still alive, as destroying one takes its group out of
    // mGroup.
    DeleteEntries(mSegments);
    UpdateNumSegments();
}

void NEdgeStyle::CheckSegmentCount(int count)
{
    // When the count is refused, the callback sets NumSegments back to the size of the untouched
    // list before the error reaches the caller.
    RefuseCountAbove(
        MAX_SEGMENTS, count, [this] { UpdateNumSegments(); }, this, "ERR_EDGE_STYLE_TOO_MANY_SEGMENTS");
}

void NEdgeStyle::AllocateStorage()
{
    // Kept in a local, because UpdateNumSegments overwrites the parameter with the list size.
    const int count = NumSegments.GetValue();
    CheckSegmentCount(count);
    DeleteEntries(mSegments);
    AppendBlankEntries(mSegments, count, NEdgeAngle::NameSegment, &mGroup);
    UpdateNumSegments();
}

void NEdgeStyle::UpdateNumSegments()
{
    // Not announced: the edge style's own observation of NumSegments would
    // rebuild the segments from inside a rebuild.
    NumSegments.SetValueWithoutNotify(static_cast<int>(mSegments.size()));
    NameEntries(mSegments, NEdgeAngle::NameSegment);
}

NEdgeStyleSegment NEdgeStyle::operator[](int i) const
{
    return NEdgeStyleSegment(EntryAt(mSegments, i, this, "ERR_EDGE_STYLE_OUT_OF_RANGE"));
}

// Appends a new segment with the type and both angles of the given one. Its group is registered in
// mGroup under the next free number: with two segments in the list it becomes Segment2. The given
// segment is only read and stays with the caller.
void NEdgeStyle::InsertSegment(unsigned int, const NEdgeStyleSegment& segment)
{
    // Until it is in the list, a failing angle check destroys the new segment
    // again, which takes its group back out of the edge style's group.
    std::unique_ptr<NEdgeStyleSegment> added(
        new NEdgeStyleSegment(NEdgeAngle::NameSegment(static_cast<unsigned int>(mSegments.size())).c_str(), &mGroup));
    added->Type.GoToID(segment.Type.GetId(), NListParam::CHANGE_SELECTED);
    added->StartAngle.SetRadians(segment.StartAngle.GetRawValue());
    added->EndAngle.SetRadians(segment.EndAngle.GetRawValue());
    // From here on the list owns the segment, and DeleteEntries is what destroys it.
    mSegments.push_back(added.release());
    UpdateNumSegments();
}

void NEdgeStyle::UpdateObserver(NObservable* subject, void*)
{
    if (subject != &NumSegments)
        return;
    // The loop needs this copy, since the parameter itself changes during the rebuild: for a count
    // of 3 it drops to 0 with the emptied list and then climbs 1, 2, 3 as segments are inserted.
    const int count = NumSegments.GetValue();
    CheckSegmentCount(count);
    DeleteEntries(mSegments);
    UpdateNumSegments();
    // Has no parent, so this template never shows up among the groups of the edge style; it only
    // supplies the default type and angles.
    const NEdgeStyleSegment blank("", nullptr);
    for (int i = 0; i < count; ++i)
        InsertSegment(static_cast<unsigned int>(i), blank);
}

NSetupGroup* NEdgeStyle::GetGroup()
{
    return &mGroup;
}

const NSetupGroup* NEdgeStyle::GetGroup() const
{
    return &mGroup;
}

const NJobValidCheck& NEdgeStyle::GetValidCheck() const
{
    return mValidCheck;
}

} // namespace NJob
