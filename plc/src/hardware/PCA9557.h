#pragma once

#include "i2c/I2cBus.h"
#include "i2c/I2cDevice.h"
#include "io/DigitalIO.h"
#include "stateMachine/HardwareStateMachine.h"

#include <cstdint>
#include <memory>
#include <vector>

// Eight-bit I/O expander: one input, output, polarity and direction register.
class PCA9557 : public HardwareStateMachine
{
public:
    static constexpr uint8_t ADDR_INPUT_PORT_REGISTER = 0;
    static constexpr uint8_t ADDR_OUTPUT_PORT_REGISTER = 1;
    static constexpr uint8_t ADDR_POLARITY_INVERSION_REGISTER = 2;
    static constexpr uint8_t ADDR_CONFIGURATION_REGISTER = 3;
    static constexpr unsigned PIN_COUNT = 8;

    PCA9557(unsigned char devAddr, I2cBus* bus);

    DigitalIO* GetDigitalIO(unsigned i);

    void ExecuteHardwareInit() override;
    void ExecuteHardwareRead() override;
    void ExecuteHardwareWrite() override;

private:
    // Bit i set: pin i is an input.
    uint8_t GetDirectionByte();
    // Bit i: the level output pin i drives; 0 for inputs.
    uint8_t GetOutputByte();

    std::unique_ptr<I2cDevice> mI2cDevice;
    std::vector<std::unique_ptr<DigitalIO>> mIos;
    unsigned long mOldDirByte = 0;
};
