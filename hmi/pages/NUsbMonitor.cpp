/*
 * Runs a page's watching loop on a thread of its own and offers the pacing and drive count that
 * such a loop needs.
 */
#include "NUsbMonitor.h"

#include <chrono>
#include <utility>

#include "NDiskUtils.h"

NUsbMonitor::~NUsbMonitor()
{
    Stop();
}

void NUsbMonitor::Start(std::function<void(std::atomic<bool>& stop)> body)
{
    if (!mThread.joinable())
        mThread = std::thread([this, body = std::move(body)] { body(mStop); });
}

void NUsbMonitor::Stop()
{
    // Not lowered again, so a body started after Stop finds the flag raised.
    mStop = true;
    if (mThread.joinable())
        mThread.join();
}

bool NUsbMonitor::WaitForNextLook(const std::atomic<bool>& stop)
{
    for (int step = 0; step < 20 && !stop; ++step)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return !stop;
}

bool NUsbMonitor::DrivesChanged(size_t& known)
{
    if (NDiskUtils::FindAllRemovableDisks().size() == known)
        return false;
    known = NDiskUtils::FindAllRemovableDisks().size();
    return true;
}
