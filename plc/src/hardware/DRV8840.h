#pragma once

#include "hardware/DrvMotorDriver.h"

// DC-motor bridge with a digital enable, an active-high sleep input and a
// separate speed output.
class DRV8840 : public DrvMotorDriver
{
public:
    DRV8840(const std::string& name, DigitalIO* enable, DigitalIO* phase, DigitalIO* sleep, DigitalIO* notFault,
            AnalogOutput* speed);

    void SetSpeedPercent(double speedPercent) override;
    void SetEnable(bool enable) override;
    void SetSleep(bool sleep) override;

protected:
    std::string GetFaultText() const override;
    void ReactToFault() override;
    // Keeps "speedPercent", so the next switch-on runs at the same speed.
    void SwitchOff() override;
};
