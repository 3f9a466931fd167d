#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "NSemaphore.h"
#include "ThreadState.h"

namespace
{
std::atomic<bool> gSignalSeen{false};

void NoteSignal(int)
{
    gSignalSeen = true;
}
} // namespace

TEST(SemaphoreTest, LockKeepsCountersConsistentAcrossThreads)
{
    NSemaphore lock("TestLock", 1, 1);
    long counter = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
            {
                lock.P();
                ++counter;
                lock.V();
            }
        });
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(counter, 8 * 20000);
    // The lock is free again, and only once.
    EXPECT_TRUE(lock.TimedP(0));
    EXPECT_FALSE(lock.TimedP(0));
}

TEST(SemaphoreTest, SignalIsRememberedAndWakesAWaiter)
{
    NSemaphore signal("TestSignal", 0, 1);
    EXPECT_FALSE(signal.TimedP(0));

    // A post before the wait is kept.
    signal.V();
    signal.P();
    EXPECT_FALSE(signal.TimedP(0));

    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        signal.P();
        woke = true;
    });
    signal.V();
    waiter.join();
    EXPECT_TRUE(woke);
    EXPECT_FALSE(signal.TimedP(0));
}

TEST(SemaphoreTest, TimedWaitGivesUpAfterItsTime)
{
    NSemaphore signal("TestSignal", 0, 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(signal.TimedP(50));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

TEST(SemaphoreTest, WaitInterruptedBySignalStillTakesACount)
{
    struct sigaction action
    {
    };
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: the wait sees EINTR
    struct sigaction previous
    {
    };
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    NSemaphore signal("TestSignal", 0, 1);
    std::atomic<pid_t> waiting{0};
    std::thread waiter([&] {
        waiting = gettid();
        signal.P();
    });
    // The signal interrupts the wait itself: the waiter is seen asleep in it first.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((waiting == 0 || !ThreadSleeps(waiting)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(waiting != 0 && ThreadSleeps(waiting));

    // Interrupt the wait until the handler has run in the waiting thread.
    while (!gSignalSeen && std::chrono::steady_clock::now() < deadline)
    {
        pthread_kill(waiter.native_handle(), SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Failures go on to the post, so the waiter ends and can be joined.
    EXPECT_TRUE(gSignalSeen);

    signal.V();
    waiter.join();
    // The waiter must have taken the posted count rather than returning on the interruption.
    EXPECT_FALSE(signal.TimedP(0));
    sigaction(SIGUSR1, &previous, nullptr);
}
