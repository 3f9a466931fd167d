/*
 * Links a line's logical state with its pin state, in a direction that depends on the line being
 * an input or an output. Outputs flow from Set to the pin, inputs from Hardware_SetState to the
 * logic. A new line starts as an input without inversion.
 */
#include "io/DigitalIO.h"

DigitalIO::DigitalIO(const std::string& name, StateMachine* parent)
    : DataGroup(name), mParentStateMachine(parent), mLogicalState("state-logical", false),
      mHardwareState("state-hardware", false), mIsInput("isInput", true), mIsReverse("isReverse", false)
{
    mLogicalState.ListenToRemoteChanges(true);
    AddValue(&mLogicalState);
    AddValue(&mHardwareState);
    AddValue(&mIsInput);
    AddValue(&mIsReverse);
}

void DigitalIO::Set(bool value)
{
    mLogicalState.Set(value);
    // On an input only the logical state changes, as the pin belongs to the chip. The inequality
    // inverts when reversed: true becomes false.
    if (IsAnOutput())
        mHardwareState.Set(value != mIsReverse.Get());
}

bool DigitalIO::Get()
{
    return mLogicalState.Get();
}

IO_DIR DigitalIO::GetDirection()
{
    return mIsInput.Get() ? IO_DIR::INPUT : IO_DIR::OUTPUT;
}

void DigitalIO::SetReverse(bool reverse)
{
    mIsReverse.Set(reverse);
    // The side that is the source stays fixed: an input keeps its pin level, an output its logical
    // state, and the other side is recalculated.
    if (IsAnInput())
        Hardware_SetState(Hardware_GetState());
    else
        Set(Get());
}

bool DigitalIO::IsReverse()
{
    return mIsReverse.Get();
}

void DigitalIO::SetDirection(IO_DIR direction)
{
    mIsInput.Set(direction == IO_DIR::INPUT);
}

bool DigitalIO::IsAnInput()
{
    return GetDirection() == IO_DIR::INPUT;
}

bool DigitalIO::IsAnOutput()
{
    return GetDirection() == IO_DIR::OUTPUT;
}

void DigitalIO::Hardware_SetState(bool value)
{
    if (GetDirection() != IO_DIR::INPUT)
        return;
    mHardwareState.Set(value);
    mLogicalState.Set(value != mIsReverse.Get());
}

bool DigitalIO::Hardware_GetState()
{
    return mHardwareState.Get();
}

StateMachine* DigitalIO::GetParentStateMachine() const
{
    return mParentStateMachine;
}
