/*
 * Runs drivers for port expanders, a PWM chip, a fan controller, a stepper and an ADC against
 * simulated chips, with no hardware. Tests call the drivers' init, write and read steps by hand,
 * then compare either the recorded bus transfers or the simulated chip's registers with exact
 * values. Taking the transfers also empties the record, so a test that cares about one step takes
 * them just before it. FurtherChipsTest offers a plain register chip at 0x20, and tests that need
 * real pin behaviour attach their own at another address; AdcTest keeps one converter and its
 * driver for all its cases.
 */
#include "ChipTestSupport.h"
#include "sim/SimulatedChips.h"
#include "sim/SimulatedI2cBus.h"

#include "hardware/AMC6821.h"
#include "hardware/MAX7315.h"
#include "hardware/MCP23017.h"
#include "hardware/MCP3426.h"
#include "hardware/PCF8575.h"
#include "hardware/TMC2226.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using vqxtest::ByteWrites;
using vqxtest::RawWrites;
using vqxtest::RegisterWrites;
using Bytes = std::vector<uint8_t>;

// The cast is unchecked, so Value must be the type the driver registered under that name; a wrong
// type is undefined behaviour rather than a failed test.
template <typename Value>
Value* ValueOf(DataGroup& group, const std::string& name)
{
    return static_cast<Value*>(group.GetValue(name));
}

class FurtherChipsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mBus.Attach(0x20, &mChip);
        mBus.Connect();
        mBus.SetRecording(true);
    }

    vqxsim::SimulatedI2cBus mBus;
    vqxsim::SimulatedChip mChip;
};

TEST_F(FurtherChipsTest, Mcp23017TakesDirectionsFromTheChipAndWritesBackEveryPin)
{
    vqxsim::SimulatedMcp23017 expander;
    mBus.Attach(0x21, &expander);
    // Set before the driver exists: init must read 0x0F from the chip and make pins 0 to 3 inputs,
    // instead of imposing directions of its own.
    expander.WriteByte(0x00, 0x0F);
    expander.SetPin(0, false);
    MCP23017 chip(0x21, &mBus);
    chip.ExecuteHardwareInit();
    for (unsigned pin = 0; pin < 8; ++pin)
        EXPECT_EQ(chip.GetDigitalIO(pin)->IsAnInput(), pin < 4) << pin;
    EXPECT_FALSE(chip.GetDigitalIO(0)->Get());
    EXPECT_TRUE(chip.GetDigitalIO(1)->Get());

    mBus.TakeTransfers();
    chip.GetDigitalIO(5)->Set(true);
    chip.ExecuteHardwareWrite();
    // 0x2E is 0010 1110: bit 5 is the output just set, bits 1 to 3 are inputs that read high, and
    // bit 0 is the input held low. Input levels are thus written back as they were read, and the
    // untouched second port goes out as 0xFF.
    EXPECT_EQ(ByteWrites(mBus.TakeTransfers()),
              (RegisterWrites{{0x00, 0x0F}, {0x01, 0xFF}, {0x12, 0x2E}, {0x13, 0xFF}}));
}

TEST_F(FurtherChipsTest, Pcf8575HoldsInputsHighAndReadsBothBytes)
{
    vqxsim::SimulatedPcf8575 expander;
    mBus.Attach(0x22, &expander);
    PCF8575 chip(0x22, &mBus);
    chip.GetDigitalIO(0)->SetDirection(IO_DIR::OUTPUT);
    chip.ExecuteHardwareInit();
    // Pin 0 is an output at low, which clears bit 0 of the first byte; the other fifteen pins are
    // inputs and must be written as 1 so that outside signals can pull them down.
    EXPECT_EQ(RawWrites(mBus.TakeTransfers()), (std::vector<Bytes>{{0xFE, 0xFF}}));

    chip.GetDigitalIO(0)->SetDirection(IO_DIR::INPUT);
    // This write releases pin 0 to high. Without it the pin would still be driven low and the read
    // below could not return true.
    chip.ExecuteHardwareWrite();
    // Only pins 0 and 15 stay high, one in each byte, so a read that dropped or swapped bits
    // between the bytes would show.
    for (unsigned pin = 1; pin < 15; ++pin)
        expander.SetPin(pin, false);
    chip.ExecuteHardwareRead();
    EXPECT_TRUE(chip.GetDigitalIO(0)->Get());
    EXPECT_TRUE(chip.GetDigitalIO(15)->Get());
    EXPECT_FALSE(chip.GetDigitalIO(7)->Get());
}

