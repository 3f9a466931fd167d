/*
 * Drives two PWM banks and eight pin selectors through a register image kept in memory.
 * SetFrequency and SetPinMode change only that image; Write sends it whole, so a change reaches
 * the chip with the next init or write pass. Duty and frequency are taken from the PwmOutput
 * points, and the write pass hands the frequency really produced back to them.
 */
#include "hardware/PCA9531.h"

#include <algorithm>
#include <cstdio>

namespace
{
// The chip's base frequency divided by (prescaler + 1) gives the bank's frequency.
constexpr double kBaseFrequencyHz = 152.0;
constexpr int kMinFrequencyHz = 1;
constexpr int kMaxFrequencyHz = 152;
constexpr int kDefaultFrequencyHz = 150;
constexpr int kFullDuty = 255;
} // namespace

PCA9531::PCA9531(unsigned char devAddr, I2cBus* bus)
    : HardwareStateMachine("PCA9531@" + I2cDevice::IntToHex(devAddr)),
      mI2cDevice(std::make_unique<I2cDevice>(devAddr, bus))
{
    for (unsigned bank = 0; bank < BANK_COUNT; ++bank)
    {
        mPwms.push_back(std::make_unique<PwmOutput>("pwm[" + std::to_string(bank) + "]", this, kMinFrequencyHz,
                                                    kMaxFrequencyHz, kDefaultFrequencyHz));
        AddGroup(mPwms.back().get());
        SetFrequency(bank, kMaxFrequencyHz);
    }
}

PwmOutput* PCA9531::GetPwm(unsigned bank)
{
    return mPwms.at(bank).get();
}

// The divider is truncated, so a request from 1 to 152 Hz gives that frequency or a higher one: 60
// Hz gives 152 / 60 - 1 = 1.53, hence prescaler 1 and 76 Hz. Above 152 Hz the divider lies between
// -1 and 0 and truncates to prescaler 0, the fastest setting.
void PCA9531::SetFrequency(unsigned bank, int hertz)
{
    // 0 Hz or less has no prescaler: take the slowest the chip makes instead
    // of dividing by zero.
    const double divider = kBaseFrequencyHz / std::max(hertz, kMinFrequencyHz) - 1;
    mPsc.at(bank) = static_cast<uint8_t>(static_cast<int>(divider));
    std::printf("Channel %u = %d = 0x%04X\n", bank, hertz, mPsc[bank]);
}

int PCA9531::GetFrequency(unsigned bank)
{
    return static_cast<int>(kBaseFrequencyHz / (mPsc.at(bank) + 1));
}

void PCA9531::SetPinMode(unsigned char pin, MODE mode)
{
    if (pin > 7)
        return;
    const unsigned low = 2u * pin;
    // Both bits are cleared first, because ON (1) merged over an old PWM0 (2) would select PWM1
    // (3). Pin 5 owns bits 10 and 11, which Write sends in the LS1 byte.
    mSelectors = static_cast<uint16_t>(mSelectors & ~(3u << low));
    mSelectors = static_cast<uint16_t>(mSelectors | (static_cast<unsigned>(mode) << low));
}

void PCA9531::ExecuteHardwareInit()
{
    mI2cDevice->Init();
    for (auto& pwm : mPwms)
    {
        pwm->SetMinValue(0);
        pwm->SetMaxValue(kFullDuty);
        pwm->SetValue(0);
    }
    Write();
}

void PCA9531::ExecuteHardwareWrite()
{
    for (unsigned bank = 0; bank < BANK_COUNT; ++bank)
    {
        PwmOutput& pwm = *mPwms[bank];
        const int value = pwm.Hardware_GetValue();
        if (value != mOldPwms[bank] || pwm.GetFrequencyHz() != mOldFrequency[bank])
        {
            SetFrequency(bank, pwm.GetFrequencyHz());
            // The point and the remembered value both get the rounded frequency, so the next pass
            // sees no change: a request for 60 becomes 76 in both.
            pwm.SetFrequencyHz(GetFrequency(bank));
            mOldPwms[bank] = value;
            mOldFrequency[bank] = GetFrequency(bank);
        }
    }
    Write();
}

void PCA9531::Write()
{
    // A duty beyond the register's range means full or none, never its low byte.
    auto duty = [this](unsigned bank) {
        return static_cast<uint8_t>(std::clamp(mPwms[bank]->Hardware_GetValue(), 0, kFullDuty));
    };
    mI2cDevice->WriteRegisterByte(ADDR_PSC0_REGISTER, mPsc[0]);
    mI2cDevice->WriteRegisterByte(ADDR_PWM0_REGISTER, duty(0));
    mI2cDevice->WriteRegisterByte(ADDR_PSC1_REGISTER, mPsc[1]);
    mI2cDevice->WriteRegisterByte(ADDR_PWM1_REGISTER, duty(1));
    mI2cDevice->WriteRegisterByte(ADDR_LS0_REGISTER, static_cast<uint8_t>(mSelectors & 0xFF));
    mI2cDevice->WriteRegisterByte(ADDR_LS1_REGISTER, static_cast<uint8_t>(mSelectors >> 8));
}
