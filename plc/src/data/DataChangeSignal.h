#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// Tells the client that mirrors a value tree that one of the tree's values was
// written locally, so that the write goes out at once instead of waiting for the
// end of the client's period. Values raise it while they hold the value lock; the
// client waits on it between two passes.
class DataChangeSignal
{
public:
    void Raise();
    // Wakes a waiter without a change, so that it looks at its stop flag.
    void Wake();
    // Returns once the signal is raised, `stop` is set or the time is up, and
    // lowers the signal: a write from then on raises it again.
    void WaitFor(std::chrono::milliseconds timeout, const std::atomic<bool>& stop);

private:
    std::mutex mLock;
    std::condition_variable mSignal;
    bool mRaised = false;
};