TEST_F(FurtherChipsTest, Max7315SendsTheLogicalIntensityWithinItsRegister)
{
    MAX7315 chip(0x20, &mBus);
    chip.ExecuteHardwareInit();
    // 16 is sent as 0 while 17 passes unchanged, which pins the lower edge of the usable range.
    // 300 must become 255, not its low byte 44.
    const std::pair<int, int> cases[] = {{16, 0}, {17, 17}, {255, 255}, {300, 255}, {-3, 0}};
    for (const auto& [value, sent] : cases)
    {
        chip.GetPwmOutput()->SetValue(value);
        chip.ExecuteHardwareWrite();
        EXPECT_EQ(ByteWrites(mBus.TakeTransfers()), (RegisterWrites{{0x0E, sent}})) << value;
    }
}

TEST_F(FurtherChipsTest, Amc6821ReportsSpeedAndStatusAndKeepsTheDutyInRange)
{
    AMC6821 chip(0x20, &mBus);
    // Values left over from earlier use of the chip: init has to replace them, so bit 1 of
    // register 0x01 and bits 5 and 6 of register 0x00 are gone afterwards.
    mChip.Poke(0x01, 0x02);
    mChip.Poke(0x00, 0x60);
    chip.ExecuteHardwareInit();
    EXPECT_EQ(mChip.Peek(0x20), 0x98);
    EXPECT_EQ(mChip.Peek(0x01), 0x05);
    EXPECT_EQ(mChip.Peek(0x00), 0x09);
    EXPECT_EQ(mChip.Peek(0x04), 0x80);

    // The count is low byte first: 0x1770 is 6000, and 6,000,000 / 6000 gives 1000 rpm. A count of
    // zero, tried below, must report 0 instead of dividing by it.
    mChip.Poke(0x08, 0x70);
    mChip.Poke(0x09, 0x17);
    mChip.Poke(0x02, 0x0A);
    chip.ExecuteHardwareRead();
    EXPECT_EQ(ValueOf<DataValueInteger>(chip, "speedMonitorRPM")->Get(), 1000);
    EXPECT_EQ(ValueOf<DataValueString>(chip, "statusReg1")->Get(), "0x0a");
    mChip.Poke(0x08, 0);
    mChip.Poke(0x09, 0);
    chip.ExecuteHardwareRead();
    EXPECT_EQ(ValueOf<DataValueInteger>(chip, "speedMonitorRPM")->Get(), 0);

    chip.SetFanEnabled(true);
    chip.ExecuteHardwareWrite();
    EXPECT_EQ(mChip.Peek(0x22), 255);
    EXPECT_EQ(mChip.Peek(0x01), 0x07);
    // The low byte of 1000 is 232, so 255 here shows that an oversized request from a peer is not
    // simply cut to eight bits.
    ValueOf<DataValueInteger>(chip, "speedRequested")->DeserializeFromRemote("1000");
    chip.ExecuteHardwareWrite();
    EXPECT_EQ(mChip.Peek(0x22), 255);
    chip.SetFanDisabled();
    chip.ExecuteHardwareWrite();
    EXPECT_EQ(mChip.Peek(0x22), 0);
    // Disabling clears bit 0 and leaves the other two bits of 0x07 set.
    EXPECT_EQ(mChip.Peek(0x01), 0x06);
}

