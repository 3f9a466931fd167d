/*
 * Exchanges sixteen DigitalIO points with the chip as one 16-bit word, low byte first, pin i being
 * bit i. Init ends with a full write, so input pins have been released high before a read that
 * follows it.
 */
#include "hardware/PCF8575.h"

PCF8575::PCF8575(unsigned char devAddr, I2cBus* bus)
    : HardwareStateMachine("PCF8575@" + I2cDevice::IntToHex(devAddr)),
      mI2cDevice(std::make_unique<I2cDevice>(devAddr, bus))
{
    for (unsigned pin = 0; pin < PIN_COUNT; ++pin)
    {
        mIos.push_back(std::make_unique<DigitalIO>("dio[" + std::to_string(pin) + "]", this));
        AddGroup(mIos.back().get());
    }
}

DigitalIO* PCF8575::GetDigitalIO(unsigned i)
{
    return mIos.at(i).get();
}

void PCF8575::ExecuteHardwareInit()
{
    mI2cDevice->Init();
    ExecuteHardwareWrite();
}

void PCF8575::ExecuteHardwareRead()
{
    unsigned char bytes[2] = {};
    mI2cDevice->Read(bytes, sizeof bytes);
    // Bytes 0x01 and 0x80 make 0x8001, which means pins 0 and 15 are high.
    const unsigned levels = bytes[0] | (static_cast<unsigned>(bytes[1]) << 8);
    for (unsigned pin = 0; pin < PIN_COUNT; ++pin)
        if (mIos[pin]->IsAnInput())
            mIos[pin]->Hardware_SetState((levels >> pin) & 1);
}

void PCF8575::ExecuteHardwareWrite()
{
    unsigned levels = 0;
    // Inputs go out as 1 whatever their state: a 0 would make the chip hold the line low, and the
    // next read would return that instead of the outside signal.
    for (unsigned pin = 0; pin < PIN_COUNT; ++pin)
        if (mIos[pin]->IsAnInput() || mIos[pin]->Hardware_GetState())
            levels |= 1u << pin;
    const unsigned char bytes[2] = {static_cast<unsigned char>(levels & 0xFF), static_cast<unsigned char>(levels >> 8)};
    mI2cDevice->Write(bytes, sizeof bytes);
}
