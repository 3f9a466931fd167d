#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "ControllerScript.h"
#include "MachineTestSupport.h"
#include "NBoolParam.h"
#include "NCycleStopException.h"
#include "NLight_RevA.h"
#include "NLight_Simulated.h"
#include "NPartCommand.h"
#include "NThread.h"

using namespace vqxtest;
using namespace std::chrono_literals;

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
class LightTest : public PartTest
{
protected:
    LightTest() { mInactive.Init(false, "InactivityStatus"); }

    NLight_Simulated* MakeLight()
    {
        return Make<NLight_Simulated>(&mInactive, [this] { return mPanelTick.load(); }, mSimulator.get());
    }

    NBoolParam mInactive;
    std::atomic<std::uint64_t> mPanelTick{0};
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
    // Several passes of the thread.
    std::this_thread::sleep_for(500ms);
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
    std::this_thread::sleep_for(500ms);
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
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(light->mIsOn.GetValue());

    light->GetTurnOnCommand()->ClearStopRequest();
    mPanelTick = 200000;
    EXPECT_TRUE(WaitFor([&] { return light->mIsOn.GetValue(); }));
}

// The real light over the test run's broker, with a script in the I/O
// controller's place.
class RealLightTest : public LightTest
{
protected:
    void SetUp() override
    {
        LightTest::SetUp();
        VQX_REQUIRE_BROKER(mBroker);
        mRoot = UniqueName("vqx_light_");
        mController = std::make_unique<ControllerScript>(mBroker, mRoot);
        ASSERT_TRUE(mController->WaitSubscribed());
        mLight = Make<NLight_RevA>(&mInactive, [this] { return mPanelTick.load(); });
        mApplication = std::make_unique<ApplicationTree>(mBroker, mRoot, std::vector<DataGroup*>{mLight});
        ASSERT_TRUE(mApplication->Start());
        StartUpdates({mLight});
    }

    void StopHelpers() override
    {
        PartTest::StopHelpers();
        mApplication.reset();
    }

    MqttBrokerSettings mBroker;
    std::string mRoot;
    std::unique_ptr<ControllerScript> mController;
    NLight_RevA* mLight = nullptr;
    std::unique_ptr<ApplicationTree> mApplication;
};

TEST_F(RealLightTest, TurnOnSendsTheIntensityAndTheRequestAndEndsOnceTheLampIsOn)
{
    mLight->mIntensity.SetValue(40);
    EXPECT_TRUE(mController->Expect("light", "lightIntencityPercent", "40.000000"));

    auto on = std::async(std::launch::async, [&] { mLight->GetTurnOnCommand()->Do(true); });
    // Sent again with the turn-on, changed or not.
    EXPECT_TRUE(mController->Expect("light", "lightIntencityPercent", "40.000000"));
    ASSERT_TRUE(mController->Expect("light", "_requestedState", "ON"));
    ASSERT_TRUE(mController->Publish("light", "_currentState", "ON"));
    EXPECT_NO_THROW(on.get());

    auto off = std::async(std::launch::async, [&] { mLight->GetTurnOffCommand()->Do(true); });
    ASSERT_TRUE(mController->Expect("light", "_requestedState", "OFF"));
    ASSERT_TRUE(mController->Publish("light", "_currentState", "OFF"));
    EXPECT_NO_THROW(off.get());
}

TEST_F(RealLightTest, TheIntensityOutlivesTheControllersDefault)
{
    mLight->mIntensity.SetValue(40);
    EXPECT_TRUE(mController->Expect("light", "lightIntencityPercent", "40.000000"));
    // The controller comes back with its default of 0.
    ASSERT_TRUE(mController->Publish("light", "lightIntencityPercent", "0.000000"));
    EXPECT_TRUE(mController->Expect("light", "lightIntencityPercent", "40.000000"));
    EXPECT_DOUBLE_EQ(mLight->mIntensity.GetValue(), 40);
}
} // namespace
