#include "sim/SimulatedI2cBus.h"

#include "i2c/I2cDevice.h"
#include "i2c/I2cException.h"
#include "stateMachine/HardwareStateMachine.h"
#include "stateMachine/LogicStateMachine.h"
#include "stateMachine/StateMachineRunner.h"
#include "stateMachine/Timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace
{
using namespace std::chrono_literals;

// A chip whose initialisation fails while its bus is not open.
class ProbeChip : public HardwareStateMachine
{
public:
    ProbeChip(I2cBus* bus) : HardwareStateMachine("probe"), mDevice(0x20, bus) {}
    void ExecuteHardwareInit() override { mDevice.ReadRegisterByte(0); }
    int ErrorCount() { return mErrorCounter.Get(); }
    int StormCount() { return mErrorStormCounter.Get(); }
    std::string LastError() { return mLastError.Get(); }

private:
    I2cDevice mDevice;
};

class Lamp : public LogicStateMachine
{
public:
    Lamp() : LogicStateMachine("lamp") { AddAllowedRequestedState("ON"); }
    void ExecuteLogicUpdate() override
    {
        if (IsRequestedStateIs("ON"))
            SetCurrentState("ON");
        if (mThrow)
            throw std::runtime_error("lamp broke");
    }
    void MakeSafe() override { ++mSafeCalls; }
    std::string LastError() { return mLastError.Get(); }
    bool mThrow = false;
    int mSafeCalls = 0;
    using StateMachine::INT_TO_STR;
};

void RunLoops(StateMachineRunner& runner, int loops)
{
    for (int i = 0; i < loops; ++i)
        runner.ExecuteStates();
}

TEST(TimerTest, DeadlinesFollowTheMonotonicClock)
{
    Timer timer;
    std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(timer.IsTimedOut());
    timer.ResetTimer(200);
    EXPECT_FALSE(timer.IsTimedOut());
    timer.SleepUntilTimedOut();
    EXPECT_TRUE(timer.IsTimedOut());
    timer.ResetTimer(0);
    std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(timer.IsTimedOut());
}

TEST(TimerTest, AdvancingKeepsThePeriodAndRestartsWhenFarBehind)
{
    // The period is long against a loaded machine's wake-up latency, so that the two
    // possible deadlines stay far apart whatever the scheduler does.
    Timer timer;
    timer.ResetTimer(300);
    timer.SleepUntilTimedOut();
    const auto woke = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(250ms); // a loop's work
    timer.AdvanceTimer(300);
    timer.SleepUntilTimedOut();
    // The second deadline lies one period after the first, not after the work.
    EXPECT_LT(std::chrono::steady_clock::now() - woke, 450ms);

    std::this_thread::sleep_for(800ms); // more than a period behind
    timer.AdvanceTimer(300);
    EXPECT_FALSE(timer.IsTimedOut());
}

TEST(StateMachineTest, RefusedRequestHoldsErrorUntilAnAllowedOneAndMakesSafe)
{
    Lamp lamp;
    StateMachineRunner runner("runner", 10);
    runner.AddStateMachine(&lamp);
    RunLoops(runner, 1);
    EXPECT_TRUE(lamp.IsCurrentStateIs("READY"));

    lamp.SetRequestedState("RESET");
    RunLoops(runner, 3);
    EXPECT_TRUE(lamp.IsCurrentStateIs("ERROR"));
    EXPECT_EQ(lamp.LastError(), "Allowed requested states are: READY ON");
    EXPECT_GT(lamp.mSafeCalls, 0);

    lamp.SetRequestedState("ON");
    RunLoops(runner, 1);
    EXPECT_TRUE(lamp.IsCurrentStateIs("ON"));
}

TEST(StateMachineTest, AnExceptionFromAStepBecomesTheError)
{
    Lamp lamp;
    StateMachineRunner runner("runner", 10);
    runner.AddStateMachine(&lamp);
    RunLoops(runner, 1);
    lamp.mThrow = true;
    RunLoops(runner, 1);
    EXPECT_TRUE(lamp.IsCurrentStateIs("ERROR"));
    EXPECT_EQ(lamp.LastError(), "lamp broke");
}

TEST(StateMachineTest, FailingChipRetriesEveryLoopAndItsStormCountLevelsOff)
{
    vqxsim::SimulatedI2cBus bus; // never connected: every transfer fails
    ProbeChip chip(&bus);
    StateMachineRunner runner("runner", 10);
    runner.AddStateMachine(&chip);
    RunLoops(runner, 40);
    EXPECT_EQ(chip.ErrorCount(), 40);
    EXPECT_EQ(chip.LastError(), "I2C bus not opened.");
    EXPECT_GE(chip.StormCount(), 90);
    EXPECT_LE(chip.StormCount(), 110);
    EXPECT_TRUE(chip.IsCurrentStateIs("ERROR") || chip.IsCurrentStateIs("INIT"));

    // Once the bus answers the chip recovers at its next initialisation.
    vqxsim::SimulatedChip answering;
    bus.Attach(0x20, &answering);
    bus.Connect();
    RunLoops(runner, 2);
    EXPECT_TRUE(chip.IsCurrentStateIs("READY"));
    EXPECT_EQ(chip.ErrorCount(), 40);
}

TEST(StateMachineTest, ReadinessAndTwoDigitNumbers)
{
    Lamp lamp;
    for (const char* state : {"INIT", "STOP", "ERROR", "WAIT_FOR_DEP"})
    {
        lamp.SetCurrentState(state);
        EXPECT_FALSE(lamp.IsReady()) << state;
    }
    for (const char* state : {"READY", "EXTENDING", "ON"})
    {
        lamp.SetCurrentState(state);
        EXPECT_TRUE(lamp.IsReady()) << state;
    }
    EXPECT_EQ(Lamp::INT_TO_STR(7), "07");
    EXPECT_EQ(Lamp::INT_TO_STR(12), "12");
    EXPECT_EQ(Lamp::INT_TO_STR(0), "00");
}

TEST(StateMachineRunnerTest, EmptyRunnerReturnsAtOnce)
{
    StateMachineRunner runner("runner", 10);
    runner.Run();
    EXPECT_TRUE(runner.AreAllMachinesStopped());
}

TEST(StateMachineRunnerTest, StopBringsEveryMachineToStopAndEndsTheLoop)
{
    Lamp lamp;
    vqxsim::SimulatedI2cBus bus;
    vqxsim::SimulatedChip answering;
    bus.Attach(0x20, &answering);
    bus.Connect();
    ProbeChip chip(&bus);
    StateMachineRunner runner("runner", 10);
    runner.AddStateMachine(&chip);
    runner.AddStateMachine(&lamp);
    std::thread loop([&] { runner.Run(); });
    std::this_thread::sleep_for(100ms);
    runner.Stop();
    loop.join();
    EXPECT_TRUE(chip.IsCurrentStateIs("STOP"));
    EXPECT_TRUE(lamp.IsCurrentStateIs("STOP"));
    EXPECT_EQ(lamp.mSafeCalls, 1);
}

} // namespace
