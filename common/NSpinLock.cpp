#include "NSpinLock.h"

#include <thread>

namespace
{
// Tells the core this is a wait loop (x86 and ARM); elsewhere nothing.
inline void Relax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
}
} // namespace

void NSpinLock::Wait()
{
    unsigned int spins = 0;
    for (;;)
    {
        // Read-only while held, so waiters do not pull the line away from the holder.
        while (mHeld.load(std::memory_order_relaxed))
        {
            if (spins < 64)
            {
                Relax();
                ++spins;
            }
            else
            {
                std::this_thread::yield();
            }
        }
        if (!mHeld.exchange(true, std::memory_order_acquire))
            return;
    }
}
