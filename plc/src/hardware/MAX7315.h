#pragma once

#include "i2c/I2cBus.h"
#include "i2c/I2cDevice.h"
#include "io/PwmOutput.h"
#include "stateMachine/HardwareStateMachine.h"

#include <cstdint>
#include <memory>

// LED driver used as one intensity output through its master intensity register.
class MAX7315 : public HardwareStateMachine
{
public:
    static constexpr uint8_t ADDR_READ_INPUT_PORTS = 0x00;
    static constexpr uint8_t ADDR_BLINK_PHASE_0_OUTPUTS = 0x01;
    static constexpr uint8_t ADDR_PORTS_CONFIGURATIONS = 0x03;
    static constexpr uint8_t ADDR_BLINK_PHASE_1_OUTPUTS = 0x09;
    static constexpr uint8_t ADDR_MASTER_O8_INTENSITY = 0x0E;
    static constexpr uint8_t ADDR_CONFIGURATION = 0x0F;
    static constexpr uint8_t ADDR_OUTPUT_INTENSITY_P1_P0 = 0x10;
    static constexpr uint8_t ADDR_OUTPUT_INTENSITY_P3_P2 = 0x11;
    static constexpr uint8_t ADDR_OUTPUT_INTENSITY_P5_P4 = 0x12;
    static constexpr uint8_t ADDR_OUTPUT_INTENSITY_P7_P6 = 0x13;
    static constexpr int CONF_ENABLE_BLINK = 0;
    static constexpr int CONF_ENABLE_FLIP_BLINK_REGISTER = 1;
    static constexpr int CONF_ENABLE_GLOBAL_INTENSITY = 2;
    static constexpr int CONF_ENABLE_INTERRUPT = 3;

    MAX7315(unsigned char devAddr, I2cBus* bus);

    PwmOutput* GetPwmOutput();

    // Relies on another chip having connected the bus.
    void ExecuteHardwareInit() override;
    void ExecuteHardwareWrite() override;

private:
    std::unique_ptr<I2cDevice> mI2cDevice;
    // Prepared for the chip but kept in memory only.
    uint8_t mConfiguration = 0;
    uint8_t mPortConfiguration = 0;
    PwmOutput mPwmOutput;
};
