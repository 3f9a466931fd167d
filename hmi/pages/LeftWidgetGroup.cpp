/*
 * Shows the input fields of one eye's lens and keeps their visibility in step with the job. The
 * widgets are made once; after that only the visible flags of their parameters change, chosen by
 * lens type, by host or device calculation and by block method. Changes arrive through
 * UpdateObserver, which hides the fields and shows the fitting set again when the lens type or the
 * calculation changes. A group observes its own eye's lens but compares most subjects with the
 * active eye's lens.
 */
#include "LeftWidgetGroup.h"

#include <cstdio>

#include "NBlockerCycleStatus.h"
#include "NTray.h"
#include "NUxGenerator.h"
#include "PageFrame.h"

namespace
{
// Ids of DCSLType; ShowFields picks the field set by them.
const int kSingleVision = 1;
const int kBifocal = 2;
const int kProgressive = 4;
const int kExecutiveSegment = 0x2000;
// Ids of BlockMethodList at which decentration is shown. Each belongs to one lens type: 1 is
// tested for single vision, 3 for bifocal and 7 for progressive lenses.
const int kSvFrameCenter = 1;
const int kBfFrameCenter = 3;
const int kFittingCross = 7;

// Joins a number and its direction list in one widget, such as InOut with XDir.
UxWidget Combo(NParam* value, NListParam* list, const std::string& base, const char* label)
{
    UxWidget widget = NUxGenerator::ConvertParamsToWidget(value, list, base);
    widget.comboEntryWidget.label.value = label;
    UxBool visible;
    visible.value = true;
    widget.comboEntryWidget.__set_visible(visible);
    return widget;
}
} // namespace

LeftWidgetGroup::LeftWidgetGroup(NMachine* machine, NBlockerCycleStatus* status, char eye, std::string baseUri)
    : mMachine(machine), mStatus(status), mEye(eye), mBaseUri(std::move(baseUri))
{
    // The group starts hidden; Visible is set from the active eye when ActiveEye next notifies.
    Visible.Init(false, "Visible");
    HideAllFields();
    ShowFields();
    CreateGroup();
    // The lens is reached through the status's tray, so the tray must be set before a group is
    // made.
    NJob::NLens& lens = Lens();
    mStatus->ActiveEye.AddObserver(this);
    mStatus->UseHostCalc.AddObserver(this);
    lens.BlockMethodList.AddObserver(this);
    lens.SegType.AddObserver(this);
    lens.DCSLType.AddObserver(this);
    HideAllFields();
    ShowFields();
}

LeftWidgetGroup::~LeftWidgetGroup()
{
    // Looked up anew, so the status must still hold the tray it had at construction; otherwise the
    // observers would be removed from another lens and stay on the first.
    NJob::NLens& lens = Lens();
    mStatus->ActiveEye.RemoveObserver(this);
    mStatus->UseHostCalc.RemoveObserver(this);
    lens.BlockMethodList.RemoveObserver(this);
    lens.SegType.RemoveObserver(this);
    lens.DCSLType.RemoveObserver(this);
    delete mVisibleBinding;
}

NJob::NLens& LeftWidgetGroup::Lens() const
{
    // The lens this group was made for, whichever eye is active; any eye but 'R' means the left
    // one.
    return mEye == 'R' ? mStatus->mTray->RightLens : mStatus->mTray->LeftLens;
}

NJob::NLens& LeftWidgetGroup::ActiveLens() const
{
    return mStatus->ActiveEye.GetValue() == 'R' ? mStatus->mTray->RightLens : mStatus->mTray->LeftLens;
}

void LeftWidgetGroup::CreateGroup()
{
    // The group owns the returned binding and deletes it in its destructor.
    mVisibleBinding = PageFrame::OpenEyeGroup(*this, Visible, mEye, mBaseUri, "", widgetGroupUseCol::FIRST_COL);

    NJob::NLens& lens = Lens();
    NLensDecentration& decentration = lens.Decentration;
    for (NParam* param : std::initializer_list<NParam*>{&lens.DCSLType, &mStatus->mTray->mFrame.DBL, &lens.PD,
                                                        &lens.OCHT, &lens.SegType, &lens.FittingCrossHeight,
                                                        &lens.SEGWIDTH, &lens.SEGHT, &lens.IPD, &lens.NPD})
        PageFrame::AddWidget(*this, param, mBaseUri);
    PageFrame::AddWidget(*this, Combo(&decentration.InOut, &decentration.XDir, mBaseUri, "In/Out \u2194"));
    PageFrame::AddWidget(*this, Combo(&decentration.UpDown, &decentration.YDir, mBaseUri, "Up/Down \u2195"));
}

void LeftWidgetGroup::HideAllFields()
{
    NJob::NLens& lens = Lens();
    // DBL belongs to the frame, not to a lens, so a change here also reaches the other eye's
    // group. DCSLType is left out of the hiding, which keeps the lens type open to change.
    mStatus->mTray->mFrame.DBL.SetVisible(false);
    for (NUIParam* field :
         std::initializer_list<NUIParam*>{&lens.PD, &lens.OCHT, &lens.SegType, &lens.SEGHT, &lens.SEGWIDTH,
                                          &lens.FittingCrossHeight, &lens.IPD, &lens.NPD})
        field->SetVisible(false);
    ShowDecentration(false);
}

void LeftWidgetGroup::ShowDecentration(bool show)
{
    NLensDecentration& decentration = Lens().Decentration;
    decentration.UpDown.SetVisible(show);
    decentration.YDir.SetVisible(show);
    decentration.InOut.SetVisible(show);
    decentration.XDir.SetVisible(show);
}

