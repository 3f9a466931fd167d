/*
 * Runs a subclass's Execute on a std::thread, one run at a time: a new start and destruction both
 * stop, join and drop the previous run first.
 */
#include "NThreadNew.h"

NThreadNew::NThreadNew(std::string name)
    : mThread(), mThreadName(std::move(name)), mStopThread(false), mErrorFlag(), mLastError()
{
    mErrorFlag.SetName("");
}

NThreadNew::~NThreadNew()
{
    StopAndJoin();
}

void NThreadNew::Resume()
{
    StopAndJoin();
    mThread = std::make_unique<std::thread>([this] { Execute(); });
}

void NThreadNew::StopAndJoin()
{
    if (!mThread)
        return;
    mStopThread = true;
    if (mThread->joinable())
        mThread->join();
    mThread.reset();
    // Lowered only after the join, so the old run cannot miss it.
    mStopThread = false;
}
