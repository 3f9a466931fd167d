#pragma once

#include <atomic>

// A lock for a few stores at a time, usable with std::lock_guard. Taking it free
// costs one atomic exchange and releasing it a plain store, where a mutex costs a
// call and two atomic operations each time: parameters take it on every value
// write. A waiter spins briefly, then yields its time slice, so a holder that
// was preempted is not starved.
class NSpinLock
{
public:
    NSpinLock() = default;
    NSpinLock(const NSpinLock&) = delete;
    NSpinLock& operator=(const NSpinLock&) = delete;

    void lock()
    {
        if (!mHeld.exchange(true, std::memory_order_acquire))
            return;
        Wait();
    }
    bool try_lock()
    {
        return !mHeld.load(std::memory_order_relaxed) && !mHeld.exchange(true, std::memory_order_acquire);
    }
    void unlock() { mHeld.store(false, std::memory_order_release); }

private:
    // The contended path, out of line.
    void Wait();

    std::atomic<bool> mHeld{false};
};
