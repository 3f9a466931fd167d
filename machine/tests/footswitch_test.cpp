#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "MachineTestSupport.h"
#include "NBlockChuck_Simulated.h"
#include "NFootSwitch_RevA.h"
#include "NFootSwitch_Simulated.h"
#include "RealControllerTest.h"

using namespace vqxtest;

namespace
{
// A foot switch whose thread the test can end and whose passes it counts.
template <class Part>
struct Stoppable : Part
{
    using NThreadNew::StopAndJoin;
    using Part::Part;

    // Waits for the thread to make the given number of passes from now; the pass
    // under way may have begun before.
    bool WaitPasses(int passes)
    {
        const int start = mPasses;
        return WaitFor([&] { return mPasses >= start + passes + 1; });
    }

protected:
    void Pass() override
    {
        Part::Pass();
        ++mPasses;
    }

private:
    std::atomic<int> mPasses{0};
};

// Plays the production page: counts the presses it is told of and resets the
// event, as the page does when it handles one. The real page lives as long as the
// program; this one goes at the end of its test, so the part's thread, which tells
// it, ends first.
class ProductionPage : public NObserver
{
public:
    template <class Part>
    explicit ProductionPage(Stoppable<Part>& part)
        : mStopPart([&part] { part.StopAndJoin(); }), mEvent(part.mShouldAdvanceJob)
    {
        mEvent.AddObserver(this);
    }
    ~ProductionPage() override
    {
        mStopPart();
        mEvent.RemoveObserver(this);
    }

    void UpdateObserver(NObservable*, void*) override
    {
        if (!mEvent.GetValue())
            return;
        ++mPresses;
        if (mHandles)
            mEvent.SetValue(false);
    }

    std::function<void()> mStopPart;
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
    auto* footSwitch = Make<Stoppable<NFootSwitch_Simulated>>(mChuck);
    EXPECT_TRUE(footSwitch->IsInSimulation());
    ProductionPage page(*footSwitch);

    // Two presses within one pass make one event: both come before the thread's
    // first pass, however late the thread gets to run.
    footSwitch->mIsPressed.SetValue(true);
    footSwitch->mIsPressed.SetValue(false);
    footSwitch->mIsPressed.SetValue(true);
    footSwitch->Resume();
    ASSERT_TRUE(WaitFor([&] { return page.mPresses == 1; }));
    footSwitch->mIsPressed.SetValue(false);
    ASSERT_TRUE(footSwitch->WaitPasses(2));
    EXPECT_EQ(page.mPresses, 1);
}

TEST_F(FootSwitchTest, APressWhileThePageHasNotHandledTheLastOneNotifiesNobody)
{
    auto* footSwitch = Make<Stoppable<NFootSwitch_Simulated>>(mChuck);
    ProductionPage page(*footSwitch);
    page.mHandles = false;
    footSwitch->Resume();

    footSwitch->mIsPressed.SetValue(true);
    ASSERT_TRUE(WaitFor([&] { return page.mPresses == 1; }));
    footSwitch->mIsPressed.SetValue(false);
    footSwitch->mIsPressed.SetValue(true);
    ASSERT_TRUE(footSwitch->WaitPasses(2));
    EXPECT_EQ(page.mPresses, 1);
    EXPECT_TRUE(footSwitch->mShouldAdvanceJob.GetValue());
}

TEST_F(FootSwitchTest, APressSeenOnlyAsTheKeptStateAdvancesTheJob)
{
    // The pedal was down for less than one of the controller's publications: only
    // its kept state "PRESSED" tells of it.
    auto* footSwitch = Make<Stoppable<NFootSwitch_Simulated>>(mChuck);
    ProductionPage page(*footSwitch);
    footSwitch->Resume();
    footSwitch->mCurrentState.SetValue("CLEARED");
    for (int press = 1; press <= 2; ++press)
    {
        footSwitch->mCurrentState.SetValue("PRESSED");
        ASSERT_TRUE(WaitFor([&] { return page.mPresses == press; })) << press;
        ASSERT_TRUE(WaitFor([&] { return footSwitch->mRequestedState.GetValue() == "CLEARED"; })) << press;
        // As the controller turns the request back when it keeps the next press.
        footSwitch->mRequestedState.SetValue("READY");
        footSwitch->mCurrentState.SetValue("CLEARED");
    }
    EXPECT_FALSE(footSwitch->mIsPressed.GetValue());
}

// The real foot switch against the I/O controller's program on its simulated
// motion board.
class RealFootSwitchTest : public RealControllerTest
{
protected:
    void SetUp() override
    {
        RealControllerTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(StartController());
        mReported = std::make_unique<MosquittoSub>(mBroker.GetBroker(), "vqx/logic/footSwitch/#");
        ASSERT_TRUE(mReported->WaitSubscribed());
    }

