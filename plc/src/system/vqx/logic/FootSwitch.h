#pragma once

#include "data/DataValueBoolean.h"
#include "io/DigitalIO.h"
#include "stateMachine/LogicStateMachine.h"

#include <string>

// The foot pedal: "isPressed" follows it, while a press latches "PRESSED" until
// the application requests "CLEARED".
class FootSwitch : public LogicStateMachine
{
public:
    static inline const std::string STATE_PRESSED = "PRESSED";
    static inline const std::string STATE_CLEARED = "CLEARED";

    explicit FootSwitch(DigitalIO* footSwitch);

    void ExecuteLogicInit() override;
    void ExecuteLogicUpdate() override;

private:
    DigitalIO* mIoFootSwitch;
    DataValueBoolean mIsPressed;
};
