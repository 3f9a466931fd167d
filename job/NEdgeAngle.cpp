/*
 * Sets up the type, modifier and segment count of a lens edge angle in one setup group and owns
 * the list of its segments. A reader first sets NumSegments and then calls AllocateStorage, which
 * swaps the list for that many blank segments to fill. After every change of the list,
 * UpdateNumSegments brings the count and the group names back in line with it. Type is the one
 * parameter observed here; its changes decide whether the Modifier is shown.
 */
#include "NEdgeAngle.h"

#include "NAngle.h"
#include "NJobList.h"
#include "NListItem.h"
#include "NWClassID.h"

namespace NJob
{
namespace
{
const unsigned int ANGLE_CHECK_MASK = 4;
} // namespace

NEdgeAngle_Language::NEdgeAngle_Language() : NWLanguageDefinition("NJob", "NEdgeAngle") {}

void NEdgeAngle_Language::DefineText()
{
    SetText("ERR_EDGE_ANGLE_OUT_OF_RANGE", "The requested edge segment index is out of range.");
    SetText("ERR_EDGE_ANGLE_CANT_INSERT", "The segment cannot be inserted at the requested location.");
    SetText("ERR_EDGE_ANGLE_CONFLICT",
            "The new segment produces a conflict in edge angles.  The new segment overlaps an existing segment.");
    SetText("ERR_EDGE_ANGLE_CANT_DELETE", "The segment cannot be deleted from the requested location.");
    SetText("ERR_EDGE_ANGLE_TOO_MANY_SEGMENTS", "The edge angle has more segments than a lens can carry (1000).");
    SetText("ERR_TYPE_INVALID", "The edge angle segment type is invalid.");
    SetText("ERR_MODIFIER_INVALID", "The edge angle segment modifier is invalid.");
    SetText("DYNAMIC", "Dynamic");
    SetText("FIXED", "Fixed");
}

NEdgeAngle::NEdgeAngle(const char* name, NSetupGroup* parent)
    : NWLanguage(NUtils::NWClassID("NJob", "NEdgeAngle")), mGroup(name)
{
    // The list items below take their captions from these texts, so they are loaded first.
    NEdgeAngle_Language texts;
    texts.LoadText();
    mValidCheck.SetOwner(this);
    if (parent != nullptr)
        parent->mGroups.push_back(&mGroup);

    Type.SetName("Type");
    Type.AddItem(new NListItem(GetTranslatedText("DYNAMIC").GetText(), "", TYPE_DYNAMIC, true, nullptr));
    Type.AddItem(new NListItem(GetTranslatedText("FIXED").GetText(), "", TYPE_FIXED, true, nullptr));
    // The search is case-sensitive: "GrooveAngle" starts dynamic, while "groove" starts fixed.
    Type.GoToID(mGroup.GetName().find("Groove") != std::string::npos ? TYPE_DYNAMIC : TYPE_FIXED,
                NListParam::CHANGE_SELECTED);
    Modifier.InitAngle(NAngle(0.0), NAngle(0.0), NAngle(MAX_MODIFIER), "Modifier");
    Modifier.SetUnit(NUIParam::UNIT_DEGREE);
    NumSegments.Init(0, 0, 2147483647, "NumSegments");

    mGroup.AddParam(&Type);
    mGroup.AddParam(&Modifier);
    mGroup.AddParam(&NumSegments);
    // Observed only from here on, so the Modifier stays shown until Type first changes.
    Type.AddObserver(this);

    mValidCheck.AddCheck(&Type, ANGLE_CHECK_MASK, "ERR_TYPE_INVALID");
    mValidCheck.AddCheck(&Modifier, ANGLE_CHECK_MASK, "ERR_MODIFIER_INVALID");
}

NEdgeAngle::~NEdgeAngle()
{
    Type.RemoveObserver(this);
    // Done while mGroup still exists, because each segment's destructor takes its own group out of
    // it.
    DeleteEntries(mSegments);
    UpdateNumSegments();
}

void NEdgeAngle::AllocateStorage()
{
    const int count = NumSegments.GetValue();
    // Must come before the deletion: with 3 segments and a requested count of 1001, the 3 segments
    // stay and NumSegments goes back to 3.
    RefuseCountAbove(
        MAX_SEGMENTS, count, [this] { UpdateNumSegments(); }, this, "ERR_EDGE_ANGLE_TOO_MANY_SEGMENTS");
    DeleteEntries(mSegments);
    AppendBlankEntries(mSegments, count, NameSegment, &mGroup);
    UpdateNumSegments();
}

void NEdgeAngle::UpdateNumSegments()
{
    NumSegments.SetValue(static_cast<int>(mSegments.size()));
    // The names have to stay distinct, since a segment's destructor removes its group from the
    // parent by name.
    NameEntries(mSegments, NameSegment);
}

std::string NEdgeAngle::NameSegment(unsigned int i)
{
    return "Segment" + std::to_string(i);
}

NEdgeAngleSegment NEdgeAngle::operator[](int i) const
{
    return NEdgeAngleSegment(EntryAt(mSegments, i, this, "ERR_EDGE_ANGLE_OUT_OF_RANGE"));
}

void NEdgeAngle::UpdateObserver(NObservable* subject, void*)
{
    if (subject != &Type)
        return;
    // With an empty list there is no selected item whose id could be asked for, so the Modifier is
    // just hidden.
    if (Type.GetNumberOfItems() == 0)
    {
        Modifier.SetVisible(false);
        return;
    }
    if (Type.GetId() == TYPE_FIXED)
    {
        Modifier.SetVisible(true);
        return;
    }
    Modifier.SetVisible(false);
    // A dynamic angle does not use the Modifier, so whatever it holds must not
    // fail the job check; its next change judges it by its limits again.
    if (Type.GetId() == TYPE_DYNAMIC)
        Modifier.SetValid(true);
}

NSetupGroup* NEdgeAngle::GetGroup()
{
    return &mGroup;
}

const NSetupGroup* NEdgeAngle::GetGroup() const
{
    return &mGroup;
}

const NJobValidCheck& NEdgeAngle::GetValidCheck() const
{
    return mValidCheck;
}

} // namespace NJob
