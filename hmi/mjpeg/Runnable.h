#pragma once

#include <atomic>

namespace tessvan::utils
{
// The run state of a part that runs threads; read by other threads.
class Runnable
{
public:
    enum State : int
    {
        CREATED = 1,
        STARTING = 2,
        RUNNING = 3,
        STOPPING = 4,
        STOPPED = 5
    };

    State state() const { return static_cast<State>(state_.load()); }

protected:
    Runnable() = default;
    virtual ~Runnable() = default;

    std::atomic<int> state_{CREATED};
};
} // namespace tessvan::utils
