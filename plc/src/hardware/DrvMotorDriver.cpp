/*
 * Runs the common cycle of the bridges: initialise the points, then on each update publish the
 * fault state, pass on direction and speed, and step to the requested state. Chip-specific work
 * goes through virtual methods of the derived class. A null point is skipped throughout. The
 * stored speed and direction are the shared state: setters and peers write them, and the update
 * copies them to the points.
 */
#include "hardware/DrvMotorDriver.h"

#include <vector>

DrvMotorDriver::DrvMotorDriver(const std::string& machineName, DigitalIO* enable, PwmOutput* enablePwm,
                               DigitalIO* phase, DigitalIO* sleep, DigitalIO* notFault, AnalogOutput* speed)
    : DriverStateMachine(machineName), mIoEnableIn(enable), mIoEnablePwmIn(enablePwm), mIoPhaseIn(phase),
      mIoSleepIn(sleep), mIoNotFaultOut(notFault), mIoSpeedIn(speed), mSpeedPercent("speedPercent", 100),
      mDirectionForward("directionForward", true), mIsOnError("isOnError", false)
{
    AddAllowedRequestedState(STATE_ON);
    AddAllowedRequestedState(STATE_OFF);
    AddAllowedRequestedState(STATE_STOP);
    mSpeedPercent.ListenToRemoteChanges(true);
    mDirectionForward.ListenToRemoteChanges(true);
    AddValue(&mSpeedPercent);
    AddValue(&mDirectionForward);
    AddValue(&mIsOnError);

    for (DigitalIO* point : {enable, phase, sleep, notFault})
        if (point != nullptr)
            AddDependency(point->GetParentStateMachine());
    if (enablePwm != nullptr)
        AddDependency(enablePwm->GetParentStateMachine());
    if (speed != nullptr)
        AddDependency(speed->GetParentStateMachine());
}

void DrvMotorDriver::SetDirectionForward(bool forward)
{
    mDirectionForward.Set(forward);
    if (mIoPhaseIn != nullptr)
        mIoPhaseIn->Set(forward);
}

void DrvMotorDriver::ExecuteDriverInit()
{
    for (DigitalIO* output : {mIoEnableIn, mIoSleepIn})
        if (output != nullptr)
            output->SetDirection(IO_DIR::OUTPUT);
    if (mIoPhaseIn != nullptr)
    {
        mIoPhaseIn->SetDirection(IO_DIR::OUTPUT);
        mIoPhaseIn->Set(mDirectionForward.Get());
    }
    if (mIoNotFaultOut != nullptr)
        mIoNotFaultOut->SetDirection(IO_DIR::INPUT);
    if (mIoSpeedIn != nullptr)
        mIoSpeedIn->SetValue(0);
    // These calls write levels, so they come after the points have been made outputs.
    SetEnable(false);
    SetSleep(false);
}

void DrvMotorDriver::ExecuteDriverUpdate()
{
    // The line is low during a fault, so its inverse is published; without a line the flag stays
    // false.
    if (mIoNotFaultOut != nullptr)
        mIsOnError.Set(!mIoNotFaultOut->Get());
    if (IsRequestedStateIs(STATE_READY))
        SetRequestedState(STATE_OFF);
    if (mIoNotFaultOut != nullptr && !mIoNotFaultOut->Get())
    {
        GotoErrorState(GetFaultText());
        ReactToFault();
        // Returns before the state steps, so a pending ON request cannot enable the bridge again
        // while the line reports a fault.
        return;
    }

    // Repeated on each update without a fault, even when the requested state is reached, so values
    // changed by peers get to the points.
    if (mIoPhaseIn != nullptr)
        mIoPhaseIn->Set(mDirectionForward.Get());
    if (mIoEnablePwmIn != nullptr)
    {
        mIoEnablePwmIn->SetValuePercent(mSpeedPercent.Get());
        if (mIoSpeedIn != nullptr)
            mIoSpeedIn->SetValuePercent(100);
    }
    else if (mIoSpeedIn != nullptr)
    {
        mIoSpeedIn->SetValuePercent(mSpeedPercent.Get());
    }

    if (IsAtRequestedState())
        return;
    if (IsRequestedStateIs(STATE_ON))
    {
        // The chip is woken before it is enabled.
        SetSleep(false);
        SetEnable(true);
        SetCurrentState(STATE_ON);
    }
    else if (IsRequestedStateIs(STATE_OFF))
    {
        SwitchOff();
        SetCurrentState(STATE_OFF);
    }
    else if (IsRequestedStateIs(STATE_STOP))
    {
        SetSleep(false);
        SetEnable(false);
        // STOP clears the stored speed for each derived chip, whereas OFF leaves that choice to
        // SwitchOff.
        SetSpeedPercent(0);
        SetCurrentState(STATE_STOP);
    }
}

void DrvMotorDriver::MakeSafe()
{
    // Takes away the enable alone; the stored speed and the sleep line are not touched.
    SetEnable(false);
}
