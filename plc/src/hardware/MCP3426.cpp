/*
 * Reads the channels of an ADC that converts one selected channel at a time. Two configuration
 * bytes tie the steps together: the setters change mRequestedConfiguration, and
 * ExecuteHardwareWrite sends it and copies it to mActiveConfiguration, which the getters decode.
 * Switching channels therefore spans several steps: ProcessChannel requests the channel, the write
 * step switches the chip, and a later read step fetches the count. ExecuteHardwareInit has to run
 * first to set up the device, the requested settings and the timers.
 */
#include "hardware/MCP3426.h"

#include <cstdlib>
#include <syslog.h>

namespace
{
// Only the first two bytes are used, the count with its high byte first.
constexpr uint8_t kConversionBytes = 3;
// Millivolts per count at 12, 14 and 16 bits.
constexpr double kMvPerCount[] = {1.0, 0.25, 0.0625};
} // namespace

MCP3426::MCP3426(unsigned char devAddr, I2cBus* bus)
    : HardwareStateMachine("MCP3426@" + I2cDevice::IntToHex(devAddr)),
      mI2cDevice(std::make_unique<I2cDevice>(devAddr, bus))
{
    for (int channel = 0; channel < CHANNEL_COUNT; ++channel)
    {
        const std::string name = "ai[" + std::to_string(channel) + "]";
        mAnalogInputs[channel] = std::make_unique<AnalogInput>(name, this);
        mAnalogInputsMv[channel] = std::make_unique<AnalogInputConverter>(name + "mv", mAnalogInputs[channel].get());
        AddGroup(mAnalogInputs[channel].get());
        AddGroup(mAnalogInputsMv[channel].get());
    }
}

AnalogInput* MCP3426::GetAnalogInput(int channel)
{
    return mAnalogInputs.at(channel).get();
}

void MCP3426::SetRequestedBits(int lowBit, int width, unsigned value)
{
    // With lowBit 2 and width 2 the mask is 3 << 2 = 0x0C; value 1 lands as 0x04 and the bits
    // outside the mask stay. Bits of value beyond the width are cut off.
    const unsigned mask = ((1u << width) - 1) << lowBit;
    mRequestedConfiguration = static_cast<uint8_t>((mRequestedConfiguration & ~mask) | ((value << lowBit) & mask));
}

void MCP3426::SelectChannel(CHANNEL channel)
{
    SetRequestedBits(BIT_CHANNEL_SEL0, 2, static_cast<unsigned>(channel) & 3u);
}

void MCP3426::SetGain(GAIN gain)
{
    SetRequestedBits(BIT_GAIN_0, 2, gain);
}

void MCP3426::SetContinuousMode(bool continuous)
{
    SetRequestedBits(BIT_CONTINUOUS_CONVERSION_MODE, 1, continuous ? 1 : 0);
}

void MCP3426::SetResolution(NBR_BITS resolution)
{
    SetRequestedBits(BIT_SAMPLE_RATE_0, 2, resolution);
    const int half = GetAbsMaxNumber();
    for (int channel = 0; channel < CHANNEL_COUNT; ++channel)
    {
        mAnalogInputs[channel]->SetMaxValue(half);
        mAnalogInputs[channel]->SetMinValue(-half);
        // The table is indexed by the setting itself, so its order must follow NBR_BITS. Each
        // entry spans the same 2048 mV: 2048 * 1, 8192 * 0.25 and 32768 * 0.0625.
        mAnalogInputsMv[channel]->SetRatioFromIu(kMvPerCount[resolution]);
    }
}

MCP3426::NBR_BITS MCP3426::GetResolution() const
{
    // Decoded from the byte last sent, so a new resolution shows here only after the write step.
    return static_cast<NBR_BITS>((mActiveConfiguration >> BIT_SAMPLE_RATE_0) & 3);
}

MCP3426::CHANNEL MCP3426::GetSelectedChannel() const
{
    return static_cast<CHANNEL>((mActiveConfiguration >> BIT_CHANNEL_SEL0) & 3);
}

MCP3426::GAIN MCP3426::GetGain() const
{
    return static_cast<GAIN>((mActiveConfiguration >> BIT_GAIN_0) & 3);
}

