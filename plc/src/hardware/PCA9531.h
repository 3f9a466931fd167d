#pragma once

#include "i2c/I2cBus.h"
#include "i2c/I2cDevice.h"
#include "io/PwmOutput.h"
#include "stateMachine/HardwareStateMachine.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// Eight-pin LED dimmer used as a two-channel PWM generator: two banks of
// prescaler and duty cycle, and a selector per pin telling what it outputs.
class PCA9531 : public HardwareStateMachine
{
public:
    static constexpr uint8_t ADDR_INPUT_REGISTER = 0;
    static constexpr uint8_t ADDR_PSC0_REGISTER = 0x11;
    static constexpr uint8_t ADDR_PWM0_REGISTER = 0x12;
    static constexpr uint8_t ADDR_PSC1_REGISTER = 0x13;
    static constexpr uint8_t ADDR_PWM1_REGISTER = 0x14;
    static constexpr uint8_t ADDR_LS0_REGISTER = 0x15;
    static constexpr uint8_t ADDR_LS1_REGISTER = 0x16;
    static constexpr unsigned BANK_COUNT = 2;

    enum MODE
    {
        HiZ = 0,
        ON = 1,
        PWM0 = 2,
        PWM1 = 3
    };

    PCA9531(unsigned char devAddr, I2cBus* bus);

    PwmOutput* GetPwm(unsigned bank);
    // Sets the bank's prescaler for the frequency; the point's "frequencyHz" is
    // left alone.
    void SetFrequency(unsigned bank, int hertz);
    int GetFrequency(unsigned bank);
    // Pins above 7 are ignored.
    void SetPinMode(unsigned char pin, MODE mode);

    void ExecuteHardwareInit() override;
    void ExecuteHardwareWrite() override;

private:
    // The whole register image: both banks, then both selector registers.
    void Write();

    std::unique_ptr<I2cDevice> mI2cDevice;
    std::vector<std::unique_ptr<PwmOutput>> mPwms;
    std::array<int, BANK_COUNT> mOldPwms{-1, -1};
    std::array<int, BANK_COUNT> mOldFrequency{-1, -1};
    uint16_t mSelectors = 0;
    std::array<uint8_t, BANK_COUNT> mPsc{0, 0};
};
