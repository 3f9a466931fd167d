/*
 * Schedules entries that set a parameter after a delay and checks when, on which thread and in
 * which order they take effect. The simulator applies them on its own thread; setting a parameter
 * calls its observers there, so a Listener sees the change at that moment while the test polls
 * with WaitFor. Entries are handed over as raw pointers and belong to the simulator from then on.
 * Listeners are attached before the first entry is scheduled and removed before they go out of
 * scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MachineTestSupport.h"
#include "NBoolParam.h"
#include "NDoubleParam.h"
#include "NIntParam.h"
#include "NSimulator.h"
#include "NSimulatorCommand_SET_VALUE.h"
#include "NStringParam.h"
#include "NThread.h"

using namespace vqxtest;
using namespace std::chrono_literals;

namespace
{
// Calls a function for every change of the parameters it observes.
class Listener : public NObserver
{
public:
    explicit Listener(std::function<void(NObservable*)> onChange) : mOnChange(std::move(onChange)) {}
    // Runs on the thread that changed the parameter, so whatever the callback shares with the test
    // must be atomic or locked.
    void UpdateObserver(NObservable* subject, void*) override { mOnChange(subject); }

private:
    std::function<void(NObservable*)> mOnChange;
};

TEST(SimulatorTest, TheDelayIsATenthOfTheArgumentPlusTen)
{
    // Integer division: 9 / 10 + 10 gives 10, 25 / 10 + 10 gives 12, and 500 gives 60.
    const std::vector<std::pair<unsigned, unsigned>> cases = {{500, 60}, {600, 70}, {0, 10}, {9, 10}, {25, 12}};
    for (const auto& c : cases)
        EXPECT_EQ(NSimulatorCommand_SET_VALUE(static_cast<NBoolParam*>(nullptr), true, c.first, "").GetDelayMs(),
                  c.second)
            << c.first;
}

TEST(SimulatorTest, AnEntryIsAppliedOnTheSimulatorThreadOnceItsDelayHasPassed)
{
    NBoolParam target;
    std::atomic<std::uint64_t> appliedAt{0};
    std::atomic<bool> onOtherThread{false};
    const auto caller = std::this_thread::get_id();
    Listener listener([&](NObservable*) {
        // Stored before appliedAt, whose non-zero value ends the wait, so the flag is final when
        // the test reads it.
        onOtherThread = std::this_thread::get_id() != caller;
        appliedAt = NThread::GetTickMs();
    });
    target.AddObserver(&listener);
    NSimulator simulator;

    // Taken before Schedule(), so the span includes the whole delay: 500 asks for 60 ms, and a
    // busy machine can only add to it.
    const std::uint64_t scheduled = NThread::GetTickMs();
    simulator.Schedule(new NSimulatorCommand_SET_VALUE(&target, true, 500, "TURN_LIGHT_ON"));
    ASSERT_TRUE(WaitFor([&] { return appliedAt != 0; }));
    EXPECT_TRUE(target.GetValue());
    EXPECT_TRUE(onOtherThread);
    EXPECT_GE(appliedAt - scheduled, 60u);
    target.RemoveObserver(&listener);
}

TEST(SimulatorTest, EveryKindOfTargetIsSet)
{
    NDoubleParam position;
    NIntParam count;
    NStringParam state;
    position.Init(0.0, -100.0, 100.0, "Position");
    count.Init(0, 0, 100, "Count");
    NSimulator simulator;
    simulator.Schedule(new NSimulatorCommand_SET_VALUE(&position, 12.5, 0, "POSITION"));
    simulator.Schedule(new NSimulatorCommand_SET_VALUE(&count, 7, 0, "COUNT"));
    simulator.Schedule(new NSimulatorCommand_SET_VALUE(&state, std::string("EXTENDED"), 0, "STATE"));
    // The three share a delay of 10 ms and are applied in the order scheduled, so once the last is
    // set the other two are as well.
    ASSERT_TRUE(WaitFor([&] { return state.GetValue() == "EXTENDED"; }));
    EXPECT_DOUBLE_EQ(position.GetValue(), 12.5);
    EXPECT_EQ(count.GetValue(), 7);
}

// An entry that has finished its work.
class FinishedEntry : public NSimulatorCommand
{
public:
    FinishedEntry(std::atomic<bool>& ran, std::atomic<bool>& gone)
        : NSimulatorCommand(0, "FINISHED"), mRan(ran), mGone(gone)
    {
        mFinished = true;
    }
    // A deleted entry cannot be asked, so it reports through a flag that must outlive the
    // simulator.
    ~FinishedEntry() override { mGone = true; }
    void Execute() override { mRan = true; }

private:
    std::atomic<bool>& mRan;
    std::atomic<bool>& mGone;
};

TEST(SimulatorTest, AFinishedEntryIsRemovedWithoutBeingRun)
{
    std::atomic<bool> ran{false};
    std::atomic<bool> gone{false};
    NBoolParam after;
    NSimulator simulator;
    simulator.Schedule(new FinishedEntry(ran, gone));
    simulator.Schedule(new NSimulatorCommand_SET_VALUE(&after, true, 0, "AFTER"));
    ASSERT_TRUE(WaitFor([&] { return gone && after.GetValue(); }));
    EXPECT_FALSE(ran);
}

TEST(SimulatorTest, EntriesWithOneDelayAreAppliedInTheOrderScheduled)
{
    NStringParam target;
    std::mutex lock;
    std::vector<std::string> applied;
    Listener listener([&](NObservable*) {
        std::lock_guard<std::mutex> guard(lock);
        applied.push_back(target.GetValue());
    });
    target.AddObserver(&listener);
    NSimulator simulator;
    // An entry without target goes without effect and without holding up the others.
    simulator.Schedule(new NSimulatorCommand_SET_VALUE(static_cast<NStringParam*>(nullptr), "none", 500, ""));
    for (const char* value : {"a", "b", "c", "d"})
        simulator.Schedule(new NSimulatorCommand_SET_VALUE(&target, value, 500, ""));

    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> guard(lock);
        // Four, not five: the entry without target changes nothing here and so adds no value.
        return applied.size() == 4;
    }));
    EXPECT_EQ(applied, (std::vector<std::string>{"a", "b", "c", "d"}));
    target.RemoveObserver(&listener);
}

TEST(SimulatorTest, AnEntrysObserverMayScheduleTheNextEntry)
{
    NBoolParam first;
    NBoolParam second;
    NSimulator simulator;
    // Schedule() is called on the simulator's thread while the first entry is still executing; a
    // simulator that held a non-recursive queue lock during Execute() would hang here.
    Listener listener([&](NObservable*) { simulator.Schedule(new NSimulatorCommand_SET_VALUE(&second, true, 0, "")); });
    first.AddObserver(&listener);
    simulator.Schedule(new NSimulatorCommand_SET_VALUE(&first, true, 0, ""));
    EXPECT_TRUE(WaitFor([&] { return second.GetValue(); }));
    first.RemoveObserver(&listener);
}

TEST(SimulatorTest, TearingDownWaitsForTheEntryThatRuns)
{
    NBoolParam target;
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    Listener listener([&](NObservable*) {
        started = true;
        // Keeps the entry running long enough for reset() to be called in the middle of it.
        std::this_thread::sleep_for(300ms);
        finished = true;
    });
    target.AddObserver(&listener);
    {
        auto simulator = std::make_unique<NSimulator>();
        simulator->Schedule(new NSimulatorCommand_SET_VALUE(&target, true, 0, ""));
        // Still pending when the simulator goes: discarded, never run.
        simulator->Schedule(new NSimulatorCommand_SET_VALUE(&target, false, 100000, ""));
        ASSERT_TRUE(WaitFor([&] { return started.load(); }));
        simulator.reset();
        // Checked without waiting: the destructor may return only after the running entry has
        // ended.
        EXPECT_TRUE(finished);
    }
    // The discarded entry, due after 100000 / 10 + 10 = 10010 ms, would have set false.
    EXPECT_TRUE(target.GetValue());
    target.RemoveObserver(&listener);
}
} // namespace
