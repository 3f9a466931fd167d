#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "MachineTestSupport.h"
#include "NBoolParam.h"
#include "NCycleStopException.h"
#include "NLight_RevA.h"
#include "NLight_Simulated.h"
#include "NPartCommand.h"
#include "NThread.h"
#include "RealControllerTest.h"

using namespace vqxtest;

namespace
{
using Strings = std::vector<std::string>;

std::string SettingsFile(const std::string& intensity)
{
    return "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<root>\n"
           "\t<Intensity valid=\"yes\" empty=\"no\">" +
           intensity + "</Intensity>\n</root>\n";
}

// The light with the machine's inactivity and a panel activity tick the test sets.
// The light's thread reads the tick once a pass, which counts its passes.
class LightTest : public PartTest
{
protected:
    LightTest() { mInactive.Init(false, "InactivityStatus"); }

    NLight_Simulated* MakeLight()
    {
        return Make<NLight_Simulated>(
            &mInactive,
            [this] {
                ++mTickReads;
                return mPanelTick.load();
            },
            mSimulator.get());
    }

    // Waits for the thread to make the given number of passes from now.
    bool WaitPasses(int passes)
    {
        const int start = mTickReads;
        return WaitFor([&] { return mTickReads >= start + passes + 1; });
    }

    NBoolParam mInactive;
    std::atomic<std::uint64_t> mPanelTick{0};
    std::atomic<int> mTickReads{0};
};

TEST_F(LightTest, AStoredIntensityOfZeroLoadsAsThirty)
{
    const std::vector<std::pair<std::string, double>> cases = {{"0", 30}, {"0.5", 0.5}, {"55", 55}};
    for (const auto& c : cases)
    {
        WriteSetupFile("light_settings.xml", SettingsFile(c.first));
        EXPECT_DOUBLE_EQ(MakeLight()->mIntensity.GetValue(), c.second) << c.first;
    }
}

TEST_F(LightTest, IsOnFollowsTheReportedState)
{
    auto* light = MakeLight();
    struct Case
    {
        const char* state;
        bool before;
        bool after;
    };
    for (const Case& c : {Case{"ON", false, true}, Case{"OFF", true, false}, Case{"ERROR", true, false},
                          Case{"READY", true, true}, Case{"INIT", false, false}})
    {
        light->mIsOn.SetValue(c.before);
        light->mCurrentState.SetValue(c.state);
        light->SlowUpdate(false);
        EXPECT_EQ(light->mIsOn.GetValue(), c.after) << c.state;
    }
}

TEST_F(LightTest, TheSimulatedLightTurnsOnAndOff)
{
    auto* light = MakeLight();
    light->GetTurnOnCommand()->Do(true);
    EXPECT_EQ(light->mRequestedState.GetValue(), "ON");
    EXPECT_EQ(light->mCurrentState.GetValue(), "ON");
    EXPECT_TRUE(light->mIsOn.GetValue());

    const std::uint64_t before = NThread::GetTickMs();
    light->GetTurnOffCommand()->Do(true);
    EXPECT_EQ(light->mCurrentState.GetValue(), "OFF");
    EXPECT_FALSE(light->mIsOn.GetValue());
    EXPECT_GE(light->GetOffTick(), before);
}

TEST_F(LightTest, WithoutAutomaticSwitchingTheThreadLeavesTheLightAlone)
{
    auto* light = MakeLight();
    light->GetTurnOnCommand()->Do(true);
    light->Resume();
    mInactive.SetValue(true);
    mPanelTick = 5000;
    ASSERT_TRUE(WaitPasses(3));
    EXPECT_TRUE(light->mIsOn.GetValue());
    EXPECT_EQ(light->mRequestedState.GetValue(), "ON");
}

TEST_F(LightTest, AnInactiveMachineTurnsTheLightOffAndPanelActivityBackOn)
{
    auto* light = MakeLight();
    light->GetTurnOnCommand()->Do(true);
    light->SetAutomaticSwitching(true);
    light->Resume();

    mInactive.SetValue(true);
    ASSERT_TRUE(WaitFor([&] { return !light->mIsOn.GetValue(); }));
    const std::uint64_t offTick = light->GetOffTick();
    ASSERT_GT(offTick, 0u);

    // Activity 800 ms after the turn-off keeps the light off; later activity of
    // an active machine brings it back.
    mInactive.SetValue(false);
    mPanelTick = offTick + 800;
    ASSERT_TRUE(WaitPasses(3));
    EXPECT_FALSE(light->mIsOn.GetValue());
    EXPECT_EQ(light->GetOffTick(), offTick);

    mPanelTick = offTick + 1200;
    EXPECT_TRUE(WaitFor([&] { return light->mIsOn.GetValue(); }));
}

TEST_F(LightTest, AFailingTurnOnLeavesTheThreadRunning)
{
    auto* light = MakeLight();
    light->SetAutomaticSwitching(true);
    light->GetTurnOnCommand()->Stop(nullptr);
    light->Resume();

    mPanelTick = 100000;
    ASSERT_TRUE(WaitPasses(3));
    EXPECT_FALSE(light->mIsOn.GetValue());

    light->GetTurnOnCommand()->ClearStopRequest();
    mPanelTick = 200000;
    EXPECT_TRUE(WaitFor([&] { return light->mIsOn.GetValue(); }));
}

// The real light against the I/O controller's program on its simulated motion
// board, whose lamp is channel 0 of the PWM chip: its duty register is dark at
// 255 and bright at 0.
class RealLightTest : public RealControllerTest
{
protected:
    RealLightTest() { mInactive.Init(false, "InactivityStatus"); }