    // The part exists before it starts, so that the page sees whatever it passes on.
    Stoppable<NFootSwitch_RevA>& MakeFootSwitch()
    {
        mFootSwitch = Make<Stoppable<NFootSwitch_RevA>>(Make<NBlockChuck_Simulated>(mSimulator.get()));
        return *mFootSwitch;
    }

    void StartFootSwitch()
    {
        StartApplication({mFootSwitch});
        mFootSwitch->Resume();
    }

    bool StateIs(const std::string& state)
    {
        return WaitFor([&] { return mFootSwitch->mCurrentState.GetValue() == state; });
    }

    // The value the controller publishes next on the topic, after what it published
    // before.
    bool ControllerReports(const std::string& value, const std::string& topic = kStateTopic)
    {
        return mReported->WaitFor(topic, value);
    }

    static constexpr const char* kStateTopic = "vqx/logic/footSwitch/_currentState";
    static constexpr const char* kPressedTopic = "vqx/logic/footSwitch/isPressed";
    std::unique_ptr<MosquittoSub> mReported;
    Stoppable<NFootSwitch_RevA>* mFootSwitch = nullptr;
};

TEST_F(RealFootSwitchTest, APressOfThePedalAdvancesTheJobOnce)
{
    ProductionPage page(MakeFootSwitch());
    StartFootSwitch();
    ASSERT_TRUE(StateIs("CLEARED"));

    ASSERT_TRUE(mPlc->PressFootSwitch());
    ASSERT_TRUE(WaitFor([&] { return page.mPresses == 1; }));
    EXPECT_TRUE(WaitFor([&] { return mFootSwitch->mIsPressed.GetValue(); }));
    // Held down: the controller keeps the press for as long, over several passes
    // of the part's thread. The kept state comes before the pedal's value in the
    // controller's pass, so a pass of the part in between may already ask to clear
    // it: the controller, the pedal still down, keeps the press in the same step,
    // and the page hears of no second one.
    ASSERT_TRUE(mFootSwitch->WaitPasses(2));
    EXPECT_EQ(mFootSwitch->mCurrentState.GetValue(), "PRESSED");
    EXPECT_EQ(page.mPresses, 1);

    ASSERT_TRUE(mPlc->ReleaseFootSwitch());
    EXPECT_TRUE(ControllerReports("CLEARED"));
    EXPECT_TRUE(StateIs("CLEARED"));
    EXPECT_EQ(mFootSwitch->mRequestedState.GetValue(), "CLEARED");
    EXPECT_FALSE(mFootSwitch->mIsPressed.GetValue());
    EXPECT_EQ(page.mPresses, 1);
}

TEST_F(RealFootSwitchTest, APressShorterThanOnePassOfThePartStillAdvancesTheJob)
{
    ProductionPage page(MakeFootSwitch());
    StartFootSwitch();
    ASSERT_TRUE(StateIs("CLEARED"));
    for (int press = 1; press <= 2; ++press)
    {
        // Released as soon as the controller has seen the pedal down, well within
        // one 500 ms pass of the part's thread.
        ASSERT_TRUE(mPlc->PressFootSwitch());
        ASSERT_TRUE(ControllerReports("PRESSED")) << press;
        ASSERT_TRUE(mPlc->ReleaseFootSwitch());
        ASSERT_TRUE(WaitFor([&] { return page.mPresses == press; })) << press;
        // The application lets the controller forget the press it kept.
        ASSERT_TRUE(ControllerReports("CLEARED")) << press;
    }
    EXPECT_TRUE(StateIs("CLEARED"));
    EXPECT_TRUE(WaitFor([&] { return !mFootSwitch->mIsPressed.GetValue(); }));
    EXPECT_EQ(page.mPresses, 2);
}

TEST_F(RealFootSwitchTest, APressKeptFromBeforeTheStartIsClearedNotPassedOn)
{
    ASSERT_TRUE(mPlc->PressFootSwitch());
    ASSERT_TRUE(ControllerReports("PRESSED"));
    ASSERT_TRUE(mPlc->ReleaseFootSwitch());
    // Once the release is published, the kept state is all the application finds of
    // the press.
    ASSERT_TRUE(ControllerReports("false", kPressedTopic));

    ProductionPage page(MakeFootSwitch());
    StartFootSwitch();
    EXPECT_TRUE(ControllerReports("CLEARED"));
    EXPECT_TRUE(StateIs("CLEARED"));
    EXPECT_EQ(page.mPresses, 0);
}
} // namespace
