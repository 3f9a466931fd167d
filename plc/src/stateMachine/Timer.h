#pragma once

#include <chrono>

// A millisecond deadline on the monotonic clock: the panel may set the system
// clock, which must neither cut a time-out short nor stretch it.
class Timer
{
public:
    // Both ends at now: a fresh timer counts as timed out once the clock moves.
    Timer();
    virtual ~Timer() = default;

    void ResetTimer(long milliseconds);
    // Moves the deadline on from the previous one, so that a periodic loop keeps
    // its period whatever its wake-up latency; a timer that has fallen a whole
    // period behind starts again from now.
    void AdvanceTimer(long milliseconds);
    bool IsTimedOut() const;
    // Sleeps until the deadline has passed; returns at once when it has.
    void SleepUntilTimedOut() const;

private:
    std::chrono::steady_clock::time_point mStartTime;
    std::chrono::steady_clock::time_point mEndTime;
};
