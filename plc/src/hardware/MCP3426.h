#pragma once

#include "i2c/I2cBus.h"
#include "i2c/I2cDevice.h"
#include "io/AnalogInput.h"
#include "io/AnalogInputConverter.h"
#include "stateMachine/HardwareStateMachine.h"
#include "stateMachine/Timer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// Two-channel delta-sigma ADC. The chip converts one channel at a time; the
// driver switches it between the channels through its configuration byte as
// each channel's mode asks, and shows each channel in counts and in millivolts.
class MCP3426 : public HardwareStateMachine
{
public:
    static constexpr int BIT_NOT_READY = 7;
    static constexpr int BIT_CHANNEL_SEL1 = 6;
    static constexpr int BIT_CHANNEL_SEL0 = 5;
    static constexpr int BIT_CONTINUOUS_CONVERSION_MODE = 4;
    static constexpr int BIT_SAMPLE_RATE_1 = 3;
    static constexpr int BIT_SAMPLE_RATE_0 = 2;
    static constexpr int BIT_GAIN_1 = 1;
    static constexpr int BIT_GAIN_0 = 0;
    static constexpr int CHANNEL_COUNT = 2;

    enum CHANNEL
    {
        CONF_CHANNEL_1 = 0,
        CONF_CHANNEL_2 = 1,
        CONF_CHANNEL_3 = 2,
        CONF_CHANNEL_4 = 4
    };
    enum NBR_BITS
    {
        CONF_12_BITS = 0,
        CONF_14_BITS = 1,
        CONF_16_BITS = 2
    };
    enum GAIN
    {
        CONF_GAIN_X1 = 0,
        CONF_GAIN_X2 = 1,
        CONF_GAIN_X4 = 2,
        CONF_GAIN_X8 = 3
    };

    MCP3426(unsigned char devAddr, I2cBus* bus);

    AnalogInput* GetAnalogInput(int channel);

    // The setters change the requested configuration; the write step sends it.
    void SelectChannel(CHANNEL channel);
    void SetGain(GAIN gain);
    void SetContinuousMode(bool continuous);
    // Also gives the inputs their limits (from the resolution active now) and
    // the converters the millivolts per count of the new resolution.
    void SetResolution(NBR_BITS resolution);
    // These read the active configuration.
    NBR_BITS GetResolution() const;
    CHANNEL GetSelectedChannel() const;
    GAIN GetGain() const;

    void ExecuteHardwareInit() override;
    void ExecuteHardwareRead() override;
    void ExecuteHardwareWrite() override;

private:
    int GetMask() const;
    int GetAbsMaxNumber() const;
    bool IsConfigurationChangeRequested() const;
    void SetRequestedBits(int lowBit, int width, unsigned value);
    bool NeedsProcessing(int channel);
    void ProcessChannel(int channel);

    std::unique_ptr<I2cDevice> mI2cDevice;
    uint8_t mRequestedConfiguration = 0;
    uint8_t mActiveConfiguration = 0;
    std::array<Timer, CHANNEL_COUNT> mUpdateTimer;
    std::array<std::unique_ptr<AnalogInput>, CHANNEL_COUNT> mAnalogInputs;
    std::array<std::unique_ptr<AnalogInputConverter>, CHANNEL_COUNT> mAnalogInputsMv;
    // The last unknown mode logged per channel, so that each is logged once.
    std::array<std::string, CHANNEL_COUNT> mRefusedMode;
};
