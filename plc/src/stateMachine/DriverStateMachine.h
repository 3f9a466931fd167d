#pragma once

#include "stateMachine/StateMachine.h"

// A motor driver on I/O points: updated after the chips are read and again after
// the logic has decided, before the chips are written.
class DriverStateMachine : public StateMachine
{
public:
    explicit DriverStateMachine(const std::string& name);

    void ExecuteState(int level) override;

    virtual void ExecuteDriverInit() {}
    virtual void ExecuteDriverUpdate() {}
};
