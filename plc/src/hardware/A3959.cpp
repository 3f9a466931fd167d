/*
 * Turns a requested state and a few stored values into levels on the points of a motor bridge.
 * Both public constructors feed the private one, which gets null for the kind of enable not used,
 * and each write to a point tests its pointer first. The setters store a value and pass it on;
 * SwitchOn replays the stored values, while SwitchOff zeroes drive and current on the points only,
 * so a later SwitchOn resumes with the same settings. ExecuteDriverInit has to run first, as it
 * makes the digital points outputs.
 */
#include "hardware/A3959.h"

#include "stateMachine/StateMachine.h"

#include <vector>

namespace
{
// Below this a speed counts as standing still.
constexpr double kMinSpeedPercent = 0.01;
} // namespace

A3959::A3959(const std::string& name, DigitalIO* phase, PwmOutput* enable, AnalogOutput* reference)
    : A3959(name, phase, nullptr, enable, reference)
{
}

A3959::A3959(const std::string& name, DigitalIO* phase, DigitalIO* enable, AnalogOutput* reference)
    : A3959(name, phase, enable, nullptr, reference)
{
}

A3959::A3959(const std::string& name, DigitalIO* phase, DigitalIO* enable, PwmOutput* enablePwm,
             AnalogOutput* reference)
    : DriverStateMachine("A3959@" + name), mIoPhaseIn(phase), mIoEnableIn(enable), mIoEnablePwmIn(enablePwm),
      mIoRef(reference), mLoadSpeedPercent("speedPercent", 100), mLoadMaxCurrentPercent("maxCurrentPercent", 25),
      mEnable("enable", false), mDirectionForward("directionForward", true)
{
    AddAllowedRequestedState(STATE_ON);
    AddAllowedRequestedState(STATE_OFF);
    AddAllowedRequestedState(STATE_STOP);

    // Only the value that fits the wired enable is published: a speed for a PWM, on or off for a
    // digital line.
    std::vector<DataValue*> values;
    if (mIoEnablePwmIn != nullptr)
        values.push_back(&mLoadSpeedPercent);
    else
        values.push_back(&mEnable);
    values.push_back(&mLoadMaxCurrentPercent);
    values.push_back(&mDirectionForward);
    for (DataValue* value : values)
    {
        value->ListenToRemoteChanges(true);
        AddValue(value);
    }

    if (mIoPhaseIn != nullptr)
        AddDependency(mIoPhaseIn->GetParentStateMachine());
    if (mIoEnableIn != nullptr)
        AddDependency(mIoEnableIn->GetParentStateMachine());
    if (mIoEnablePwmIn != nullptr)
        AddDependency(mIoEnablePwmIn->GetParentStateMachine());
    if (mIoRef != nullptr)
        AddDependency(mIoRef->GetParentStateMachine());
}

void A3959::SetSpeedPercent(double speedPercent)
{
    mLoadSpeedPercent.Set(speedPercent);
    // A digital line cannot carry a speed, so it only tells running from standing still: 0.01
    // gives false, 0.02 gives true.
    mEnable.Set(speedPercent > kMinSpeedPercent);
    if (mIoEnablePwmIn != nullptr)
        mIoEnablePwmIn->SetValuePercent(mLoadSpeedPercent.Get());
    if (mIoEnableIn != nullptr)
        mIoEnableIn->Set(mEnable.Get());
}

void A3959::SetEnable(bool enable)
{
    mEnable.Set(enable);
    if (mIoEnableIn != nullptr)
        mIoEnableIn->Set(enable);
}

void A3959::SetDirectionForward(bool forward)
{
    mDirectionForward.Set(forward);
    if (mIoPhaseIn != nullptr)
        mIoPhaseIn->Set(forward);
}

void A3959::SetMaxCurrrentPercent(double percent)
{
    mLoadMaxCurrentPercent.Set(percent);
    if (mIoRef != nullptr)
        mIoRef->SetValuePercent(percent);
}

void A3959::ExecuteDriverInit()
{
    if (mIoPhaseIn != nullptr)
    {
        mIoPhaseIn->SetDirection(IO_DIR::OUTPUT);
        mIoPhaseIn->Set(mDirectionForward.Get());
    }
    if (mIoEnableIn != nullptr)
    {
        mIoEnableIn->SetDirection(IO_DIR::OUTPUT);
        mIoEnableIn->Set(mEnable.Get());
    }
    // Replaces the constructor's 100 and 25 percent, so after this the stored speed and current
    // stay 0 until a setter or a peer supplies new ones.
    SetSpeedPercent(0);
    SetMaxCurrrentPercent(0);
    SetDirectionForward(true);
}

void A3959::ExecuteDriverUpdate()
{
    // A READY request is turned into OFF, which the steps below then carry out.
    if (IsRequestedStateIs(STATE_READY))
        SetRequestedState(STATE_OFF);
    // While on, changes of speed, direction or current arrive through the setters.
    if (IsAtRequestedState())
        return;
    if (IsRequestedStateIs(STATE_ON))
    {
        SwitchOn();
        SetCurrentState(STATE_ON);
    }
    else if (IsRequestedStateIs(STATE_OFF))
    {
        SwitchOff();
        SetCurrentState(STATE_OFF);
    }
    else if (IsRequestedStateIs(STATE_STOP))
    {
        // STOP writes the same outputs as OFF; only the reported state differs.
        SwitchOff();
        SetCurrentState(STATE_STOP);
    }
}

void A3959::MakeSafe()
{
    // Changes the points alone; the current state and the stored values stay as they are.
    SwitchOff();
}

void A3959::SwitchOn()
{
    if (mIoPhaseIn != nullptr)
        mIoPhaseIn->Set(mDirectionForward.Get());
    if (mIoEnablePwmIn != nullptr)
        mIoEnablePwmIn->SetValuePercent(mLoadSpeedPercent.Get());
    if (mIoRef != nullptr)
        mIoRef->SetValuePercent(mLoadMaxCurrentPercent.Get());
    // The digital enable comes last, so direction and current limit are already written when the
    // bridge starts to drive.
    if (mIoEnableIn != nullptr)
        mIoEnableIn->Set(true);
}

void A3959::SwitchOff()
{
    if (mIoPhaseIn != nullptr)
        mIoPhaseIn->Set(mDirectionForward.Get());
    // Written straight to the point, because SetSpeedPercent would overwrite the stored speed that
    // the next SwitchOn needs.
    if (mIoEnablePwmIn != nullptr)
        mIoEnablePwmIn->SetValuePercent(0);
    if (mIoRef != nullptr)
        mIoRef->SetValuePercent(0);
    if (mIoEnableIn != nullptr)
        mIoEnableIn->Set(false);
}
