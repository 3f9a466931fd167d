#pragma once

#include "i2c/I2cBus.h"
#include "i2c/I2cDevice.h"
#include "io/DigitalIO.h"
#include "stateMachine/HardwareStateMachine.h"

#include <cstdint>
#include <memory>
#include <vector>

// Sixteen-bit I/O expander in its default register bank: points 0 to 7 are port
// A, 8 to 15 port B. The chip's direction registers win at each read.
class MCP23017 : public HardwareStateMachine
{
public:
    static constexpr uint8_t ADDR_IODIRA = 0x00;
    static constexpr uint8_t ADDR_IODIRB = 0x01;
    static constexpr uint8_t ADDR_GPIOA = 0x12;
    static constexpr uint8_t ADDR_GPIOB = 0x13;
    static constexpr unsigned PIN_COUNT = 16;

    MCP23017(unsigned char devAddr, I2cBus* bus);

    DigitalIO* GetDigitalIO(unsigned i);
    // Reads directions and levels from the chip into the points, as a read step does.
    void debugPrint();

    // Relies on another chip having connected the bus.
    void ExecuteHardwareInit() override;
    void ExecuteHardwareRead() override;
    void ExecuteHardwareWrite() override;

private:
    std::unique_ptr<I2cDevice> mI2cDevice;
    std::vector<std::unique_ptr<DigitalIO>> mIos;
};
