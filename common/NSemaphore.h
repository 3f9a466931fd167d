#pragma once

#include <semaphore.h>

#include <string>

// Counting semaphore private to the process. Created with count 1 it serves as a
// lock, with count 0 as a signal. The name is only a label for diagnosis.
class NSemaphore
{
public:
    NSemaphore(const char* name, int initial, int max);
    virtual ~NSemaphore();

    NSemaphore(const NSemaphore&) = delete;
    NSemaphore& operator=(const NSemaphore&) = delete;

    // Waits for a count and takes it; a wait interrupted by a signal is started
    // again. On any other failure it returns without having taken a count.
    void P() const;

    // Posts one count; a failure is ignored.
    void V() const;

    // Waits at most timeoutMs milliseconds, measured on the monotonic clock so that
    // setting the wall clock cannot stretch or cut the wait. True when a count was taken.
    bool TimedP(int timeoutMs) const;

private:
    char mNameBuffer[64];
    mutable sem_t mSemaphore;
    int mMaxCount;
    std::string mName;
};
