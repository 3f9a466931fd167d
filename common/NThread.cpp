#include "NThread.h"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>

#include "NWClassID.h"
#include "NWStringID.h"
#include "NWStringVar.h"

namespace
{
std::int64_t MonotonicNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Origin of GetTickMs, in nanoseconds of the monotonic clock. Zero until set, so
// that a tick read during static set-up of another file still starts from there.
std::atomic<std::int64_t> g_TimePoint{0};

const bool g_TimePointSet = [] {
    std::int64_t unset = 0;
    g_TimePoint.compare_exchange_strong(unset, MonotonicNowNs());
    return true;
}();

// Sleeps the whole time even when a signal interrupts it. A cancellation point,
// which the destructor relies on to end a finished thread's final pause.
void SleepMs(long ms)
{
    timespec rest{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR)
    {
    }
}
} // namespace

NThreadList NThread::mThreadList;

void NThreadList::Add(NThread* thread)
{
    std::lock_guard<std::mutex> lock(mLock);
    if (mThreads == nullptr)
        mThreads = new std::vector<NThread*>();
    mThreads->push_back(thread);
}

void NThreadList::Remove(NThread* thread)
{
    std::lock_guard<std::mutex> lock(mLock);
    if (mThreads != nullptr)
        mThreads->erase(std::remove(mThreads->begin(), mThreads->end(), thread), mThreads->end());
}

std::vector<NThread*> NThreadList::Copy() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return mThreads != nullptr ? *mThreads : std::vector<NThread*>();
}

NThread::NThread(NThread* self, int level, const char* name)
    : mMaxNameLength(64), mThreadName(std::string(name).substr(0, mMaxNameLength)), mLevel(level), mSuspended(true),
      mThread(), mSemaStart("mSemaStart", 0, 1), mSemaEnd("mSemaEnd", 0, 1), mErrorFlag(), mLastError()
{
    mErrorFlag.SetName("");
    const int rc = pthread_create(&mThread, nullptr, &NThread::ThreadRoutine, self);
    if (rc != 0)
        throw NUtils::NWException("Unable to create thread " + mThreadName + ".");
    mThreadList.Add(this);
}

NThread::~NThread()
{
    mThreadList.Remove(this);
    if (!mSuspended)
        mSemaEnd.P();
    // The thread has left Execute or never entered it: the cancellation cuts its last
    // pause or its wait for the start short. (IsRunning would only wait its 100 ms: the
    // end signal was taken just now.)
    pthread_cancel(mThread);
    // Joining makes sure the cancelled thread has left our signals before they go.
    pthread_join(mThread, nullptr);
}

void NThread::Resume()
{
    mSuspended = false;
    mSemaStart.V();
}

bool NThread::IsResumed() const
{
    return !mSuspended;
}

bool NThread::IsRunning()
{
    if (!mSemaEnd.TimedP(100))
        return true;
    mSemaEnd.V();
    return false;
}

void NThread::WaitUntilEnded()
{
    mSemaEnd.P();
    // Given back, so that IsRunning and later waits see the end too.
    mSemaEnd.V();
}

std::uint64_t NThread::GetTickMs()
{
    std::int64_t origin = g_TimePoint.load();
    const std::int64_t now = MonotonicNowNs();
    // Only a read during static set-up, before this file's origin was taken, finds 0.
    if (origin == 0 && g_TimePoint.compare_exchange_strong(origin, now))
        origin = now;
    return now > origin ? static_cast<std::uint64_t>((now - origin) / 1000000) : 0;
}

void* NThread::ThreadRoutine(void* self)
{
    NThread* thread = static_cast<NThread*>(self);
    thread->mSemaStart.P();
    SleepMs(10);
    thread->RunExecute();
    thread->mSemaEnd.V();
    // The object may be gone from here on.
    SleepMs(1000);
    return nullptr;
}

void NThread::RunExecute()
{
    try
    {
        Execute();
    }
    catch (abi::__forced_unwind&)
    {
        throw;
    }
    catch (const NUtils::NWException& e)
    {
        mLastError = e;
        mErrorFlag.SetValue(true, false, nullptr, true, true);
    }
    catch (const std::exception& e)
    {
        const NUtils::NWClassID owner("NUtils", "NWException");
        mLastError =
            NUtils::NWException(NUtils::NWStringID(&owner, "SYSTEM_ERROR"), NUtils::NWStringVar("MSG", e.what()));
        mErrorFlag.SetValue(true, false, nullptr, true, true);
        std::printf("Thread %s caught std exception: %s\n", mThreadName.c_str(), e.what());
    }
    catch (...)
    {
        mLastError = NUtils::NWException("Unknown exception in thread " + mThreadName + ".");
        mErrorFlag.SetValue(true, false, nullptr, true, true);
        std::printf("Thread %s caught unknown exception!\n", mThreadName.c_str());
    }
}
