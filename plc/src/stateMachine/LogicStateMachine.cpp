/*
 * Acts only at the state update level, where it handles stop requests before setup and updates, so
 * a stop also wins over a pending setup.
 */
#include "stateMachine/LogicStateMachine.h"

LogicStateMachine::LogicStateMachine(const std::string& name) : StateMachine(name)
{
    SetCurrentState(STATE_INIT);
}

void LogicStateMachine::ExecuteState(int level)
{
    if (level != LEVEL_STATE_UPD)
        return;
    if (IsRequestedStateIs(STATE_STOP))
    {
        if (!IsCurrentStateIs(STATE_STOP))
        {
            // Runs once, on entering the stop. STOP is reported only afterwards, so if this
            // throws, the next pass tries again.
            MakeSafe();
            SetCurrentState(STATE_STOP);
        }
        return;
    }
    // Leaving a stop starts over as after power-up.
    if (IsCurrentStateIs(STATE_STOP))
        SetCurrentState(STATE_INIT);
    if (IsCurrentStateIs(STATE_INIT))
    {
        ExecuteLogicInit();
        SetCurrentState(STATE_READY);
        SetRequestedState(STATE_READY);
    }
    else
    {
        ExecuteLogicUpdate();
    }
}
