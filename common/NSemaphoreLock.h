#pragma once

#include "NSemaphore.h"

// Holds a semaphore that serves as a lock for one scope, so that every way out of
// the scope, an exception included, gives the lock back.
class NSemaphoreLock
{
public:
    explicit NSemaphoreLock(const NSemaphore& semaphore) : mSemaphore(semaphore) { mSemaphore.P(); }
    ~NSemaphoreLock() { mSemaphore.V(); }

    NSemaphoreLock(const NSemaphoreLock&) = delete;
    NSemaphoreLock& operator=(const NSemaphoreLock&) = delete;

private:
    const NSemaphore& mSemaphore;
};
