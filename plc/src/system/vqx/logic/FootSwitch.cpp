/*
 * Publishes the pedal's level and latches a press, so that an application polling slowly does not
 * miss a short one.
 */
#include "system/vqx/logic/FootSwitch.h"

FootSwitch::FootSwitch(DigitalIO* footSwitch)
    : LogicStateMachine("footSwitch"), mIoFootSwitch(footSwitch), mIsPressed("isPressed", false)
{
    AddAllowedRequestedState(STATE_CLEARED);
    AddValue(&mIsPressed);
    AddDependency(mIoFootSwitch->GetParentStateMachine());
}

void FootSwitch::ExecuteLogicInit()
{
    mIoFootSwitch->SetDirection(IO_DIR::INPUT);
}

void FootSwitch::ExecuteLogicUpdate()
{
    const bool pressed = mIoFootSwitch->Get();
    mIsPressed.Set(pressed);
    if (IsCurrentStateIs(STATE_READY))
        SetRequestedState(STATE_CLEARED);
    if (IsRequestedStateIs(STATE_CLEARED))
        SetCurrentState(STATE_CLEARED);
    // Tested last, so a pedal still held overrides a "CLEARED" request. Replacing the request with
    // "READY" keeps the latch: otherwise the old "CLEARED" would wipe the press on the next
    // update.
    if (pressed)
    {
        SetCurrentState(STATE_PRESSED);
        SetRequestedState(STATE_READY);
    }
}