    void StartLight()
    {
        ASSERT_NO_FATAL_FAILURE(StartController());
        mLight = Make<NLight_RevA>(&mInactive, nullptr);
        StartApplication({mLight}, {mLight}, &mLight->mRequestedState);
    }

    bool LampDutyIs(int duty)
    {
        return WaitFor([&] { return mPlc->ReadRegister(0x63, kLampDutyRegister) == duty; });
    }

    static constexpr int kLampDutyRegister = 2;
    NBoolParam mInactive;
    NLight_RevA* mLight = nullptr;
};

TEST_F(RealLightTest, TurnOnSetsTheLampsPwmAndEndsOnceTheLampIsOn)
{
    WriteSetupFile("light_settings.xml", SettingsFile("40"));
    ASSERT_NO_FATAL_FAILURE(StartLight());
    ASSERT_TRUE(LampDutyIs(255));
    MosquittoSub intensity(mBroker.GetBroker(), "vqx/logic/light/lightIntencityPercent");
    ASSERT_TRUE(intensity.WaitSubscribed());

    ASSERT_NO_THROW(mLight->GetTurnOnCommand()->Do(true));
    EXPECT_EQ(mLight->mCurrentState.GetValue(), "ON");
    // Sent again with the turn-on, though unchanged: the controller may have lost it.
    EXPECT_TRUE(SeenInOrder(intensity, {{"vqx/logic/light/lightIntencityPercent", {"40.000000"}}}));
    // 60 % dark: 255 x 60 / 100.
    EXPECT_TRUE(LampDutyIs(153));

    ASSERT_NO_THROW(mLight->GetTurnOffCommand()->Do(true));
    EXPECT_EQ(mLight->mCurrentState.GetValue(), "OFF");
    EXPECT_TRUE(LampDutyIs(255));
}

TEST_F(RealLightTest, TheIntensityOutlivesAControllerRestart)
{
    WriteSetupFile("light_settings.xml", SettingsFile("40"));
    ASSERT_NO_FATAL_FAILURE(StartLight());
    MosquittoSub intensity(mBroker.GetBroker(), "vqx/logic/light/lightIntencityPercent");
    ASSERT_TRUE(intensity.WaitSubscribed());

    ASSERT_NO_FATAL_FAILURE(RestartController());
    EXPECT_TRUE(SeenInOrder(intensity, {{"vqx/logic/light/lightIntencityPercent", {"0.000000", "40.000000"}}}));
    EXPECT_DOUBLE_EQ(mLight->mIntensity.GetValue(), 40);
    // Requested without the turn-on command, which sends the intensity itself:
    // the controller lights the lamp with what it was answered.
    mLight->mRequestedState.SetValue("ON");
    EXPECT_TRUE(LampDutyIs(153));
}
} // namespace
