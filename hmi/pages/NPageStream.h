#pragma once

#include <functional>
#include <memory>

#include "MJPEGStreamer.h"

// The image streamer of a page's thread: started on the page's port with one
// worker a core, and started again when it stopped by itself. How a failed start
// is told, and what the page does then, is the page's.
class NPageStream
{
public:
    NPageStream(int port, std::function<void(const char* what)> reportStartFailure);

    // Starts the streamer; false, after the report, when it could not.
    bool Start();
    // A streamer that stopped by itself is stopped and started again; false when
    // that start fails.
    bool KeepRunning();

    tessvan::MJPEGStreamer& Streamer() { return *mStreamer; }

private:
    const int mPort;
    const int mWorkers;
    const std::function<void(const char*)> mReportStartFailure;
    const std::unique_ptr<tessvan::MJPEGStreamer> mStreamer;
};