TEST_F(FurtherChipsTest, Tmc2226WritesControlSpeedAndSignedPosition)
{
    TMC2226 chip(0x20, &mBus);
    chip.ExecuteHardwareInit();
    struct Case
    {
        int position;
        int low;
        int high;
    };
    // The position is sent as sign and magnitude, not two's complement: 300 is 0x012C, and -300 is
    // the same with bit 15 set, 0x812C. Zero also carries the sign bit. Magnitudes stop at 0x7FFF,
    // which includes the smallest int, whose negation does not fit in an int.
    for (const Case& c : {Case{300, 0x2C, 0x01}, Case{-300, 0x2C, 0x81}, Case{0, 0x00, 0x80}, Case{100000, 0xFF, 0x7F},
                          Case{std::numeric_limits<int>::min(), 0xFF, 0xFF}})
    {
        ValueOf<DataValueInteger>(chip, "targetPos")->Set(c.position);
        chip.ExecuteHardwareWrite();
        EXPECT_EQ(mChip.Peek(4), c.low) << c.position;
        EXPECT_EQ(mChip.Peek(5), c.high) << c.position;
    }

    ValueOf<DataValueBoolean>(chip, "setEnable")->Set(true);
    ValueOf<DataValueBoolean>(chip, "setDirection")->Set(true);
    ValueOf<DataValueString>(chip, "ctrlMode")->Set("ABS_POS_MOVE");
    ValueOf<DataValueInteger>(chip, "targetSpeed")->Set(0x1234);
    // Drops the writes of the position cases so that the next write step is counted alone.
    mBus.TakeTransfers();
    chip.ExecuteHardwareWrite();
    const RegisterWrites writes = ByteWrites(mBus.TakeTransfers());
    // An assertion, because the indexing below would run past the end of a shorter list. The
    // control byte comes first, then the speed, low byte before high.
    ASSERT_EQ(writes.size(), 5u);
    EXPECT_EQ(writes[0], std::make_pair(1, 0x45));
    EXPECT_EQ(writes[1], std::make_pair(2, 0x34));
    EXPECT_EQ(writes[2], std::make_pair(3, 0x12));
    ValueOf<DataValueString>(chip, "ctrlMode")->Set("SPIN");
    chip.ExecuteHardwareWrite();
    // Changing the mode from ABS_POS_MOVE to SPIN clears only 0x40; the enable and direction
    // settings survive.
    EXPECT_EQ(mChip.Peek(1), 0x05);

    mChip.Poke(0, 0x83);
    chip.ExecuteHardwareRead();
    EXPECT_EQ(ValueOf<DataValueString>(chip, "ctrlState")->Get(), "MOTION_COMPLETE");
    EXPECT_TRUE(ValueOf<DataValueBoolean>(chip, "getIndex")->Get());
    // This status shares only bit 7 with 0x83, yet the state text is expected to stay the same.
    mChip.Poke(0, 0xC0);
    chip.ExecuteHardwareRead();
    EXPECT_EQ(ValueOf<DataValueString>(chip, "ctrlState")->Get(), "MOTION_COMPLETE");
}

class AdcTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mBus.Attach(0x68, &mAdc);
        mChip.ExecuteHardwareInit();
        // Recording starts after init, so the tests see only what their own steps send.
        mBus.SetRecording(true);
    }

    // One loop's read and write steps.
    void Loop()
    {
        mChip.ExecuteHardwareRead();
        mChip.ExecuteHardwareWrite();
    }

    vqxsim::SimulatedI2cBus mBus;
    vqxsim::SimulatedMcp3426 mAdc;
    // Declared after the bus, so the driver is destroyed before the bus it points to.
    MCP3426 mChip{0x68, &mBus};
};

TEST_F(AdcTest, FirstWriteSendsTheConfigurationOnce)
{
    mChip.ExecuteHardwareWrite();
    mChip.ExecuteHardwareWrite();
    EXPECT_EQ(RawWrites(mBus.TakeTransfers()), (std::vector<Bytes>{{0x10}}));
}

