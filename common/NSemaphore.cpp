/*
 * Wraps an unnamed POSIX semaphore: P waits for a count, V adds one, and TimedP gives up at a
 * deadline. The name is kept as text and plays no part in the waiting.
 */
#include "NSemaphore.h"

#include <cerrno>
#include <cstring>
#include <ctime>

NSemaphore::NSemaphore(const char* name, int initial, int max) : mMaxCount(max), mName(name ? name : "")
{
    std::strncpy(mNameBuffer, mName.c_str(), sizeof(mNameBuffer) - 1);
    mNameBuffer[sizeof(mNameBuffer) - 1] = '\0';
    // The zero shares the semaphore among this process's threads only; a negative start count
    // becomes 0.
    sem_init(&mSemaphore, 0, initial < 0 ? 0u : static_cast<unsigned int>(initial));
}

NSemaphore::~NSemaphore()
{
    sem_destroy(&mSemaphore);
}

void NSemaphore::P() const
{
    // A signal handler can interrupt the wait before a count is taken, so EINTR waits again.
    while (sem_wait(&mSemaphore) != 0 && errno == EINTR)
    {
    }
}

void NSemaphore::V() const
{
    sem_post(&mSemaphore);
}

namespace
{
// ThreadSanitizer models sem_timedwait but not sem_clockwait: under it the wait
// takes the wall clock's deadline, so the sanitizer sees the semaphore's order.
#if defined(__SANITIZE_THREAD__)
#define VQX_SEMAPHORE_WALL_CLOCK 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VQX_SEMAPHORE_WALL_CLOCK 1
#endif
#endif
#ifdef VQX_SEMAPHORE_WALL_CLOCK
constexpr clockid_t kDeadlineClock = CLOCK_REALTIME;
int WaitUntil(sem_t* semaphore, const timespec* deadline)
{
    return sem_timedwait(semaphore, deadline);
}
#else
// Must be the clock WaitUntil measures against; the monotonic one is unaffected by changes to the
// system time.
constexpr clockid_t kDeadlineClock = CLOCK_MONOTONIC;
int WaitUntil(sem_t* semaphore, const timespec* deadline)
{
    return sem_clockwait(semaphore, CLOCK_MONOTONIC, deadline);
}
#endif
} // namespace

bool NSemaphore::TimedP(int timeoutMs) const
{
    // The deadline is absolute, so retries after EINTR do not lengthen the wait.
    timespec deadline{};
    clock_gettime(kDeadlineClock, &deadline);
    const long ms = timeoutMs < 0 ? 0 : timeoutMs;
    deadline.tv_sec += ms / 1000;
    deadline.tv_nsec += (ms % 1000) * 1000000L;
    // Nanoseconds must stay below one second or the wait is refused: 1700 ms from 500000000 ns
    // gives 1200000000, carried to two seconds and 200000000 ns.
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    for (;;)
    {
        if (WaitUntil(&mSemaphore, &deadline) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}
