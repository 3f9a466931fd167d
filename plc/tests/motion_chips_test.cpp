/*
 * Tests the drivers of the three motion board chips, an I/O expander, a PWM chip and a DAC,
 * against their simulations. Most tests call the drivers' steps directly and compare the recorded
 * writes, which fixes both the order of registers and how often they are sent: the expander's
 * outputs and the PWM registers go out on every write step, the expander's directions and the DAC
 * value only on a change. The last test lets a state machine runner drive the expander through
 * loss and return of the chip.
 */
#include "ChipTestSupport.h"
#include "sim/SimulatedChips.h"
#include "sim/SimulatedI2cBus.h"

#include "hardware/DAC121C081.h"
#include "hardware/PCA9531.h"
#include "hardware/PCA9557.h"
#include "stateMachine/StateMachineRunner.h"

#include <gtest/gtest.h>

namespace
{
using vqxtest::ByteWrites;
using vqxtest::RawWrites;
using vqxtest::RegisterWrites;
using Bytes = std::vector<uint8_t>;

class MotionChipsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mBus.Attach(0x1A, &mDio);
        mBus.Attach(0x63, &mPwm);
        mBus.Attach(0x0D, &mDac);
        mBus.SetRecording(true);
    }

    vqxsim::SimulatedI2cBus mBus;
    vqxsim::SimulatedPca9557 mDio;
    vqxsim::SimulatedPca9531 mPwm;
    vqxsim::SimulatedDac121C081 mDac;
};

TEST_F(MotionChipsTest, ExpanderWritesDirectionOnChangeAndOutputsEveryLoop)
{
    PCA9557 chip(0x1A, &mBus);
    EXPECT_EQ(chip.GetStateMachineName(), "PCA9557@0x1a");
    chip.ExecuteHardwareInit();
    // Register 2 is the polarity inversion, cleared because the driver does its own reversal; 0xFF
    // in register 3 makes every pin an input, and the outputs are set low.
    EXPECT_EQ(ByteWrites(mBus.TakeTransfers()), (RegisterWrites{{2, 0x00}, {3, 0xFF}, {1, 0x00}}));

    chip.GetDigitalIO(4)->SetDirection(IO_DIR::OUTPUT);
    chip.GetDigitalIO(4)->Set(true);
    chip.ExecuteHardwareWrite();
    chip.ExecuteHardwareWrite();
    // Clearing bit 4 of 0xFF gives 0xEF and makes that pin an output. The second write step
    // repeats only the output register.
    EXPECT_EQ(ByteWrites(mBus.TakeTransfers()), (RegisterWrites{{3, 0xEF}, {1, 0x10}, {1, 0x10}}));
    EXPECT_EQ(mDio.Peek(1), 0x10);

    // A reversed input whose pin is low reads as active.
    chip.GetDigitalIO(5)->SetReverse(true);
    mDio.SetPin(5, false);
    chip.ExecuteHardwareRead();
    EXPECT_TRUE(chip.GetDigitalIO(5)->Get());
    EXPECT_TRUE(chip.GetDigitalIO(6)->Get()); // not reversed: its high pin reads true
}

TEST_F(MotionChipsTest, PwmWritesItsWholeRegisterImageEveryLoop)
{
    PCA9531 chip(0x63, &mBus);
    chip.SetPinMode(0, PCA9531::PWM0);
    chip.SetPinMode(7, PCA9531::PWM1);
    chip.SetPinMode(8, PCA9531::ON); // no such pin
    chip.ExecuteHardwareInit();
    // The registers are 1 to 6 with 0x10 added, the chip's auto-increment flag, which is why Peek
    // below uses the plain numbers. Each pin has two mode bits, four pins to a register: pin 0 on
    // PWM0 is binary 10 at the bottom of register 5, and pin 7 on PWM1 is binary 11 at the top of
    // register 6. The mode for pin 8 must change nothing.
    const RegisterWrites image = {{0x11, 0}, {0x12, 0}, {0x13, 0}, {0x14, 0}, {0x15, 0x02}, {0x16, 0xC0}};
    EXPECT_EQ(ByteWrites(mBus.TakeTransfers()), image);

    chip.GetPwm(1)->SetValuePercent(50);
    chip.ExecuteHardwareWrite();
    chip.ExecuteHardwareWrite();
    RegisterWrites twice = {{0x11, 0}, {0x12, 0}, {0x13, 0}, {0x14, 127}, {0x15, 0x02}, {0x16, 0xC0}};
    twice.insert(twice.end(), twice.begin(), twice.end());
    EXPECT_EQ(ByteWrites(mBus.TakeTransfers()), twice);
    EXPECT_EQ(mPwm.Peek(4), 127);

    chip.SetPinMode(3, PCA9531::ON);
    chip.ExecuteHardwareWrite();
    // Pin 3 uses the top two bits of register 5: ON is 01 there, or 0x40, added to the 0x02 of pin
    // 0.
    EXPECT_EQ(mPwm.Peek(5), 0x42);
}