int MCP3426::GetMask() const
{
    switch (GetResolution())
    {
    case CONF_12_BITS:
        return 0x0FFF;
    case CONF_14_BITS:
        return 0x3FFF;
    default:
        return 0xFFFF;
    }
}

int MCP3426::GetAbsMaxNumber() const
{
    // Half the code range: at 12 bits 0x0FFF + 1 = 4096 gives 2048.
    return (GetMask() + 1) / 2;
}

bool MCP3426::IsConfigurationChangeRequested() const
{
    return mRequestedConfiguration != mActiveConfiguration;
}

void MCP3426::ExecuteHardwareInit()
{
    mI2cDevice->Init();
    SetResolution(CONF_12_BITS);
    SetGain(CONF_GAIN_X1);
    SelectChannel(CONF_CHANNEL_1);
    SetContinuousMode(true);
    for (int channel = 0; channel < CHANNEL_COUNT; ++channel)
        mUpdateTimer[channel].ResetTimer(mAnalogInputs[channel]->GetContinuousDelay());
}

void MCP3426::ExecuteHardwareRead()
{
    for (int channel = 0; channel < CHANNEL_COUNT; ++channel)
    {
        if (NeedsProcessing(channel))
            ProcessChannel(channel);
        mAnalogInputsMv[channel]->SyncData();
    }
}

bool MCP3426::NeedsProcessing(int channel)
{
    const std::string mode = mAnalogInputs[channel]->GetMode();
    if (!AnalogInput::IsKnownMode(mode))
    {
        // An unknown mode reads nothing, like "OFF".
        if (mode != mRefusedMode[channel])
            syslog(LOG_WARNING, "%s: unknown mode \"%s\" of channel %d\n", mName.c_str(), mode.c_str(), channel);
        // Remembering the refused name keeps the warning from repeating in each loop; a known mode
        // clears it, so the same bad name is then reported again.
        mRefusedMode[channel] = mode;
        return false;
    }
    mRefusedMode[channel].clear();
    if (mode == AnalogInput::MODE_OFF)
        return false;
    // A continuous channel waits for its timer; the other known modes except OFF are read in each
    // loop.
    if (mode == AnalogInput::MODE_CONTINUOUS)
        return mUpdateTimer[channel].IsTimedOut();
    return true;
}

void MCP3426::ProcessChannel(int channel)
{
    if (GetSelectedChannel() != channel && !IsConfigurationChangeRequested())
    {
        // The write step switches the chip; a later loop reads the channel.
        SelectChannel(static_cast<CHANNEL>(channel));
        return;
    }
    const std::string bytes = mI2cDevice->Read(kConversionBytes);
    // The casts keep a byte of 0x80 or more from being sign-extended, and the mask drops bits
    // above the resolution. At 12 bits the bytes 0xFF 0xFB mask to 4091, which exceeds 2048 and
    // turns into 5 below.
    int count = ((static_cast<unsigned char>(bytes[0]) << 8) | static_cast<unsigned char>(bytes[1])) & GetMask();
    // A negative input reads as its magnitude.
    if (count > GetAbsMaxNumber())
        count = (-count) & GetMask();

    AnalogInput& input = *mAnalogInputs[channel];
    const bool continuous = input.GetMode() == AnalogInput::MODE_CONTINUOUS;
    // In continuous mode a change of one count is ignored: 100 stays at a reading of 101 and is
    // replaced at 102. Other modes store any change.
    const int threshold = continuous ? 1 : 0;
    if (std::abs(count - input.GetValue()) > threshold)
        input.SetValue(count);
    // Restarted only after a read, so a channel still waiting for the switch stays timed out and
    // is tried again in the next loop.
    if (continuous)
        mUpdateTimer[channel].ResetTimer(input.GetContinuousDelay());
}

void MCP3426::ExecuteHardwareWrite()
{
    if (!IsConfigurationChangeRequested())
        return;
    // The explicit length makes a configuration byte of 0 still go out as one byte.
    mI2cDevice->Write(std::string(1, static_cast<char>(mRequestedConfiguration)));
    mActiveConfiguration = mRequestedConfiguration;
}
