#pragma once

#include "stateMachine/StateMachine.h"

// A chip on the bus: initialised in INIT and again after every error, read at
// the first level of each loop and written at the last.
class HardwareStateMachine : public StateMachine
{
public:
    explicit HardwareStateMachine(const std::string& name);

    void ExecuteState(int level) override;

    virtual void ExecuteHardwareInit() {}
    virtual void ExecuteHardwareRead() {}
    virtual void ExecuteHardwareUpdate() {}
    virtual void ExecuteHardwareWrite() {}
};