TEST_F(AdcTest, TwelveBitReadingsAndNegativeMagnitudes)
{
    mChip.ExecuteHardwareWrite();
    AnalogInput& input = *mChip.GetAnalogInput(0);
    input.SetMode(AnalogInput::MODE_SINGLE);
    const std::pair<int, int> cases[] = {{2047, 2047}, {-1, 1}, {-2048, 2048}, {1500, 1500}};
    for (const auto& [counts, value] : cases)
    {
        mAdc.SetInput(0, counts);
        // A single reading switches the channel off, so each case has to ask for a new one.
        input.SetMode(AnalogInput::MODE_SINGLE);
        Loop();
        EXPECT_EQ(input.GetValue(), value) << counts;
        EXPECT_EQ(input.GetMode(), "OFF");
    }
    // The last case left 1500 counts, and at 12 bits one count is one millivolt.
    EXPECT_EQ(
        static_cast<DataValueDouble*>(static_cast<DataGroup&>(mChip).GetGroup("ai[0]mv")->GetValue("value"))->Get(),
        1500.0);
}

TEST_F(AdcTest, ContinuousReadingIgnoresOneCountOfNoise)
{
    mChip.ExecuteHardwareWrite();
    AnalogInput& input = *mChip.GetAnalogInput(0);
    input.SetContinuousDelay(0);
    mChip.ExecuteHardwareInit(); // restarts the channels' timers with the new delay
    mAdc.SetInput(0, 100);
    Loop();
    ASSERT_EQ(input.GetValue(), 100);
    mAdc.SetInput(0, 101);
    Loop();
    EXPECT_EQ(input.GetValue(), 100);
    // The comparison is with the reported 100, not with the ignored 101: 102 is two counts away
    // and gets through, though it is only one above the previous sample.
    mAdc.SetInput(0, 102);
    Loop();
    EXPECT_EQ(input.GetValue(), 102);
}

TEST_F(AdcTest, SecondChannelIsSwitchedToBeforeItIsRead)
{
    mChip.ExecuteHardwareWrite();
    mChip.GetAnalogInput(0)->SetMode(AnalogInput::MODE_OFF);
    mChip.GetAnalogInput(1)->SetContinuousDelay(0);
    mChip.GetAnalogInput(1)->SetMode(AnalogInput::MODE_SINGLE);
    mAdc.SetInput(1, 321);
    mBus.TakeTransfers();
    // The read step finds the converter still on the other channel, so this loop only sends 0x30,
    // which is 0x10 with the channel bit set. The value arrives in the next loop.
    Loop();
    const auto first = mBus.TakeTransfers();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].bytes, (Bytes{0x30}));
    Loop();
    EXPECT_EQ(mChip.GetAnalogInput(1)->GetValue(), 321);

    mChip.GetAnalogInput(1)->SetMode("FAST"); // not a mode: the channel is not read
    mAdc.SetInput(1, 5);
    Loop();
    EXPECT_EQ(mChip.GetAnalogInput(1)->GetValue(), 321);
}

TEST_F(AdcTest, ResolutionSetsLimitsFromTheActiveOneAndTheRatioFromTheNew)
{
    mChip.ExecuteHardwareWrite();
    mChip.SetResolution(MCP3426::CONF_16_BITS);
    // No write step has run since the change, so 12 bits are still active and the limits stay at
    // 2048, while the ratio is already that of 16 bits: 2048 mV / 32768 counts = 0.0625.
    EXPECT_EQ(mChip.GetAnalogInput(0)->GetMaxValue(), 2048);
    EXPECT_EQ(mChip.GetAnalogInput(1)->GetMinValue(), -2048);
    auto* converter = static_cast<DataGroup&>(mChip).GetGroup("ai[1]mv");
    EXPECT_EQ(static_cast<DataValueDouble*>(converter->GetValue("ratioFromIu"))->Get(), 0.0625);
}

} // namespace
