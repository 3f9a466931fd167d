#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>

// The monitor thread of a page that watches USB sticks, with its stop flag: started
// once, ended and waited for by Stop (or the end of its owner). The body runs until
// the flag is raised and paces its looks with WaitForNextLook.
class NUsbMonitor
{
public:
    NUsbMonitor() = default;
    NUsbMonitor(const NUsbMonitor&) = delete;
    NUsbMonitor& operator=(const NUsbMonitor&) = delete;
    ~NUsbMonitor();

    // Starts the thread with the body, which gets the stop flag; a second call does
    // nothing.
    void Start(std::function<void(std::atomic<bool>& stop)> body);
    // Raises the stop flag and waits for the thread to end.
    void Stop();

    // A second in short steps, so that the page's end does not wait for it; false
    // once the stop flag is raised.
    static bool WaitForNextLook(const std::atomic<bool>& stop);
    // Counts the removable drives; when the count differs from known, counts again
    // (the first count may have caught a stick still mounting), stores that count
    // in known and gives true.
    static bool DrivesChanged(size_t& known);

private:
    std::atomic<bool> mStop{false};
    std::thread mThread;
};
