/*
 * Checks NThread, NThreadNew and oneShotTimer with real threads and real clocks. The NThread tests
 * hand a function to a small subclass, start it with Resume and steer it with semaphores, so the
 * outcome does not hang on lucky timing. The NThreadNew tests watch counters kept outside the
 * thread instead, since a run there can go on until its stop flag is set. Polling waits give up
 * after ten seconds. Work, semaphores and counters are declared before the thread that uses them,
 * so that they outlive it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>

#include "NSemaphore.h"
#include "NThread.h"
#include "NThreadNew.h"
#include "NWException.h"
#include "OneShotTimer.h"

namespace
{
using Clock = std::chrono::steady_clock;

// The work lives outside the object: a destroyer may be running the base destructor
// while Execute still runs it.
class TestThread : public NThread
{
public:
    // The function is kept by reference, so callers pass a named std::function that outlives the
    // thread. A lambda given directly would be converted to a temporary that is gone once the
    // constructor call ends.
    explicit TestThread(const std::function<void()>& work, const char* name = "TestThread")
        : NThread(this, 2, name), mWork(work)
    {
    }

    void Execute() override { mWork(); }

private:
    const std::function<void()>& mWork;
};

// Waits until the thread's Execute has returned, bounded so a fault fails instead of hanging.
bool WaitFinished(NThread& thread)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (thread.IsRunning())
        if (Clock::now() > deadline)
            return false;
    return true;
}
} // namespace

TEST(ThreadTest, NeverResumedThreadNeverRunsExecute)
{
    std::atomic<bool> ran{false};
    const std::function<void()> work = [&] { ran = true; };
    auto* thread = new TestThread(work);
    // IsRunning is already true before Resume: it tells that the thread has not finished, not that
    // Execute has begun.
    EXPECT_TRUE(thread->IsRunning());
    delete thread;
    // The destructor has ended the POSIX thread, so a run can no longer happen.
    EXPECT_FALSE(ran);
}

TEST(ThreadTest, ResumeRunsExecuteOnceAndIsRunningTracksIt)
{
    NSemaphore release("release", 0, 1);
    std::atomic<int> runs{0};
    const std::function<void()> work = [&] {
        ++runs;
        // Holds Execute open until the test calls V, so IsRunning can be checked while the run is
        // certain not to have ended.
        release.P();
    };
    TestThread thread(work);
    EXPECT_FALSE(thread.mErrorFlag.GetValue());
    EXPECT_EQ(thread.mErrorFlag.GetName(), "");

    thread.Resume();
    EXPECT_TRUE(thread.IsRunning());
    EXPECT_TRUE(thread.IsRunning());

    release.V();
    ASSERT_TRUE(WaitFinished(thread));
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(thread.mErrorFlag.GetValue());
}

TEST(ThreadTest, DestructionWaitsForARunningExecute)
{
    NSemaphore started("started", 0, 1);
    NSemaphore release("release", 0, 1);
    std::atomic<bool> executeReturned{false};
    const std::function<void()> work = [&] {
        started.V();
        release.P();
        executeReturned = true;
    };
    auto* thread = new TestThread(work);
    thread->Resume();
    // A subclass must not be destroyed before its Execute has begun; this one has.
    started.P();

    std::atomic<bool> returnedBeforeDestroyed{false};
    // The delete needs a thread of its own: it blocks until Execute returns, and Execute waits for
    // the V below, so deleting here directly would hang. Reading executeReturned right after the
    // delete shows whether the destructor came back too early.
    std::thread destroyer([&] {
        delete thread;
        returnedBeforeDestroyed = executeReturned.load();
    });
    release.V();
    destroyer.join();
    EXPECT_TRUE(returnedBeforeDestroyed);
}

TEST(ThreadTest, EscapingExceptionsAreStoredThenFlagged)
{
    // The 80-character name is longer than what the unknown-exception message shows: the third
    // case expects just the first 64 characters.
    const std::string longName(80, 'n');
    const std::string cutName(64, 'n');
    const NUtils::NWException own("Axis blocked");
    struct Case
    {
        std::function<void()> work;
        std::string expected;
    } cases[] = {
        {[&] { throw own; }, own.ToString()},
        {[] { throw std::runtime_error("boom"); }, "NUtils_NWException_SYSTEM_ERROR : System error: boom"},
        {[] { throw 42; }, "NUtils_NWException_NON_TRANSLATED_ERROR : Unknown exception in thread " + cutName + "."},
    };
    for (const Case& c : cases)
    {
        TestThread thread(c.work, longName.c_str());
        std::atomic<bool> errorStoredFirst{false};
        // The flag's observers run on the failing thread the moment it is raised.
        struct FlagWatch : NObserver
        {
            TestThread* thread;
            std::string expected;
            std::atomic<bool>* storedFirst;
            void UpdateObserver(NObservable*, void*) override
            {
                *storedFirst = thread->mLastError.ToString() == expected;
            }
        } watch;
        watch.thread = &thread;
        watch.expected = c.expected;
        watch.storedFirst = &errorStoredFirst;
        // Registered before Resume, or a quick Execute could raise the flag unseen and
        // errorStoredFirst would stay false.
        thread.mErrorFlag.AddObserver(&watch);

        thread.Resume();
        ASSERT_TRUE(WaitFinished(thread)) << c.expected;
        EXPECT_TRUE(thread.mErrorFlag.GetValue()) << c.expected;
        EXPECT_EQ(thread.mLastError.ToString(), c.expected);
        EXPECT_TRUE(errorStoredFirst) << c.expected;
        // watch is declared after thread and so is destroyed first; removing it keeps the flag
        // from holding a pointer to a dead observer.
        thread.mErrorFlag.RemoveObserver(&watch);
    }
}

TEST(ThreadTest, ThreadListHoldsLiveThreadsInOrder)
{
    const std::function<void()> work = [] {};
    auto* first = new TestThread(work);
    auto* second = new TestThread(work);
    // list is a snapshot, so it has to be taken anew after each delete to show the change.
    auto list = NThread::mThreadList.Copy();
    auto at = std::find(list.begin(), list.end(), first);
    ASSERT_NE(at, list.end());
    ASSERT_NE(at + 1, list.end());
    EXPECT_EQ(*(at + 1), second);

    delete first;
    list = NThread::mThreadList.Copy();
    EXPECT_EQ(std::count(list.begin(), list.end(), first), 0);
    EXPECT_EQ(std::count(list.begin(), list.end(), second), 1);
    delete second;
    list = NThread::mThreadList.Copy();
    EXPECT_EQ(std::count(list.begin(), list.end(), second), 0);
}

TEST(ThreadTest, TickIs64BitAndFollowsTheMonotonicClock)
{
    static_assert(std::is_same<decltype(NThread::GetTickMs()), std::uint64_t>::value, "ticks are 64-bit");
    auto ms = [](Clock::duration d) {
        return static_cast<std::int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    };
    const auto before0 = Clock::now();
    const std::uint64_t tick0 = NThread::GetTickMs();
    const auto after0 = Clock::now();

    std::uint64_t last = tick0;
    const auto until = Clock::now() + std::chrono::milliseconds(30);
    // Spins for 30 ms to catch a backward step. It also makes before1 at least 30 ms later than
    // after0, so the lower bound below is at least 29.
    while (Clock::now() < until)
    {
        const std::uint64_t tick = NThread::GetTickMs();
        ASSERT_GE(tick, last);
        last = tick;
    }

    const auto before1 = Clock::now();
    const std::uint64_t tick1 = NThread::GetTickMs();
    const auto after1 = Clock::now();
    const auto elapsed = static_cast<std::int64_t>(tick1 - tick0);
    // Whole milliseconds truncate, so allow one either way.
    EXPECT_GE(elapsed, ms(before1 - after0) - 1);
    // For example, 10.9 ms reads as 10 and 41.0 ms as 41: a difference of 31 for a span of 30.1
    // ms, which truncates to 30.
    EXPECT_LE(elapsed, ms(after1 - before0) + 1);
}

namespace
{
// Kept outside the thread object: the base destructor joins after the subclass is gone.
struct RunCounters
{
    std::atomic<int> started{0};
    std::atomic<int> returned{0};
    std::atomic<bool> stopClearAtStart{false};
};

class TestThreadNew : public NThreadNew
{
public:
    TestThreadNew(RunCounters& counters, bool returnAtOnce)
        : NThreadNew("TestThreadNew"), mCounters(counters), mReturnAtOnce(returnAtOnce)
    {
    }
    // Execute reads this object's members: the thread must end before they go.
    ~TestThreadNew() override { StopAndJoin(); }

    void Execute() override
    {
        // Stored before started is raised, so a test that has seen started reach 2 reads the
        // second run's value here.
        mCounters.stopClearAtStart = !mStopThread;
        ++mCounters.started;
        while (!mReturnAtOnce && !mStopThread)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++mCounters.returned;
    }

private:
    RunCounters& mCounters;
    const bool mReturnAtOnce;
};

bool WaitFor(const std::function<bool()>& condition)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace

TEST(ThreadNewTest, ResumeStopsTheOldRunBeforeStartingAFreshOne)
{
    RunCounters counters;
    auto* thread = new TestThreadNew(counters, false);
    EXPECT_FALSE(thread->mErrorFlag.GetValue());
    EXPECT_EQ(counters.started, 0);

    thread->Resume();
    ASSERT_TRUE(WaitFor([&] { return counters.started == 1; }));
    thread->Resume();
    // No wait is needed: Resume ends the old run before it returns, so returned is 1 here. The new
    // run cannot add to it, as it loops until it is stopped.
    EXPECT_EQ(counters.returned, 1);
    ASSERT_TRUE(WaitFor([&] { return counters.started == 2; }));
    EXPECT_TRUE(counters.stopClearAtStart);

    delete thread;
    EXPECT_EQ(counters.returned, 2);
}

TEST(ThreadNewTest, RunThatEndedByItselfCanBeRestarted)
{
    RunCounters counters;
    TestThreadNew thread(counters, true);
    thread.Resume();
    ASSERT_TRUE(WaitFor([&] { return counters.returned == 1; }));
    thread.Resume();
    ASSERT_TRUE(WaitFor([&] { return counters.returned == 2; }));
    EXPECT_EQ(counters.started, 2);
}

TEST(OneShotTimerTest, CallsOnceOnItsOwnThreadAfterTheDelay)
{
    // The negative delay is expected to act like zero: max(-5, 0) makes the lower bound 0 ms, so
    // the callback merely has to arrive.
    for (int delay : {40, 0, -5})
    {
        std::promise<std::thread::id> called;
        std::future<std::thread::id> done = called.get_future();
        const auto start = Clock::now();
        // A second call would make set_value throw std::future_error, as a promise takes one
        // value.
        oneShotTimer(delay, [&called] { called.set_value(std::this_thread::get_id()); });
        ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready) << delay;
        EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(std::max(delay, 0)));
        EXPECT_NE(done.get(), std::this_thread::get_id());
    }
}
