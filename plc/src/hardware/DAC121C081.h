#pragma once

#include "i2c/I2cBus.h"
#include "i2c/I2cDevice.h"
#include "io/AnalogOutput.h"
#include "stateMachine/HardwareStateMachine.h"

#include <memory>

// Twelve-bit DAC written with one raw two-byte transfer, only when its value
// changes.
class DAC121C081 : public HardwareStateMachine
{
public:
    static constexpr int FULL_SCALE = 4095;

    DAC121C081(unsigned char devAddr, I2cBus* bus);

    AnalogOutput* GetAnalogOutput();

    void ExecuteHardwareInit() override;
    void ExecuteHardwareWrite() override;

private:
    std::unique_ptr<I2cDevice> mI2cDevice;
    AnalogOutput mAnalogOutput;
    // The value last sent; kept across a re-initialisation, so that a value is
    // sent again only when it changes.
    int mOldValue = 99999;
};
