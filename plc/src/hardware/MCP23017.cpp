/*
 * Mirrors the pins of an I/O expander in DigitalIO objects. A read step copies the chip's
 * directions and levels into the points, a write step packs the points back into register bytes;
 * in both, a point's index is its bit in a 16-bit word with port B in the upper half. A direction
 * changed on a point has to be written before the next read, which overwrites it.
 */
#include "hardware/MCP23017.h"

MCP23017::MCP23017(unsigned char devAddr, I2cBus* bus)
    : HardwareStateMachine("MCP23017@" + I2cDevice::IntToHex(devAddr)),
      mI2cDevice(std::make_unique<I2cDevice>(devAddr, bus))
{
    for (unsigned pin = 0; pin < PIN_COUNT; ++pin)
    {
        // Held by pointer, so the address given to AddGroup stays valid while the vector grows.
        mIos.push_back(std::make_unique<DigitalIO>("dio[" + std::to_string(pin) + "]", this));
        AddGroup(mIos.back().get());
    }
}

DigitalIO* MCP23017::GetDigitalIO(unsigned i)
{
    // An index of 16 or more throws std::out_of_range.
    return mIos.at(i).get();
}

void MCP23017::debugPrint()
{
    ExecuteHardwareRead();
}

void MCP23017::ExecuteHardwareInit()
{
    ExecuteHardwareRead();
}

void MCP23017::ExecuteHardwareRead()
{
    // A set bit means input: IODIRA 0x0F and IODIRB 0x80 join to 0x800F, which makes points 0 to 3
    // and 15 inputs.
    const unsigned direction = mI2cDevice->ReadRegisterByte(ADDR_IODIRA) |
                               (static_cast<unsigned>(mI2cDevice->ReadRegisterByte(ADDR_IODIRB)) << 8);
    for (unsigned pin = 0; pin < PIN_COUNT; ++pin)
        mIos[pin]->SetDirection(((direction >> pin) & 1) ? IO_DIR::INPUT : IO_DIR::OUTPUT);
    const unsigned levels = mI2cDevice->ReadRegisterByte(ADDR_GPIOA) |
                            (static_cast<unsigned>(mI2cDevice->ReadRegisterByte(ADDR_GPIOB)) << 8);
    for (unsigned pin = 0; pin < PIN_COUNT; ++pin)
        mIos[pin]->Hardware_SetState((levels >> pin) & 1);
}

void MCP23017::ExecuteHardwareWrite()
{
    unsigned direction = 0;
    unsigned levels = 0;
    for (unsigned pin = 0; pin < PIN_COUNT; ++pin)
    {
        if (mIos[pin]->IsAnInput())
            direction |= 1u << pin;
        if (mIos[pin]->Hardware_GetState())
            levels |= 1u << pin;
    }
    mI2cDevice->WriteRegisterByte(ADDR_IODIRA, static_cast<uint8_t>(direction & 0xFF));
    mI2cDevice->WriteRegisterByte(ADDR_IODIRB, static_cast<uint8_t>(direction >> 8));
    mI2cDevice->WriteRegisterByte(ADDR_GPIOA, static_cast<uint8_t>(levels & 0xFF));
    mI2cDevice->WriteRegisterByte(ADDR_GPIOB, static_cast<uint8_t>(levels >> 8));
}
