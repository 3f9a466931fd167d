/*
 * Binds the foot switch's parameters to named values of its data group, so that pedal and state
 * come in and the clear request goes out. The values are members here, which is why the thread
 * must stop in this destructor.
 */
#include "NFootSwitch_RevA.h"

NFootSwitch_RevA::NFootSwitch_RevA(NBlockChuck* chuck)
    : NFootSwitch(chuck, "A"), mIsPressedValue("isPressed", &mIsPressed),
      mCurrentStateValue("_currentState", &mCurrentState), mRequestedStateValue("_requestedState", &mRequestedState),
      mLastErrorValue("_lastError", "")
{
    mIsPressedValue.ListenToRemoteChanges(true);
    mCurrentStateValue.ListenToRemoteChanges(true);
    mLastErrorValue.SetNotMaster();
    mLastErrorValue.ListenToRemoteChanges(true);

    AddValue(&mIsPressedValue);
    AddValue(&mCurrentStateValue);
    AddValue(&mRequestedStateValue);
    AddValue(&mLastErrorValue);
}

NFootSwitch_RevA::~NFootSwitch_RevA()
{
    // The thread clears kept presses through the values below.
    StopAndJoin();
}

void NFootSwitch_RevA::ClearKeptPress()
{
    // Stores the request first, because the next line reads it back from mRequestedState.
    NFootSwitch::ClearKeptPress();
    mRequestedStateValue.Set(mRequestedState.GetValue(), true);
}
