#pragma once

#include "hardware/DrvMotorDriver.h"

// DC-motor bridge with an active-low sleep input; its enable is a digital line
// or a PWM that carries the speed.
class DRV8256 : public DrvMotorDriver
{
public:
    DRV8256(const std::string& name, DigitalIO* enable, DigitalIO* phase, DigitalIO* sleep, DigitalIO* notFault,
            AnalogOutput* speed);
    DRV8256(const std::string& name, PwmOutput* enable, DigitalIO* phase, DigitalIO* sleep, DigitalIO* notFault,
            AnalogOutput* speed);

    void SetSpeedPercent(double speedPercent) override;
    void SetEnable(bool enable) override;
    void SetSleep(bool sleep) override;

protected:
    std::string GetFaultText() const override;
    void ReactToFault() override;
    void SwitchOff() override;
};
