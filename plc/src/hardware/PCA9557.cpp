/*
 * Maps eight DigitalIO points onto one-byte registers, pin i being bit i. A read pass copies the
 * chip's levels into the input points; a write pass rebuilds the direction and output bytes from
 * the points, so a pin whose point changes direction follows at the next write.
 */
#include "hardware/PCA9557.h"

PCA9557::PCA9557(unsigned char devAddr, I2cBus* bus)
    : HardwareStateMachine("PCA9557@" + I2cDevice::IntToHex(devAddr)),
      mI2cDevice(std::make_unique<I2cDevice>(devAddr, bus))
{
    for (unsigned pin = 0; pin < PIN_COUNT; ++pin)
    {
        mIos.push_back(std::make_unique<DigitalIO>("dio[" + std::to_string(pin) + "]", this));
        AddGroup(mIos.back().get());
    }
}

DigitalIO* PCA9557::GetDigitalIO(unsigned i)
{
    return mIos.at(i).get();
}

void PCA9557::ExecuteHardwareInit()
{
    mI2cDevice->Init();
    // Reversal is the points' business, never the chip's.
    mI2cDevice->WriteRegisterByte(ADDR_POLARITY_INVERSION_REGISTER, 0);
    mI2cDevice->WriteRegisterByte(ADDR_CONFIGURATION_REGISTER, GetDirectionByte());
    mI2cDevice->WriteRegisterByte(ADDR_OUTPUT_PORT_REGISTER, GetOutputByte());
}

// Output points are skipped, so that a level read back from the pin does not replace the state
// they are to drive.
void PCA9557::ExecuteHardwareRead()
{
    const uint8_t pins = mI2cDevice->ReadRegisterByte(ADDR_INPUT_PORT_REGISTER);
    for (unsigned pin = 0; pin < PIN_COUNT; ++pin)
        if (mIos[pin]->IsAnInput())
            mIos[pin]->Hardware_SetState((pins >> pin) & 1);
}

void PCA9557::ExecuteHardwareWrite()
{
    const uint8_t direction = GetDirectionByte();
    // The direction goes out only when it differs from the byte remembered here, while the output
    // byte is sent on every call.
    if (direction != mOldDirByte)
    {
        mOldDirByte = direction;
        mI2cDevice->WriteRegisterByte(ADDR_CONFIGURATION_REGISTER, direction);
    }
    mI2cDevice->WriteRegisterByte(ADDR_OUTPUT_PORT_REGISTER, GetOutputByte());
}

uint8_t PCA9557::GetDirectionByte()
{
    uint8_t direction = 0;
    for (unsigned pin = 0; pin < PIN_COUNT; ++pin)
        if (mIos[pin]->IsAnInput())
            direction |= static_cast<uint8_t>(1u << pin);
    return direction;
}

// With pins 0 and 3 as outputs set high the byte is 0x09.
uint8_t PCA9557::GetOutputByte()
{
    uint8_t output = 0;
    for (unsigned pin = 0; pin < PIN_COUNT; ++pin)
        if (mIos[pin]->IsAnOutput() && mIos[pin]->Hardware_GetState())
            output |= static_cast<uint8_t>(1u << pin);
    return output;
}
