/*
 * Gathers what one eye's frame opening demands, with edge style, traces, groove, drill features
 * and curve hung into a single parameter group. The constructor lets the parts attach themselves
 * to that group and then observes the frame type, whose changes reach UpdateObserver and show or
 * hide the groove sizes. Since the same object serves job after job, Reset brings the parts back
 * to their starting state. The tool selection is attached separately and may be null.
 */
#include "NEye.h"

#include "NJobList.h"
#include "NLensToolSelection.h"
#include "NShapeClear.h"
#include "NWClassID.h"

namespace NJob
{
namespace
{
const double MAX_CURVE = 14.0;
} // namespace

NEye_Language::NEye_Language() : NWLanguageDefinition("NJob", "NEye") {}

void NEye_Language::DefineText()
{
    SetText("ERR_CURVE_INVALID", "The eye's curve is invalid.");
}

// The parts receive the address of mGroup while they are built, so mGroup must stay declared ahead
// of them in the class.
NEye::NEye(const char* name, NSetupGroup* parent)
    : NWLanguage(NUtils::NWClassID("NJob", "NEye")), mGroup(name), mEdgeStyle(&mGroup), EdgeTrace("EdgeTrace", &mGroup),
      mGroove(&mGroup), ShelfTrace("ShelfTrace", &mGroup), mDrill(&mGroup), mSideDrill(&mGroup),
      mFrameTypeBeforeClip(NEdgeStyle::TYPE_RIMLESS), mToolSelection(nullptr)
{
    NEye_Language texts;
    texts.LoadText();
    if (parent != nullptr)
        parent->mGroups.push_back(&mGroup);
    ReceivedFromHost.Init(false, "ReceivedFromHost");
    Curve.Init(0.0, 0.0, MAX_CURVE, "Curve");
    Curve.SetUILabel("FrameCurve");
    mGroup.AddParam(&ReceivedFromHost);
    mGroup.AddParam(&Curve);
    mValidCheck.SetOwner(this);
    // Mask 0 shares no bit with a run's mask, so this entry never makes a run throw, although the
    // curve is still asked for its validity.
    mValidCheck.AddCheck(&Curve, 0, "ERR_CURVE_INVALID");
    mEdgeStyle.Type.AddObserver(this, OBSERVER_TYPE_ALL);
}

NEye::~NEye()
{
    mEdgeStyle.Type.RemoveObserver(this);
}

void NEye::UpdateObserver(NObservable*, void*)
{
    // The item count is tested first, so the id is not asked of an empty list.
    const bool groove = mEdgeStyle.Type.GetNumberOfItems() > 0 && mEdgeStyle.Type.GetId() == NEdgeStyle::TYPE_GROOVE;
    mGroove.Depth.SetVisible(groove);
    mGroove.Width.SetVisible(groove);
}

void NEye::SetToolSelection(NLensToolSelection* selection)
{
    mToolSelection = selection;
    // None: the eye lets go of the last one; there are no requests to register.
    if (selection == nullptr)
        return;
    NParam* const requests[] = {
        &selection->_KVZ_ROUGH_TOOL,      &selection->_KVZ_FINISH_TOOL,   &selection->_KVZ_DRY_POLISH_TOOL,
        &selection->_KVZ_WET_POLISH_TOOL, &selection->_KVZ_GROOVE_TOOL,   &selection->_KVZ_SHELF_TOOL,
        &selection->_KVZ_DRILL_TOOL,      &selection->_KVZ_FRONT_SB_TOOL, &selection->_KVZ_BACK_SB_TOOL};
    for (NParam* request : requests)
        mGroup.AddParam(request);
}

NLensToolSelection* NEye::GetToolSelection() const
{
    return mToolSelection;
}

void NEye::Reset()
{
    mEdgeStyle.Type.GoToID(NEdgeStyle::TYPE_METAL, NListParam::CHANGE_SELECTED);
    mEdgeStyle.Type.SetEnabled(true);
    // A changed count makes the edge style rebuild its list, here to no segments.
    mEdgeStyle.NumSegments.SetValue(0);
    ClearShape(EdgeTrace);
    mGroove.Width.SetValue(0.0);
    // Hidden explicitly, because an eye that already was METAL may announce no type change that
    // would do it.
    mGroove.Width.SetVisible(false);
    mGroove.Depth.SetValue(0.0);
    mGroove.Depth.SetVisible(false);
    ClearShape(ShelfTrace);
    mDrill.ClearFeatures();
    DeleteEntries(mSideDrill.mFeatures);
    // DeleteEntries empties the vector behind the count's back, so the count is brought into step
    // afterwards.
    mSideDrill.UpdateNumFeatures();
    ReceivedFromHost.SetValue(false);
    Curve.SetValue(0.0);
    mFrameTypeBeforeClip = NEdgeStyle::TYPE_RIMLESS;
    if (mToolSelection != nullptr)
        mToolSelection->ResetLists();
}

NSetupGroup* NEye::GetGroup()
{
    return &mGroup;
}

const NJobValidCheck& NEye::GetValidCheck() const
{
    return mValidCheck;
}

} // namespace NJob
