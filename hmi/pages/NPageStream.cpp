/*
 * Keeps a page's MJPEG streamer running and paces the thread that feeds it. A failed start is
 * reported through the callback and returned as false, not thrown.
 */
#include "NPageStream.h"

#include <exception>
#include <thread>
#include <utility>

NPageStream::NPageStream(int port, std::function<void(const char* what)> reportStartFailure)
    : mPort(port), mWorkers(static_cast<int>(std::thread::hardware_concurrency())),
      mReportStartFailure(std::move(reportStartFailure)), mStreamer(std::make_unique<tessvan::MJPEGStreamer>()),
      mBeat(std::chrono::steady_clock::now())
{
}

bool NPageStream::Start()
{
    try
    {
        mStreamer->start(mPort, mWorkers);
        return true;
    }
    catch (const std::exception& error)
    {
        mReportStartFailure(error.what());
        return false;
    }
}

bool NPageStream::KeepRunning()
{
    if (mStreamer->isRunning())
        return true;
    mStreamer->stop();
    return Start();
}

void NPageStream::WaitForBeat(std::chrono::milliseconds period)
{
    // Counting from the last beat rather than from now avoids drift: with a period of 40 ms, a
    // pass of 15 ms sleeps about 25 ms.
    mBeat += period;
    const auto now = std::chrono::steady_clock::now();
    if (mBeat < now)
        mBeat = now;
    std::this_thread::sleep_until(mBeat);
}