TEST_F(MotionChipsTest, PwmDutyBeyondTheRegisterIsFullNotItsLowByte)
{
    PCA9531 chip(0x63, &mBus);
    chip.ExecuteHardwareInit();
    // The low byte of 300 would be 44, a weak output instead of full; that of -20 would be 236,
    // nearly full instead of off.
    chip.GetPwm(0)->SetValue(300);
    chip.GetPwm(1)->SetValue(-20);
    chip.ExecuteHardwareWrite();
    EXPECT_EQ(mPwm.Peek(2), 255);
    EXPECT_EQ(mPwm.Peek(4), 0);
}

TEST_F(MotionChipsTest, PwmFrequencyBecomesTheOneThePrescalerReaches)
{
    PCA9531 chip(0x63, &mBus);
    chip.ExecuteHardwareInit();
    // The starting 150 is reported as it stands after init; the cases below show a changed
    // frequency being replaced by the one reached.
    EXPECT_EQ(chip.GetPwm(0)->GetFrequencyHz(), 150);
    // The divider is 152 / requested in whole numbers: 100 gives 1 and so 152 Hz, 70 gives 2 and
    // 76 Hz, 50 gives 3 and, cut to an integer, 50 Hz. The register holds the divider less one.
    const std::pair<int, int> cases[] = {{100, 152}, {70, 76}, {50, 50}, {1, 1}};
    for (const auto& [requested, reached] : cases)
    {
        chip.GetPwm(1)->SetFrequencyHz(requested);
        chip.ExecuteHardwareWrite();
        EXPECT_EQ(chip.GetPwm(1)->GetFrequencyHz(), reached) << requested;
        EXPECT_EQ(mPwm.Peek(3), 152 / reached - 1) << requested;
    }

    // The driver prints the requested frequency and the prescaler: 1 Hz needs 152 - 1 = 151, which
    // is 0x0097.
    testing::internal::CaptureStdout();
    chip.SetFrequency(0, 152);
    chip.SetFrequency(1, 1);
    chip.SetFrequency(1, 0); // no prescaler divides by zero: the slowest is taken
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Channel 0 = 152 = 0x0000\nChannel 1 = 1 = 0x0097\nChannel 1 = 0 = 0x0097\n");
    EXPECT_EQ(chip.GetFrequency(1), 1);
}

TEST_F(MotionChipsTest, DacSendsTwelveBitsOnlyWhenTheValueChanges)
{
    DAC121C081 chip(0x0D, &mBus);
    chip.ExecuteHardwareInit();
    EXPECT_EQ(chip.GetAnalogOutput()->GetMaxValue(), 4095);
    // High byte first, with values outside 0 to 4095 held at the nearest end. The order matters:
    // each case must send something other than the one before, or the driver would rightly stay
    // silent; 4096 straight after 4095 would send nothing.
    const std::pair<int, Bytes> cases[] = {
        {4095, {0x0F, 0xFF}}, {0, {0x00, 0x00}}, {1023, {0x03, 0xFF}}, {4096, {0x0F, 0xFF}}, {-1, {0x00, 0x00}}};
    for (const auto& [value, bytes] : cases)
    {
        chip.GetAnalogOutput()->SetValue(value);
        chip.ExecuteHardwareWrite();
        chip.ExecuteHardwareWrite();
        EXPECT_EQ(RawWrites(mBus.TakeTransfers()), std::vector<Bytes>{bytes}) << value;
    }
}

TEST_F(MotionChipsTest, ChipThatDisappearsCyclesThroughInitAndComesBackConfigured)
{
    PCA9557 chip(0x1A, &mBus);
    StateMachineRunner runner("runner", 10);
    runner.AddStateMachine(&chip);
    // The runner test is the one that connects the bus; the direct driver calls above do without
    // it.
    mBus.Connect();
    runner.ExecuteStates();
    EXPECT_TRUE(chip.IsCurrentStateIs("READY"));

    mBus.SetPresent(0x1A, false);
    // Several passes without the chip, so that the driver goes on failing and retrying without
    // ever claiming to be ready.
    for (int loop = 0; loop < 5; ++loop)
    {
        runner.ExecuteStates();
        EXPECT_FALSE(chip.IsReady());
    }
    mDio.Poke(2, 0xF0); // as after a power cycle of the chip
    mBus.SetPresent(0x1A, true);
    runner.ExecuteStates();
    EXPECT_TRUE(chip.IsCurrentStateIs("READY"));
    // Reaching READY is not enough: the polarity register must have been cleared again, or the
    // upper four pins would read inverted.
    EXPECT_EQ(mDio.Peek(2), 0x00);
}

} // namespace
