// The parameters' state lock: mutual exclusion under contention, including
// holders that are preempted while waiters spin and then yield.
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "NSpinLock.h"

namespace
{

TEST(SpinLockTest, ThreadsThatContendNeverLoseAnUpdate)
{
    NSpinLock lock;
    // Two fields written under the lock must always be seen equal by a holder.
    long first = 0;
    long second = 0;
    bool torn = false;
    const int threads = 8;
    const long rounds = 20000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            for (long i = 0; i < rounds; ++i)
            {
                std::lock_guard<NSpinLock> hold(lock);
                if (first != second)
                    torn = true;
                ++first;
                ++second;
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_FALSE(torn);
    EXPECT_EQ(first, threads * rounds);
    EXPECT_EQ(second, threads * rounds);
}

TEST(SpinLockTest, TryLockFailsWhileHeldAndSucceedsAfter)
{
    NSpinLock lock;
    ASSERT_TRUE(lock.try_lock());
    bool taken = true;
    std::thread other([&] { taken = lock.try_lock(); });
    other.join();
    EXPECT_FALSE(taken);
    lock.unlock();
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
}

} // namespace
