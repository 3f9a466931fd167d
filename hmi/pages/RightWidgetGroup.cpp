/*
 * Builds one eye's column of widgets and shows it only while that eye is the active one. The
 * constructor creates the group first and then observes ActiveEye, whose changes UpdateObserver
 * turns into Visible.
 */
#include "RightWidgetGroup.h"

#include "NBlockerCycleStatus.h"
#include "NTray.h"
#include "PageFrame.h"

RightWidgetGroup::RightWidgetGroup(NMachine* machine, NBlockerCycleStatus* status, char eye, std::string baseUri)
    : mMachine(machine), mStatus(status), mEye(eye), mBaseUri(std::move(baseUri))
{
    Visible.Init(false, "Visible");
    CreateGroup();
    mStatus->ActiveEye.AddObserver(this);
}

RightWidgetGroup::~RightWidgetGroup()
{
    // Unsubscribed first, so no change of the eye reaches a group whose binding is gone.
    mStatus->ActiveEye.RemoveObserver(this);
    delete mVisibleBinding;
}

void RightWidgetGroup::CreateGroup()
{
    mVisibleBinding = PageFrame::OpenEyeGroup(*this, Visible, mEye, mBaseUri, mEye == 'R' ? "Right Eye" : "Left Eye",
                                              widgetGroupUseCol::SECOND_COL);

    // Any letter other than 'R' selects the left lens, matching the group's title above.
    NJob::NLens& lens = mEye == 'R' ? mStatus->mTray->RightLens : mStatus->mTray->LeftLens;
    PageFrame::AddWidget(*this, &mStatus->CurrentJobProtection, mBaseUri);
    PageFrame::AddWidget(*this, &lens.BlockMethodList, mBaseUri);
    PageFrame::AddWidget(*this, &mStatus->UseHostCalc, mBaseUri);
    // The three outline values are shown for information; the widgets added before them are not
    // made read-only here.
    for (NParam* param : std::initializer_list<NParam*>{&lens.EdgeShape.A, &lens.EdgeShape.B, &lens.EdgeShape.C})
        PageFrame::MakeReadOnly(PageFrame::AddWidget(*this, param, mBaseUri));
}

void RightWidgetGroup::UpdateObserver(NObservable* subject, void*)
{
    // With mEye 'R', an ActiveEye of 'R' shows the group and any other value hides it.
    if (subject == &mStatus->ActiveEye)
        Visible.SetValue(mStatus->ActiveEye.GetValue() == mEye);
}
