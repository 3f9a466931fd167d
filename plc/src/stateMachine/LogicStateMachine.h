#pragma once

#include "stateMachine/StateMachine.h"

// The machine's logic: initialised once, then updated at the middle level of
// every loop, between the chips' read and write.
class LogicStateMachine : public StateMachine
{
public:
    explicit LogicStateMachine(const std::string& name);

    void ExecuteState(int level) override;

    virtual void ExecuteLogicInit() {}
    virtual void ExecuteLogicUpdate() {}
};
