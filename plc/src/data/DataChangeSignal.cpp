#include "data/DataChangeSignal.h"

void DataChangeSignal::Raise()
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        // A burst of writes wakes the waiter once.
        if (mRaised)
            return;
        mRaised = true;
    }
    mSignal.notify_all();
}

void DataChangeSignal::Wake()
{
    // Taking the lock orders the waiter's flag before its next check, so no
    // wake-up is lost between its check and its wait.
    {
        std::lock_guard<std::mutex> lock(mLock);
    }
    mSignal.notify_all();
}

void DataChangeSignal::WaitFor(std::chrono::milliseconds timeout, const std::atomic<bool>& stop)
{
    std::unique_lock<std::mutex> lock(mLock);
    mSignal.wait_for(lock, timeout, [&] { return mRaised || stop.load(); });
    mRaised = false;
}
