// The value, command and image bindings: what their widgets carry when a page is
// published, what they send when their parameter changes, and what the panel's
// writes do to the parameter.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "NAngle.h"
#include "NBoolParam.h"
#include "NDoubleParam.h"
#include "NStringParam.h"
#include "NThread.h"
#include "NUIAngleParam.h"
#include "NUIBoolParam.h"
#include "NUIButtonParam.h"
#include "NUIDoubleParam.h"
#include "NUIIntParam.h"
#include "NUIStringParam.h"
#include "NUserManagement.h"
#include "NUxAngle.h"
#include "NUxBool.h"
#include "NUxCommand.h"
#include "NUxDouble.h"
#include "NUxImage.h"
#include "NUxInteger.h"
#include "NUxString.h"
#include "PanelTest.h"
#include "ThreadState.h"

using hmitest::WaitUntil;

namespace
{
// Counts the notifications of a subject.
class Counter : public NObserver
{
public:
    void UpdateObserver(NObservable*, void*) override { ++count; }
    // Atomic because a panel write can notify from a setter's thread while the test reads the
    // count on its own.
    std::atomic<int> count{0};
};

// These parameters have no label, unit or visibility of their own. The binding leaves such fields
// empty or unset and gives addresses to the value, the default and, for numbers, the limits.
TEST(ValueWidgetTest, PlainKindsCarryValueAndDefaultOnly)
{
    NBoolParam flag;
    flag.Init(true, "Flag");
    NUxBool binding(&flag, "amqp://page_plain");
    EXPECT_TRUE(binding.currentValue.value);
    EXPECT_EQ(binding.currentValue.value_URI, "amqp://page_plain_Flag_Value");
    EXPECT_EQ(binding.defaultValue.value_URI, "amqp://page_plain_Flag_DefaultValue");
    EXPECT_TRUE(binding.__isset.defaultValue);
    EXPECT_EQ(binding.label.value, "");
    EXPECT_FALSE(binding.label.__isset.value_URI);
    EXPECT_FALSE(binding.readonly.value);
    EXPECT_FALSE(binding.disable.value);
    EXPECT_FALSE(binding.disable.__isset.value_URI);
    // Visibility is not set at all, unlike disable above, which is carried as false but without an
    // address.
    EXPECT_FALSE(binding.__isset.visible);

    NStringParam text;
    text.Init("abc", "Text");
    NUxString textBinding(&text, "amqp://page_plain");
    EXPECT_EQ(textBinding.label.value, "");
    EXPECT_FALSE(textBinding.label.__isset.value_URI);
    EXPECT_EQ(textBinding.currentValue.value, "abc");

    NDoubleParam ratio;
    ratio.Init(0.5, 0, 1, "Ratio");
    NUxDouble ratioBinding(&ratio, "amqp://page_plain");
    // No precision was set here, so 6 digits apply; the offset in the next test sets 3 and gets 3.
    EXPECT_EQ(ratioBinding.numDigits, 6);
    EXPECT_EQ(ratioBinding.maxValue.value_URI, "amqp://page_plain_Ratio_MaxValue");
    EXPECT_FALSE(ratioBinding.__isset.unit);
}

TEST(ValueWidgetTest, PanelKindsCarryTheirAttributesUnderTheirUris)
{
    NUIIntParam speed;
    // The arguments are value, minimum, maximum and name, so the speed is 40 within 10 to 90.
    speed.Init(40, 10, 90, "Speed");
    speed.SetUILabel("Chuck speed");
    speed.SetUnit(NUIParam::UNIT_MM_PER_S);
    speed.SetEnabled(false);
    NUxInteger binding(&speed, "amqp://page_attr");
    const std::string p = "amqp://page_attr_Speed_";
    const std::vector<std::pair<const UxString*, std::pair<std::string, std::string>>> texts = {
        {&binding.label, {"Chuck speed", p + "UILabel"}}, {&binding.unit, {"mm/s", p + "Unit"}}};
    for (const auto& text : texts)
    {
        EXPECT_EQ(text.first->value, text.second.first);
        EXPECT_EQ(text.first->value_URI, text.second.second);
    }
    EXPECT_EQ(binding.currentValue.value, 40);
    EXPECT_EQ(binding.minValue.value, 10);
    EXPECT_EQ(binding.maxValue.value, 90);
    EXPECT_EQ(binding.maxValue.value_URI, p + "MaxValue");
    // The parameter holds "enabled" and the widget holds "disable", so SetEnabled(false) arrives
    // as true.
    EXPECT_TRUE(binding.disable.value);
    EXPECT_EQ(binding.disable.value_URI, p + "Disable");
    EXPECT_TRUE(binding.visible.value);
    EXPECT_EQ(binding.visible.value_URI, p + "Visible");
    EXPECT_TRUE(binding.defaultPosEntry.value);
    EXPECT_FALSE(binding.readonly.__isset.value_URI);

    NUIDoubleParam unnamed;
    unnamed.Init(1.5, 0, 10, "Offset");
    // When the binding is built, the label "(none)" is replaced by the parameter's name, here
    // "Offset".
    unnamed.SetUILabel("(none)");
    unnamed.SetPrecision(3);
    // With option 1 set, defaultPosEntry is false; the speed above leaves its options alone and
    // gets true.
    unnamed.SetFormatOptions(1);
    NUxDouble doubleBinding(&unnamed, "amqp://page_attr");
    EXPECT_EQ(doubleBinding.label.value, "Offset");
    EXPECT_EQ(doubleBinding.numDigits, 3);
    EXPECT_FALSE(doubleBinding.defaultPosEntry.value);
}

TEST(ValueWidgetTest, AnglesAreShownInDegreesDefaultIncluded)
{
    NUIAngleParam axis;
    // The parameter holds radians and the widget shows degrees: pi / 2 becomes 90 and the maximum
    // pi becomes 180.
    axis.InitAngle(NAngle(M_PI / 2), NAngle(0), NAngle(M_PI), "Axis");
    // Text is read as degrees. Taken as radians, 45 would be shown as about 2578.
    axis.SetDefaultValueAsString("45");
    NUxAngle binding(&axis, "amqp://page_angle");
    EXPECT_DOUBLE_EQ(binding.currentValue.value, 90);
    EXPECT_DOUBLE_EQ(binding.minValue.value, 0);
    EXPECT_DOUBLE_EQ(binding.maxValue.value, 180);
    EXPECT_DOUBLE_EQ(binding.defaultValue.value, 45);
    EXPECT_FALSE(binding.__isset.defaultPosEntry);
    EXPECT_EQ(binding.label.value, "Axis");
}

TEST(ValueWidgetTest, AssignedBindingFollowsItsParameterAfterTheSourceIsGone)
{
    {
        // Built and destroyed without a parameter: the destructor must cope with having nothing to
        // let go of.
        NUxInteger unbound;
    }
    NIntParam count;
    count.Init(1, 0, 100, "Count");
    NUxInteger target;
    {
        NUxInteger source(&count, "amqp://page_assign");
        // The assignment must register the target with the parameter in its own right. If it
        // copied only the fields, the 7 set below would never arrive once the source is destroyed.
        target = source;
    }
    EXPECT_EQ(target.currentValue.value, 1);
    EXPECT_EQ(target.currentValue.value_URI, "amqp://page_assign_Count_Value");
    count.SetValue(7);
    // Read without waiting, so the notification has to be finished when SetValue returns.
    EXPECT_EQ(target.currentValue.value, 7);
}

// Holds a notification inside its call of the binding, before the binding's
// own part takes the lock, until the test lets it go on.
class HeldInteger : public NUxInteger
{
public:
    using NUxInteger::NUxInteger;
    using NUxInteger::Unbind;

