#pragma once

#include <pthread.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "NBoolParam.h"
#include "NSemaphore.h"
#include "NWException.h"

class NThread;

// The list of all live NThread objects, in order of construction. Threads are
// created before main (static set-up) as well as later on any thread, so the list
// is constant-initialised and keeps its own lock; readers take a copy.
class NThreadList
{
public:
    constexpr NThreadList() = default;

    void Add(NThread* thread);
    void Remove(NThread* thread);
    std::vector<NThread*> Copy() const;

private:
    mutable std::mutex mLock;
    std::vector<NThread*>* mThreads = nullptr;
};

// Worker thread on POSIX threads. The thread is created suspended and runs the
// Execute of the object given to the constructor once Resume is called. An
// exception that escapes Execute is stored in mLastError and flagged in
// mErrorFlag; the blocking cycle raises it again on its own thread.
class NThread
{
public:
    NThread(NThread* self, int level, const char* name);
    virtual ~NThread();

    NThread(const NThread&) = delete;
    NThread& operator=(const NThread&) = delete;

    virtual void Execute() = 0;

    void Resume();
    // True once Resume was called. A subclass destructor that must wait for its
    // Execute to end (before its own members go) needs to know it ever started.
    bool IsResumed() const;

    // True while Execute has not returned; the answer takes up to 100 ms.
    bool IsRunning();
    // Blocks on the end signal until Execute has returned. Only for a thread that
    // was resumed (or will be): one never started never ends.
    void WaitUntilEnded();

    // Milliseconds since program start on the monotonic clock, so that setting the
    // wall clock back never makes it jump.
    static std::uint64_t GetTickMs();

    static NThreadList mThreadList;

private:
    static void* ThreadRoutine(void* self);
    void RunExecute();

    unsigned int mMaxNameLength;
    std::string mThreadName;
    int mLevel;
    bool mSuspended;
    pthread_t mThread;
    NSemaphore mSemaStart;
    NSemaphore mSemaEnd;

public:
    // The error is always stored before the flag is raised.
    NBoolParam mErrorFlag;
    NUtils::NWException mLastError;
};
