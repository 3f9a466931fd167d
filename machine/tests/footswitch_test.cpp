#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ControllerScript.h"
#include "MachineTestSupport.h"
#include "NBlockChuck_Simulated.h"
#include "NFootSwitch_RevA.h"
#include "NFootSwitch_Simulated.h"

using namespace vqxtest;
using namespace std::chrono_literals;

namespace
{
// Plays the production page: counts the presses it is told of and resets the
// event, as the page does when it handles one.
class ProductionPage : public NObserver
{
public:
    explicit ProductionPage(NBoolParam& event) : mEvent(event) { mEvent.AddObserver(this); }
    ~ProductionPage() override { mEvent.RemoveObserver(this); }

    void UpdateObserver(NObservable*, void*) override
    {
        if (!mEvent.GetValue())
            return;
        ++mPresses;
        if (mHandles)
            mEvent.SetValue(false);
    }

    NBoolParam& mEvent;
    std::atomic<int> mPresses{0};
    std::atomic<bool> mHandles{true};
};

class FootSwitchTest : public PartTest
{
protected:
    void SetUp() override
    {
        PartTest::SetUp();
        mChuck = Make<NBlockChuck_Simulated>(mSimulator.get());
    }

    NBlockChuck* mChuck = nullptr;
};

TEST_F(FootSwitchTest, APressReachesThePageOnceAndAReleaseDoesNothing)
{
    auto* footSwitch = Make<NFootSwitch_Simulated>(mChuck);
    EXPECT_TRUE(footSwitch->IsInSimulation());
    ProductionPage page(footSwitch->mShouldAdvanceJob);
    footSwitch->Resume();

    // Two presses within one pass make one event.
    footSwitch->mIsPressed.SetValue(true);
    footSwitch->mIsPressed.SetValue(false);
    footSwitch->mIsPressed.SetValue(true);
    ASSERT_TRUE(WaitFor([&] { return page.mPresses == 1; }));
    footSwitch->mIsPressed.SetValue(false);
    std::this_thread::sleep_for(1100ms);
    EXPECT_EQ(page.mPresses, 1);
}

TEST_F(FootSwitchTest, APressWhileThePageHasNotHandledTheLastOneNotifiesNobody)
{
    auto* footSwitch = Make<NFootSwitch_Simulated>(mChuck);
    ProductionPage page(footSwitch->mShouldAdvanceJob);
    page.mHandles = false;
    footSwitch->Resume();

    footSwitch->mIsPressed.SetValue(true);
    ASSERT_TRUE(WaitFor([&] { return page.mPresses == 1; }));
    footSwitch->mIsPressed.SetValue(false);
    footSwitch->mIsPressed.SetValue(true);
    std::this_thread::sleep_for(1100ms);
    EXPECT_EQ(page.mPresses, 1);
    EXPECT_TRUE(footSwitch->mShouldAdvanceJob.GetValue());
}

// The real foot switch over the test run's broker, with a script in the I/O
// controller's place.
class RealFootSwitchTest : public FootSwitchTest
{
protected:
    void SetUp() override
    {
        FootSwitchTest::SetUp();
        VQX_REQUIRE_BROKER(mBroker);
        mRoot = UniqueName("vqx_foot_");
        mController = std::make_unique<ControllerScript>(mBroker, mRoot);
        ASSERT_TRUE(mController->WaitSubscribed());
    }

    NFootSwitch_RevA* StartFootSwitch()
    {
        auto* footSwitch = Make<NFootSwitch_RevA>(mChuck);
        mPage = std::make_unique<ProductionPage>(footSwitch->mShouldAdvanceJob);
        mApplication = std::make_unique<ApplicationTree>(mBroker, mRoot, std::vector<DataGroup*>{footSwitch});
        EXPECT_TRUE(mApplication->Start());
        footSwitch->Resume();
        return footSwitch;
    }

    void Report(NFootSwitch* footSwitch, const std::string& state)
    {
        ASSERT_TRUE(mController->Publish("footSwitch", "_currentState", state));
        ASSERT_TRUE(WaitFor([&] { return footSwitch->mCurrentState.GetValue() == state; }));
    }

    void StopHelpers() override
    {
        PartTest::StopHelpers();
        mApplication.reset();
    }

    MqttBrokerSettings mBroker;
    std::string mRoot;
    std::unique_ptr<ControllerScript> mController;
    std::unique_ptr<ProductionPage> mPage;
    std::unique_ptr<ApplicationTree> mApplication;
};

TEST_F(RealFootSwitchTest, APressOfThePedalAdvancesTheJob)
{
    auto* footSwitch = StartFootSwitch();
    Report(footSwitch, "CLEARED");
    ASSERT_TRUE(mController->Publish("footSwitch", "isPressed", "true"));
    ASSERT_TRUE(mController->Publish("footSwitch", "_currentState", "PRESSED"));
    ASSERT_TRUE(WaitFor([&] { return mPage->mPresses == 1; }));
    // Held down: the kept press stays until the pedal is up.
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(footSwitch->mRequestedState.GetValue(), "READY");

    ASSERT_TRUE(mController->Publish("footSwitch", "isPressed", "false"));
    EXPECT_TRUE(mController->Expect("footSwitch", "_requestedState", "CLEARED"));
    Report(footSwitch, "CLEARED");
    EXPECT_EQ(mPage->mPresses, 1);
}

TEST_F(RealFootSwitchTest, APressTooShortToBePublishedArrivesAsTheKeptPress)
{
    auto* footSwitch = StartFootSwitch();
    Report(footSwitch, "CLEARED");
    for (int press = 1; press <= 2; ++press)
    {
        // The pedal was down for less than one of the controller's publications:
        // only its kept state tells of it.
        Report(footSwitch, "PRESSED");
        ASSERT_TRUE(WaitFor([&] { return mPage->mPresses == press; })) << press;
        ASSERT_TRUE(mController->Expect("footSwitch", "_requestedState", "CLEARED")) << press;
        Report(footSwitch, "CLEARED");
    }
    EXPECT_FALSE(footSwitch->mIsPressed.GetValue());
}

TEST_F(RealFootSwitchTest, APressKeptFromBeforeTheStartIsClearedNotPassedOn)
{
    ASSERT_TRUE(mController->Publish("footSwitch", "isPressed", "false"));
    ASSERT_TRUE(mController->Publish("footSwitch", "_currentState", "PRESSED"));
    auto* footSwitch = StartFootSwitch();
    ASSERT_TRUE(WaitFor([&] { return footSwitch->mCurrentState.GetValue() == "PRESSED"; }));
    EXPECT_TRUE(mController->Expect("footSwitch", "_requestedState", "CLEARED"));
    Report(footSwitch, "CLEARED");
    EXPECT_EQ(mPage->mPresses, 0);
}
} // namespace
