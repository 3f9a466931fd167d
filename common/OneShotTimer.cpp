#include "OneShotTimer.h"

#include <chrono>
#include <thread>

void oneShotTimer(int ms, std::function<void()> callback)
{
    std::thread([ms, callback = std::move(callback)] {
        // sleep_for sleeps on with the remaining time after an interrupting signal.
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        callback();
    }).detach();
}
