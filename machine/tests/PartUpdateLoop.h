#pragma once

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "NPart.h"

namespace vqxtest
{

// Stands in for the part update thread: gives every part its slow update once per
// period, 10 ms by default as the update thread's passes.
class PartUpdateLoop
{
public:
    explicit PartUpdateLoop(std::vector<NPart*> parts, std::chrono::milliseconds period = std::chrono::milliseconds(10))
        : mParts(std::move(parts)), mPeriod(period), mThread([this] { Run(); })
    {
    }

    ~PartUpdateLoop()
    {
        mStop = true;
        mThread.join();
    }

    PartUpdateLoop(const PartUpdateLoop&) = delete;
    PartUpdateLoop& operator=(const PartUpdateLoop&) = delete;

private:
    void Run()
    {
        while (!mStop)
        {
            for (NPart* part : mParts)
                part->SlowUpdate(false);
            std::this_thread::sleep_for(mPeriod);
        }
    }

    std::vector<NPart*> mParts;
    std::chrono::milliseconds mPeriod;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

} // namespace vqxtest
