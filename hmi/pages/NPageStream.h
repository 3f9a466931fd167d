#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "MJPEGStreamer.h"

// The image streamer of a page's thread: started on the page's port with one
// worker a core, and started again when it stopped by itself; and the beat of the
// thread's passes. How a failed start is told, and what the page does then, is the
// page's.
class NPageStream
{
public:
    NPageStream(int port, std::function<void(const char* what)> reportStartFailure);

    // Starts the streamer; false, after the report, when it could not.
    bool Start();
    // A streamer that stopped by itself is stopped and started again; false when
    // that start fails.
    bool KeepRunning();

    // Waits until the next beat, a period after the last one (the first counts from
    // the stream's making), whatever the pass took; after a pass that overran its
    // beat the next starts at once, and the beat goes on from there.
    void WaitForBeat(std::chrono::milliseconds period);

    tessvan::MJPEGStreamer& Streamer() { return *mStreamer; }

private:
    const int mPort;
    const int mWorkers;
    const std::function<void(const char*)> mReportStartFailure;
    const std::unique_ptr<tessvan::MJPEGStreamer> mStreamer;
    std::chrono::steady_clock::time_point mBeat;
};
