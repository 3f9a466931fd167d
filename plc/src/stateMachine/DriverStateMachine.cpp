/*
 * Runs a driver's one-time setup, then its update hook at the two levels around the logic. Setup
 * takes whichever level comes first and uses up that call.
 */
#include "stateMachine/DriverStateMachine.h"

DriverStateMachine::DriverStateMachine(const std::string& name) : StateMachine(name)
{
    SetCurrentState(STATE_INIT);
}

void DriverStateMachine::ExecuteState(int level)
{
    if (IsCurrentStateIs(STATE_INIT))
    {
        ClearErrors();
        ExecuteDriverInit();
        CountSuccess();
        SetCurrentState(STATE_READY);
        SetRequestedState(STATE_READY);
    }
    else if (level == LEVEL_IO_AFTER_READ || level == LEVEL_IO_BEFORE_WRITE)
    {
        ExecuteDriverUpdate();
        CountSuccess();
    }
}
