/*
 * Runs a fan over I2C from one stored number, the requested duty. The fan methods and peers only
 * change that number; ExecuteHardwareWrite later sends it to the chip. ExecuteHardwareRead works
 * the other way and publishes the measured speed and the status bytes. ExecuteHardwareInit has to
 * come before both, since it initialises the I2C device and sets the configuration registers.
 */
#include "hardware/AMC6821.h"

#include <algorithm>
#include <cstdio>

namespace
{
constexpr int kFullDuty = 255;
// Tachometer counts of the chip's clock per revolution give the speed.
constexpr double kTachClockPerMinute = 6000000.0;
} // namespace

AMC6821::AMC6821(unsigned char devAddr, I2cBus* bus)
    : HardwareStateMachine("AMC6821@" + I2cDevice::IntToHex(devAddr)),
      mI2cDevice(std::make_unique<I2cDevice>(devAddr, bus)), mSpeedRequested("speedRequested", 0),
      mSpeedMonitorRpm("speedMonitorRPM", 0), mStatusReg1("statusReg1", ""), mStatusReg2("statusReg2", "")
{
    mSpeedRequested.ListenToRemoteChanges(true);
    AddValue(&mSpeedRequested);
    AddValue(&mSpeedMonitorRpm);
    AddValue(&mStatusReg1);
    AddValue(&mStatusReg2);
}

void AMC6821::SetFanEnabled(bool enabled)
{
    mSpeedRequested.Set(enabled ? kFullDuty : 0);
}

void AMC6821::SetFanDisabled()
{
    mSpeedRequested.Set(0);
}

int AMC6821::GetFanActualSpeed()
{
    return mSpeedRequested.Get();
}

int AMC6821::GetFanRequestedSpeed()
{
    return mSpeedRequested.Get();
}

void AMC6821::ExecuteHardwareInit()
{
    mI2cDevice->Init();
    mI2cDevice->WriteRegisterByte(ADDR_FAN_CHARACTERISTICS, 0x98);
    ModifyRegister(ADDR_CONF_REG3, 0x80, 0);
    ModifyRegister(ADDR_CONF_REG4, 0, 0x80);
    ModifyRegister(ADDR_CONF_REG2, 0x02, 0x05);
    ModifyRegister(ADDR_CONF_REG1, 0x60, 0x09);
    mI2cDevice->WriteRegisterByte(ADDR_FAN_DCY, 0);
    // A re-initialisation drops the earlier request, so the fan stays off until a new speed is
    // asked for.
    mSpeedRequested.Set(0);
}

void AMC6821::ExecuteHardwareRead()
{
    const unsigned low = mI2cDevice->ReadRegisterByte(ADDR_TACH_DATA_LOW);
    const unsigned high = mI2cDevice->ReadRegisterByte(ADDR_TACH_DATA_HIGH);
    // High 0x17 and low 0x70 give 23 * 256 + 112 = 6000, and 6000000 / 6000 is 1000 RPM. A larger
    // count means a slower fan.
    const unsigned count = high * 256 + low;
    // No count at all: the fan stands still.
    mSpeedMonitorRpm.Set(count == 0 ? 0 : static_cast<int>(kTachClockPerMinute / count));

    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", mI2cDevice->ReadRegisterByte(ADDR_STATUS_REG1));
    mStatusReg1.Set(text);
    std::snprintf(text, sizeof text, "0x%02x", mI2cDevice->ReadRegisterByte(ADDR_STATUS_REG2));
    mStatusReg2.Set(text);
}

void AMC6821::ExecuteHardwareWrite()
{
    // Peers write the requested speed: keep it within the duty register.
    const int speed = std::clamp(mSpeedRequested.Get(), 0, kFullDuty);
    mI2cDevice->WriteRegisterByte(ADDR_FAN_DCY, static_cast<uint8_t>(speed));
    // Bit 0 follows whether a duty is asked for, bits 1 and 2 are set either way: 0x05 becomes
    // 0x07 at speed 128 and 0x06 at speed 0.
    ModifyRegister(ADDR_CONF_REG2, speed > 0 ? 0 : 0x01, speed > 0 ? 0x07 : 0x06);
}

void AMC6821::ModifyRegister(uint8_t reg, uint8_t clear, uint8_t set)
{
    // Bits in neither mask keep the chip's value: 0x62 with clear 0x60 and set 0x09 becomes 0x0B.
    const uint8_t value = mI2cDevice->ReadRegisterByte(reg);
    mI2cDevice->WriteRegisterByte(reg, static_cast<uint8_t>((value & ~clear) | set));
}