    void UpdateObserver(NObservable* source, void* data) override
    {
        // Calling an empty std::function throws, so a binding without a hold goes straight on to
        // the base class.
        if (mHold)
            mHold();
        NUxInteger::UpdateObserver(source, data);
    }

    // Set it before another thread can notify the binding, as nothing guards it.
    std::function<void()> mHold;
};

// A page lets go of its bindings on a panel thread while the cycle tells their
// parameters of a change: the letting go waits for that call, and the call
// takes the binding's lock, so the lock is not held while waiting.
TEST(ValueWidgetTest, ABindingLetGoWhileItsParameterIsToldOnAnotherThreadReturns)
{
    NIntParam count;
    count.Init(0, 0, 100, "Count");
    HeldInteger binding(&count, "amqp://page_threads");
    std::atomic<bool> inside{false};
    std::atomic<bool> unbound{false};
    // Zero means that the unbinding thread has not yet given its id.
    std::atomic<pid_t> unbinder{0};
    // Keeps the notification open until the other thread sleeps inside Unbind, or has already
    // returned from it. Only then does the call go on and take the binding's lock. If Unbind slept
    // with that lock held, each thread would wait for the other and unbound would never become
    // true.
    binding.mHold = [&] {
        inside = true;
        WaitUntil([&] { return unbound || (unbinder != 0 && ThreadSleeps(unbinder)); });
    };
    std::thread cycle([&] { count.SetValue(1); });
    // The unbinding thread starts only once the notification is inside the binding; otherwise
    // Unbind could finish first and the two would never meet.
    ASSERT_TRUE(WaitUntil([&] { return inside.load(); }));
    std::thread panel([&] {
        // Taken on the thread itself and before Unbind, because the hold needs this id to see the
        // thread sleep.
        unbinder = gettid();
        binding.Unbind();
        unbound = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return unbound.load(); }));
    panel.join();
    cycle.join();
    // Unbind has also taken the binding off the parameter's list, so later changes no longer reach
    // it.
    EXPECT_EQ(count.CountObservers(), 0u);
}

