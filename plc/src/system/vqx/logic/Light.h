#pragma once

#include "data/DataValueDouble.h"
#include "io/PwmOutput.h"
#include "stateMachine/LogicStateMachine.h"
#include "stateMachine/RangeCheck.h"

#include <string>

// The lamp: on at "lightIntencityPercent", or off. The PWM output is inverted:
// 100 % is dark, 0 % full light.
class Light : public LogicStateMachine
{
public:
    static inline const std::string STATE_ON = "ON";
    static inline const std::string STATE_OFF = "OFF";

    explicit Light(PwmOutput* lightIntensity);

    void ExecuteLogicInit() override;
    void ExecuteLogicUpdate() override;

    // Written by the application and by the full test.
    DataValueDouble mLightIntensity;

private:
    PwmOutput* mIoLightIntensity;
    RangeCheck mIntensityCheck;
};
