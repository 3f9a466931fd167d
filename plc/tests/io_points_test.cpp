/*
 * Tests the logical input and output points alone, with a null pointer where the constructor takes
 * a second argument, so no bus or chip is involved. Each point has a logical side for the program
 * and, for digital and analog outputs, a hardware side for the driver, with reversal applied
 * between the two. The converter sits on top of an analog input and translates counts to units and
 * back, including settings that arrive from a remote peer.
 */
#include "io/AnalogInput.h"
#include "io/AnalogInputConverter.h"
#include "io/AnalogOutput.h"
#include "io/DigitalIO.h"
#include "io/PwmOutput.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

TEST(DigitalIOTest, ReversalSitsBetweenTheLogicalAndTheHardwareSide)
{
    DigitalIO output("dio[4]", nullptr);
    output.SetDirection(IO_DIR::OUTPUT);
    output.SetReverse(true);
    output.Set(true);
    EXPECT_TRUE(output.Get());
    EXPECT_FALSE(output.Hardware_GetState());
    output.Hardware_SetState(true); // the pin side of an output belongs to the point
    EXPECT_FALSE(output.Hardware_GetState());
    // Turning reversal off changes the pin side at once without a new Set, so the point keeps the
    // logical state and applies the reversal when asked.
    output.SetReverse(false);
    EXPECT_TRUE(output.Hardware_GetState());

    DigitalIO input("dio[5]", nullptr);
    input.SetReverse(true);
    // No direction was set, so this also relies on a new point being an input; an output would
    // ignore the call, as above.
    input.Hardware_SetState(false);
    EXPECT_TRUE(input.Get());
    input.SetReverse(false);
    EXPECT_FALSE(input.Get());
}

TEST(AnalogOutputTest, PercentagesScaleToTheFullRangeAndStayWithinIt)
{
    struct Case
    {
        int max;
        bool reverse;
        double percent;
        int logical;
        int hardware;
    };
    // 50 % of 255 is 127.5 and is cut to 127; the reversed hardware value is 255 - 127 = 128.
    // Reversal leaves the logical value alone. Percentages outside 0 to 100 stop at the ends, and
    // NaN, which fails every ordinary range comparison, must come out as 0.
    const Case cases[] = {
        {255, false, 50, 127, 127},
        {4095, false, 50, 2047, 2047},
        {255, true, 50, 127, 128},
        {4095, true, 50, 2047, 2048},
        {255, false, 101, 255, 255},
        {255, false, -5, 0, 0},
        {255, false, std::numeric_limits<double>::quiet_NaN(), 0, 0},
    };
    for (const Case& c : cases)
    {
        AnalogOutput output("analogOutput", nullptr);
        output.SetMaxValue(c.max);
        output.SetReverse(c.reverse);
        output.SetValuePercent(c.percent);
        EXPECT_EQ(output.GetValue(), c.logical) << c.max << " " << c.percent;
        EXPECT_EQ(output.Hardware_GetValue(), c.hardware) << c.max << " " << c.percent;
    }
}

TEST(AnalogOutputTest, PlainValuesAreNotClamped)
{
    AnalogOutput output("analogOutput", nullptr);
    // SetValue keeps 300 as it is, and reversed it becomes 255 - 300 = -45. Limiting to the
    // register's range is therefore left to the chip drivers.
    output.SetValue(300);
    EXPECT_EQ(output.Hardware_GetValue(), 300);
    output.SetReverse(true);
    EXPECT_EQ(output.Hardware_GetValue(), -45);
}

TEST(PwmOutputTest, FrequencyIsClampedIntoTheChipsRange)
{
    PwmOutput pwm("pwm[0]", nullptr, 1, 152, 150);
    const std::pair<int, int> cases[] = {{0, 1}, {500, 152}, {76, 76}};
    for (const auto& [requested, stored] : cases)
    {
        pwm.SetFrequencyHz(requested);
        EXPECT_EQ(pwm.GetFrequencyHz(), stored) << requested;
    }
}

TEST(AnalogInputTest, TriggersFireAtTheThresholdAndSwitchTheInputOff)
{
    AnalogInput input("ai[0]", nullptr);
    input.SetTriggerValue(100);
    input.SetMode(AnalogInput::MODE_TRIGGER_HIGH);
    input.SetValue(99);
    EXPECT_FALSE(input.IsTriggered());
    EXPECT_EQ(input.GetMode(), "TRIGGER_HIGH");
    // The threshold itself counts: 99 does not fire, 100 does. Firing also switches the mode to
    // OFF, so the trigger has to be armed again before the next use.
    input.SetValue(100);
    EXPECT_TRUE(input.IsTriggered());
    EXPECT_EQ(input.GetMode(), "OFF");

    input.SetMode(AnalogInput::MODE_TRIGGER_LOW);
    // Once armed again the input no longer reports the earlier trigger, and the low trigger
    // likewise fires at exactly 100.
    input.SetValue(101);
    EXPECT_FALSE(input.IsTriggered());
    input.SetValue(100);
    EXPECT_TRUE(input.IsTriggered());

    input.SetMode(AnalogInput::MODE_SINGLE);
    input.SetValue(5);
    EXPECT_EQ(input.GetMode(), "OFF");
    EXPECT_EQ(input.GetValue(), 5);
}

TEST(AnalogInputConverterTest, ShowsCountsInUnitsAndTakesPeerSettingsBack)
{
    AnalogInput input("ai[0]", nullptr);
    AnalogInputConverter converter("ai[0]mv", &input);
    converter.SetOffsetIu(-10);
    converter.SetRatioFromIu(0.25);
    input.SetValue(110);
    // The offset is added before scaling: (110 - 10) * 0.25 = 25. The way back is 25 / 0.25 + 10 =
    // 110.
    EXPECT_DOUBLE_EQ(converter.ConvertFromIu(110), 25.0);
    EXPECT_EQ(converter.ConvertToIu(25.0), 110);

    DataGroup* group = &converter;
    group->GetValue("triggerValue")->DeserializeFromRemote("25");
    group->GetValue("mode")->DeserializeFromRemote("TRIGGER_LOW");
    // Values from a peer only land in the converter's own fields; SyncData carries them to the
    // input, with the trigger value converted from units to counts.
    converter.SyncData();
    EXPECT_EQ(input.GetTriggerValue(), 110);
    EXPECT_EQ(input.GetMode(), "TRIGGER_LOW");

    // A mode outside the five is refused: the input keeps its own.
    group->GetValue("mode")->DeserializeFromRemote("FAST");
    // Converted to counts this is far beyond an int, so it must stop at the largest int; casting
    // it directly would be undefined.
    group->GetValue("triggerValue")->DeserializeFromRemote("1e300");
    converter.SyncData();
    EXPECT_EQ(input.GetMode(), "TRIGGER_LOW");
    // The refused text is also replaced in the converter, so the peer sees the mode that is really
    // in force.
    EXPECT_EQ(group->GetValue("mode")->SerializeForRemote(), "TRIGGER_LOW");
    EXPECT_EQ(input.GetTriggerValue(), std::numeric_limits<int>::max());
}

} // namespace