class ValueSendTest : public PanelTest
{
};

TEST_F(ValueSendTest, OnlyChangedFieldsTravelAndALabelLeftAsNoneIsSentAsIs)
{
    NUIIntParam same;
    same.Init(3, 0, 10, "Same");
    NUIDoubleParam offset;
    offset.Init(1.0, 0, 10, "Offset");
    offset.SetUILabel("(none)");
    NUxInteger sameBinding(&same, "amqp://sends");
    NUxDouble offsetBinding(&offset, "amqp://sends");

    // Sets the value already held, so nothing may be sent for it.
    same.SetValue(3);
    offset.SetValue(1.0000001);
    // A move below the parameter's own threshold notifies nobody; a visible one does.
    offset.SetValue(1.5);
    // The binding was built with the name "Offset" as its label, while the parameter still holds
    // "(none)". The first notification therefore sends the label as changed, ahead of the value.
    EXPECT_EQ(Sent("sends_"), std::make_pair(std::string("amqp://sends_Offset_UILabel"), std::string("(none)")));
    EXPECT_EQ(Sent("sends_"), std::make_pair(std::string("amqp://sends_Offset_Value"), std::string("1.500000")));
    // "sends_" matches both bindings, so this also shows that setting 3 again sent nothing.
    EXPECT_TRUE(NothingMoreSent("sends_"));
}

TEST_F(ValueSendTest, DisableFollowsTheUserLevelOfALockedParameter)
{
    NUserManagement* users = NUserManagement::GetInstance();
    users->UserLevel.SetValue(2);
    NUIBoolParam expert;
    expert.Init(false, "Expert");
    // The parameter is open from level 2 upwards: at 2 disable is false, at 1 it becomes true.
    expert.mMinUserLevel = 2;
    NUxBool binding(&expert, "amqp://level");
    EXPECT_FALSE(binding.disable.value);
    // The parameter itself does not change here; the message comes from the binding following the
    // user level as well.
    users->UserLevel.SetValue(1);
    EXPECT_EQ(Sent("level_"), std::make_pair(std::string("amqp://level_Expert_Disable"), std::string("true")));
    users->UserLevel.SetValue(2);
    EXPECT_EQ(Sent("level_"), std::make_pair(std::string("amqp://level_Expert_Disable"), std::string("false")));
    // The binding still follows its parameter's attributes.
    expert.SetVisible(false);
    EXPECT_EQ(Sent("level_"), std::make_pair(std::string("amqp://level_Expert_Visible"), std::string("false")));
    // Puts the shared level back to 0, so that it does not carry over into later tests.
    users->UserLevel.SetValue(0);
}

TEST_F(ValueSendTest, AnAngleDefaultTypedInDegreesIsStoredInRadians)
{
    NUIAngleParam axis;
    axis.InitAngle(NAngle(0), NAngle(0), NAngle(M_PI), "Axis");
    NUxAngle binding(&axis, "amqp://angledefault");
    mPanel->peer->Send("amqp://angledefault_Axis_DefaultValue", "30");
    // 30 degrees are pi / 6, about 0.5236 radians. The tolerance allows for rounding in the
    // conversion.
    ASSERT_TRUE(WaitUntil([&] { return std::fabs(axis.GetDefaultValue() - M_PI / 6) < 1e-9; }));
    // A new default notifies nobody: the write is answered with the default as held.
    EXPECT_EQ(Sent("angledefault_"),
              std::make_pair(std::string("amqp://angledefault_Axis_DefaultValue"), std::string("30.000000")));
    // Outgoing values are converted too: the parameter holds about 1.0472 and the panel gets 60.
    axis.SetDegrees(60);
    EXPECT_EQ(Sent("angledefault_"),
              std::make_pair(std::string("amqp://angledefault_Axis_Value"), std::string("60.000000")));
}

