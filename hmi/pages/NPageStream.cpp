#include "NPageStream.h"

#include <exception>
#include <thread>
#include <utility>

NPageStream::NPageStream(int port, std::function<void(const char* what)> reportStartFailure)
    : mPort(port), mWorkers(static_cast<int>(std::thread::hardware_concurrency())),
      mReportStartFailure(std::move(reportStartFailure)), mStreamer(std::make_unique<tessvan::MJPEGStreamer>())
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
