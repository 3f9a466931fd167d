#include "NSemaphore.h"

#include <cerrno>
#include <cstring>
#include <ctime>

NSemaphore::NSemaphore(const char* name, int initial, int max)
    : mMaxCount(max), mName(name ? name : "")
{
    std::strncpy(mNameBuffer, mName.c_str(), sizeof(mNameBuffer) - 1);
    mNameBuffer[sizeof(mNameBuffer) - 1] = '\0';
    sem_init(&mSemaphore, 0, initial < 0 ? 0u : static_cast<unsigned int>(initial));
}

NSemaphore::~NSemaphore()
{
    sem_destroy(&mSemaphore);
}

void NSemaphore::P() const
{
    while (sem_wait(&mSemaphore) != 0 && errno == EINTR)
    {
    }
}

void NSemaphore::V() const
{
    sem_post(&mSemaphore);
}

bool NSemaphore::TimedP(int timeoutMs) const
{
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const long ms = timeoutMs < 0 ? 0 : timeoutMs;
    deadline.tv_sec += ms / 1000;
    deadline.tv_nsec += (ms % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L)
    {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    for (;;)
    {
        if (sem_clockwait(&mSemaphore, CLOCK_MONOTONIC, &deadline) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}
