#pragma once

#include "i2c/I2cBus.h"
#include "i2c/I2cDevice.h"
#include "io/DigitalIO.h"
#include "stateMachine/HardwareStateMachine.h"

#include <memory>
#include <vector>

// Sixteen-bit quasi-bidirectional expander without registers: two raw bytes in,
// two out. A pin works as an input by being written high.
class PCF8575 : public HardwareStateMachine
{
public:
    static constexpr unsigned PIN_COUNT = 16;

    PCF8575(unsigned char devAddr, I2cBus* bus);

    DigitalIO* GetDigitalIO(unsigned i);

    void ExecuteHardwareInit() override;
    void ExecuteHardwareRead() override;
    void ExecuteHardwareWrite() override;

private:
    std::unique_ptr<I2cDevice> mI2cDevice;
    std::vector<std::unique_ptr<DigitalIO>> mIos;
};
