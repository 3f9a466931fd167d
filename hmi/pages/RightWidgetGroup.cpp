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
    mStatus->ActiveEye.RemoveObserver(this);
    delete mVisibleBinding;
}

void RightWidgetGroup::CreateGroup()
{
    groupUid = mBaseUri;
    UxBool enabled;
    enabled.value = true;
    __set_groupEnabled(enabled);
    if (mEye == 'R')
        Visible.SetValue(true);
    mVisibleBinding = new NUxBool(&Visible, mBaseUri);
    HmiToParamBroker::GetInstance()->KeepFromPanel(&Visible);
    __set_groupVisible(mVisibleBinding->currentValue);
    UxString label;
    label.value = mEye == 'R' ? "Right Eye" : "Left Eye";
    __set_groupLabel(label);
    __set_col(widgetGroupUseCol::SECOND_COL);

    NJob::NLens& lens = mEye == 'R' ? mStatus->mTray->RightLens : mStatus->mTray->LeftLens;
    PageFrame::AddWidget(*this, &mStatus->CurrentJobProtection, mBaseUri);
    PageFrame::AddWidget(*this, &lens.BlockMethodList, mBaseUri);
    PageFrame::AddWidget(*this, &mStatus->UseHostCalc, mBaseUri);
    for (NParam* param : std::initializer_list<NParam*>{&lens.EdgeShape.A, &lens.EdgeShape.B, &lens.EdgeShape.C})
        PageFrame::MakeReadOnly(PageFrame::AddWidget(*this, param, mBaseUri));
}

void RightWidgetGroup::UpdateObserver(NObservable* subject, void*)
{
    if (subject == &mStatus->ActiveEye)
        Visible.SetValue(mStatus->ActiveEye.GetValue() == mEye);
}
