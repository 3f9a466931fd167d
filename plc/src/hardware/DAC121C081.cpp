#include "hardware/DAC121C081.h"

#include <algorithm>

DAC121C081::DAC121C081(unsigned char devAddr, I2cBus* bus)
    : HardwareStateMachine("DAC121C081@" + I2cDevice::IntToHex(devAddr)),
      mI2cDevice(std::make_unique<I2cDevice>(devAddr, bus)), mAnalogOutput("analogOutput", this)
{
    AddGroup(&mAnalogOutput);
}

AnalogOutput* DAC121C081::GetAnalogOutput()
{
    return &mAnalogOutput;
}

void DAC121C081::ExecuteHardwareInit()
{
    mI2cDevice->Init();
    mAnalogOutput.SetMaxValue(FULL_SCALE);
}

void DAC121C081::ExecuteHardwareWrite()
{
    const int value = mAnalogOutput.Hardware_GetValue();
    if (value == mOldValue)
        return;
    // A value past full scale means full scale: its bits above the twelfth
    // would wrap it round to a small one.
    const int sent = std::clamp(value, 0, FULL_SCALE);
    // The top four bits of the first byte are the power-down bits: 0, normal operation.
    const unsigned char bytes[2] = {static_cast<unsigned char>((sent >> 8) & 0x0F),
                                    static_cast<unsigned char>(sent & 0xFF)};
    mI2cDevice->Write(bytes, sizeof bytes);
    mOldValue = value;
}