void LeftWidgetGroup::DisableBoxValues()
{
    // Called by all six field sets; nothing in this class enables the three values again.
    NJob::NShape& shape = Lens().EdgeShape;
    shape.A.SetEnabled(false);
    shape.B.SetEnabled(false);
    shape.C.SetEnabled(false);
}

void LeftWidgetGroup::ShowFields()
{
    NJob::NLens& lens = Lens();
    // Without a list item there is no type to go by, and the fields stay as they are, which after
    // HideAllFields means hidden.
    if (lens.DCSLType.GetListItem(-1) == nullptr)
        return;
    const bool host = mStatus->UseHostCalc.GetValue();
    // The sets only switch fields on, so a change of type needs HideAllFields first or the fields
    // of the old type would remain. An unknown id shows nothing.
    switch (lens.DCSLType.GetId())
    {
    case kSingleVision:
        host ? ShowSVHostFields() : ShowSVDeviceFields();
        break;
    case kBifocal:
        host ? ShowBFHostFields() : ShowBFDeviceFields();
        break;
    case kProgressive:
        host ? ShowPRHostFields() : ShowPRDeviceFields();
        break;
    default:
        break;
    }
}

void LeftWidgetGroup::ShowSVDeviceFields()
{
    std::printf("Show SV Device Fields() \n");
    NJob::NLens& lens = Lens();
    mStatus->mTray->mFrame.DBL.SetVisible(true);
    lens.PD.SetVisible(true);
    lens.OCHT.SetVisible(true);
    DisableBoxValues();
}

void LeftWidgetGroup::ShowSVHostFields()
{
    std::printf("Show SV Host Fields() \n");
    NJob::NLens& lens = Lens();
    lens.PD.SetVisible(true);
    // With host calculation, type 1 and block method 1 this shows PD and both decentration pairs.
    if (lens.BlockMethodList.GetId() == kSvFrameCenter)
        ShowDecentration(true);
    DisableBoxValues();
}

void LeftWidgetGroup::ShowBFDeviceFields()
{
    NJob::NLens& lens = Lens();
    mStatus->mTray->mFrame.DBL.SetVisible(true);
    lens.NPD.SetVisible(true);
    lens.SEGHT.SetVisible(true);
    lens.SegType.SetVisible(true);
    DisableBoxValues();
}

void LeftWidgetGroup::ShowBFHostFields()
{
    NJob::NLens& lens = Lens();
    lens.NPD.SetVisible(true);
    lens.SegType.SetVisible(true);
    // The segment type stays visible for id 0x2000 too; only the width is left out.
    if (lens.SegType.GetId() != kExecutiveSegment)
        lens.SEGWIDTH.SetVisible(true);
    if (lens.BlockMethodList.GetId() == kBfFrameCenter)
        ShowDecentration(true);
    DisableBoxValues();
}

void LeftWidgetGroup::ShowPRDeviceFields()
{
    NJob::NLens& lens = Lens();
    mStatus->mTray->mFrame.DBL.SetVisible(true);
    lens.IPD.SetVisible(true);
    lens.SEGHT.SetVisible(true);
    lens.FittingCrossHeight.SetVisible(true);
    DisableBoxValues();
}

void LeftWidgetGroup::ShowPRHostFields()
{
    NJob::NLens& lens = Lens();
    lens.PD.SetVisible(true);
    lens.FittingCrossHeight.SetVisible(true);
    if (lens.BlockMethodList.GetId() == kFittingCross)
        ShowDecentration(true);
    DisableBoxValues();
}

void LeftWidgetGroup::UpdateSegWidth(NJob::NLens& lens)
{
    // Type 2 with any segment id but 0x2000 gives true; type 4 gives false whatever the segment.
    lens.SEGWIDTH.SetVisible(lens.DCSLType.GetId() == kBifocal && lens.SegType.GetId() != kExecutiveSegment);
}

void LeftWidgetGroup::UpdateObserver(NObservable* subject, void*)
{
    NJob::NTray* tray = mStatus->mTray;
    if (subject == &mStatus->ActiveEye)
    {
        Visible.SetValue(mStatus->ActiveEye.GetValue() == mEye);
        NJob::NLens& active = ActiveLens();
        // Announces the newly active lens's type as if it had changed, so the group observing that
        // lens rebuilds its fields. This makes up for type changes passed over while the eye was
        // inactive.
        active.DCSLType.SetChanged();
        active.DCSLType.NotifyObservers();
    }
    NJob::NLens& active = ActiveLens();
    if (subject == &active.DCSLType)
    {
        // The block method's observers are notified before the fields are reset, so whatever
        // ShowFields switches on in that nested call is cleared again by HideAllFields.
        active.BlockMethodList.SetChanged();
        active.BlockMethodList.NotifyObservers();
        HideAllFields();
        ShowFields();
    }
    if (subject == &active.BlockMethodList)
        ShowFields();
    if (subject == &mStatus->UseHostCalc)
    {
        HideAllFields();
        ShowFields();
    }
    // A group registers only with its own lens's SegType, so one of these two tests can match for
    // it. Unlike the type test, this one does not depend on the active eye.
    if (subject == &tray->RightLens.SegType)
        UpdateSegWidth(tray->RightLens);
    if (subject == &tray->LeftLens.SegType)
        UpdateSegWidth(tray->LeftLens);
    // Pushes out the lines printed by the field sets, which would otherwise sit in the buffer when
    // stdout is a pipe or a file.
    std::fflush(stdout);
}
