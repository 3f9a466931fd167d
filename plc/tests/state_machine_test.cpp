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

// The timer tests bound what they check by clock readings of their own on either
// side, so that a late wake-up of a loaded machine never counts against the timer.
TEST(TimerTest, DeadlinesFollowTheMonotonicClock)
{
    using Clock = std::chrono::steady_clock;
    Timer timer;
    std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(timer.IsTimedOut());

    const auto reset = Clock::now();
    timer.ResetTimer(200);
    const bool running = !timer.IsTimedOut();
    EXPECT_TRUE(running || Clock::now() - reset >= 200ms) << "timed out before its deadline";
    timer.SleepUntilTimedOut();
    EXPECT_TRUE(timer.IsTimedOut());
    EXPECT_GE(Clock::now() - reset, 200ms);

    timer.ResetTimer(0);
    std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(timer.IsTimedOut());
}

TEST(TimerTest, AdvancingKeepsThePeriodAndRestartsWhenFarBehind)
{
    using Clock = std::chrono::steady_clock;
    Timer timer;
    // The next deadline lies one period after the first, not after the loop's work.
    // A try counts once the advance surely came before the first deadline plus a
    // period (later, the timer rightly starts again); a loaded machine may need
    // another try.
    bool checked = false;
    for (int attempt = 0; attempt < 20 && !checked; ++attempt)
    {
        const auto reset = Clock::now();
        timer.ResetTimer(300);
        const auto resetEnd = Clock::now();
        timer.SleepUntilTimedOut();
        std::this_thread::sleep_for(100ms); // a loop's work
        const auto advanced = Clock::now();
        timer.AdvanceTimer(300);
        if (Clock::now() > reset + 600ms)
            continue;
        checked = true;
        // Past the kept deadline; a deadline one period after the work would still
        // lie ahead.
        std::this_thread::sleep_until(resetEnd + 601ms);
        EXPECT_TRUE(timer.IsTimedOut() || Clock::now() >= advanced + 300ms) << "the period followed the work";
        timer.SleepUntilTimedOut();
        EXPECT_GE(Clock::now() - reset, 600ms);
    }
    EXPECT_TRUE(checked) << "no try advanced the timer in time";

    // More than a period behind: the next deadline is a whole period from now.
    std::this_thread::sleep_for(800ms);
    const auto behind = Clock::now();
    timer.AdvanceTimer(300);
    timer.SleepUntilTimedOut();
    EXPECT_GE(Clock::now() - behind, 300ms);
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
