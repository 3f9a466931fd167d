#include "hardware/MAX7315.h"

#include <algorithm>

namespace
{
constexpr int kFrequencyHz = 32000;
// The lowest intensity the output takes; the register shows it as 0.
constexpr int kMinIntensity = 16;
constexpr int kMaxIntensity = 255;
} // namespace

MAX7315::MAX7315(unsigned char devAddr, I2cBus* bus)
    : HardwareStateMachine("MAX7315@" + I2cDevice::IntToHex(devAddr)),
      mI2cDevice(std::make_unique<I2cDevice>(devAddr, bus)),
      mPwmOutput("pwmOutput", this, kFrequencyHz, kFrequencyHz, kFrequencyHz)
{
    AddGroup(&mPwmOutput);
}

PwmOutput* MAX7315::GetPwmOutput()
{
    return &mPwmOutput;
}

void MAX7315::ExecuteHardwareInit()
{
    mConfiguration = static_cast<uint8_t>(1u << CONF_ENABLE_GLOBAL_INTENSITY);
    mPortConfiguration = static_cast<uint8_t>(mPortConfiguration & 0xF0);
    mPwmOutput.SetMinValue(kMinIntensity);
    mPwmOutput.SetMaxValue(kMaxIntensity);
}

void MAX7315::ExecuteHardwareWrite()
{
    const int value = mPwmOutput.GetValue();
    // Clamped, so a value past the register's range does not wrap round to a dim one.
    const int sent = value == kMinIntensity ? 0 : std::clamp(value, 0, kMaxIntensity);
    mI2cDevice->WriteRegisterByte(ADDR_MASTER_O8_INTENSITY, static_cast<uint8_t>(sent));
}
