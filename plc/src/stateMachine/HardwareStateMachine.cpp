#include "stateMachine/HardwareStateMachine.h"

HardwareStateMachine::HardwareStateMachine(const std::string& name) : StateMachine(name)
{
    SetCurrentState(STATE_INIT);
}

void HardwareStateMachine::ExecuteState(int level)
{
    const bool stopping = IsRequestedStateIs(STATE_STOP);
    if (IsCurrentStateIs(STATE_INIT))
    {
        if (level == LEVEL_STATE_UPD)
        {
            ExecuteHardwareInit();
            CountSuccess();
            SetCurrentState(STATE_READY);
            SetRequestedState(STATE_READY);
        }
        return;
    }
    if (stopping && IsCurrentStateIs(STATE_ERROR))
    {
        // A chip that cannot be reached has nothing left to write.
        SetCurrentState(STATE_STOP);
        return;
    }
    if (!stopping && IsCurrentStateIs(STATE_STOP))
    {
        SetCurrentState(STATE_INIT);
        return;
    }

    // While stopping a chip goes on reading and writing, so that the outputs
    // the drivers switched off reach it before it reports "STOP".
    const bool running = IsCurrentStateIs(STATE_READY) || IsCurrentStateIs(STATE_STOP);
    if (level == LEVEL_IO_READ && running)
    {
        ExecuteHardwareRead();
        CountSuccess();
    }
    else if (level == LEVEL_STATE_UPD)
    {
        ExecuteHardwareUpdate();
        CountSuccess();
    }
    else if (level == LEVEL_IO_WRITE && running)
    {
        ExecuteHardwareWrite();
        CountSuccess();
        if (stopping)
            SetCurrentState(STATE_STOP);
    }
    else if (IsCurrentStateIs(STATE_ERROR))
    {
        SetCurrentState(STATE_INIT);
    }
}
