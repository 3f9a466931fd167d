#include "stateMachine/Timer.h"

#include <cerrno>
#include <ctime>

Timer::Timer() : mStartTime(std::chrono::steady_clock::now()), mEndTime(mStartTime) {}

void Timer::ResetTimer(long milliseconds)
{
    mStartTime = std::chrono::steady_clock::now();
    mEndTime = mStartTime + std::chrono::milliseconds(milliseconds);
}

void Timer::AdvanceTimer(long milliseconds)
{
    const auto period = std::chrono::milliseconds(milliseconds);
    if (mEndTime + period < std::chrono::steady_clock::now())
    {
        ResetTimer(milliseconds);
        return;
    }
    mStartTime = mEndTime;
    mEndTime = mStartTime + period;
}

bool Timer::IsTimedOut() const
{
    return std::chrono::steady_clock::now() > mEndTime;
}

void Timer::SleepUntilTimedOut() const
{
    // The steady clock is CLOCK_MONOTONIC: an absolute sleep on it wakes at the
    // deadline itself instead of accumulating the latency of repeated short sleeps.
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(mEndTime.time_since_epoch());
    timespec deadline{};
    deadline.tv_sec = static_cast<time_t>(sinceEpoch.count() / 1000000000);
    deadline.tv_nsec = static_cast<long>(sinceEpoch.count() % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR)
    {
    }
    while (!IsTimedOut())
    {
    }
}