TEST_F(ValueSendTest, ButtonWithoutTargetTakesNonEmptyPressesOnItsOwnValue)
{
    NUIButtonParam start;
    start.SetName("StartBtn");
    start.SetUILabel("START");
    // With no target binding, the button's address is built from its own name.
    NUxCommand binding(&start, "amqp://page_btn", nullptr);
    EXPECT_EQ(binding.commandType, UxCommandType::SET_VALUE);
    EXPECT_EQ(binding.value_URI, "amqp://page_btn_StartBtn_Value");
    // No action value was set, so the name "StartBtn" stands in for it; the label "START" is only
    // what is shown.
    EXPECT_EQ(binding.valueData.value, "StartBtn");
    EXPECT_EQ(binding.valueData.value_URI, "amqp://page_btn_StartBtn_ActionValue");
    EXPECT_EQ(binding.label.value_URI, "amqp://page_btn_StartBtn_UILabel");
    EXPECT_EQ(binding.bgColor.value, "bg-white");

    Counter presses;
    start.AddObserver(&presses);
    HmiToParamBroker* broker = HmiToParamBroker::GetInstance();
    const uint64_t at = NThread::GetTickMs() + 100000;
    // The writes go straight to the broker so that the test can choose their ticks. They lie 1000
    // apart, which keeps the second clear of the spacing between writes.
    broker->ReceiveWrite(binding.value_URI, "", at);
    broker->ReceiveWrite(binding.value_URI, "StartBtn", at + 1000);
    EXPECT_TRUE(WaitUntil([&] { return start.ToString() == "StartBtn"; }));
    // The setter tells the observers after it stored the value, and the empty
    // press's setter may still run after the second one ended.
    EXPECT_TRUE(HmiToParamBroker::WaitForSetters(std::chrono::seconds(10)));
    // Two presses but one notification: the empty one told nobody.
    EXPECT_EQ(presses.count, 1);
    // The counter is declared after the button and destroyed before it, so it must be taken off
    // the list first.
    start.RemoveObserver(&presses);
}

TEST_F(ValueSendTest, ButtonWithTargetWritesItsActionValueIntoThePageCommand)
{
    NStringParam command;
    command.Init("", "Command");
    NUxString commandBinding(&command, "amqp://page_target");
    NUIButtonParam save;
    save.SetName("SaveBtn");
    save.SetActionValue("SAVE");
    save.mMinUserLevel = 1;
    NUserManagement::GetInstance()->UserLevel.SetValue(1);
    // The third argument makes the button write to the command's address instead of its own. Its
    // other fields keep addresses under "SaveBtn", as the disable messages below show.
    NUxCommand binding(&save, "amqp://page_target", &commandBinding);
    EXPECT_EQ(binding.value_URI, "amqp://page_target_Command_Value");
    EXPECT_EQ(binding.valueData.value, "SAVE");

    mPanel->peer->Send(binding.value_URI, "SAVE");
    EXPECT_TRUE(WaitUntil([&] { return command.GetValue() == "SAVE"; }));
    // The panel's write changes the command, and the command's binding sends the new value back
    // under the same address.
    EXPECT_EQ(Sent("page_target_"), std::make_pair(binding.value_URI, std::string("SAVE")));
    // Locked and unlocked as the user level drops and returns.
    NUserManagement::GetInstance()->UserLevel.SetValue(0);
    // The longer text picks out the button's own messages from those of the command on the same
    // page.
    EXPECT_EQ(Sent("page_target_SaveBtn"),
              std::make_pair(std::string("amqp://page_target_SaveBtn_Disable"), std::string("true")));
    NUserManagement::GetInstance()->UserLevel.SetValue(1);
    EXPECT_EQ(Sent("page_target_SaveBtn"),
              std::make_pair(std::string("amqp://page_target_SaveBtn_Disable"), std::string("false")));
}

TEST_F(ValueSendTest, ImageShowsWhileItsTextIsNotEmpty)
{
    NStringParam picture;
    picture.Init("", "Picture");
    NUxImage binding(&picture, "amqp://page_img");
    EXPECT_FALSE(binding.visible.value);
    EXPECT_EQ(binding.image_data.value_URI, "amqp://page_img_Picture_ImageString");

    NStringParam other;
    // A notification from a parameter the binding does not belong to must be ignored. Anything
    // sent for it would come first and fail the next check.
    binding.UpdateObserver(&other, nullptr);
    picture.SetValue("http://127.0.0.1:8081/bgr");
    EXPECT_EQ(Sent("page_img_"), std::make_pair(std::string("amqp://page_img_Picture_ImageString"),
                                                std::string("http://127.0.0.1:8081/bgr")));
    // The picture's text goes out before the visibility, both when it is set and when it is
    // cleared, and the checks rely on that order.
    EXPECT_EQ(Sent("page_img_"), std::make_pair(std::string("amqp://page_img_Picture_Visible"), std::string("true")));
    picture.SetValue("");
    EXPECT_EQ(Sent("page_img_"), std::make_pair(std::string("amqp://page_img_Picture_ImageString"), std::string()));
    EXPECT_EQ(Sent("page_img_"), std::make_pair(std::string("amqp://page_img_Picture_Visible"), std::string("false")));
    EXPECT_TRUE(NothingMoreSent("page_img_"));
}
} // namespace
