#include "NObserverCalls.h"

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

// Slots of one thread for passes nested this deep; deeper passes chain
// another block, made the first time a thread nests that deep and kept.
struct NObserverCalls::Block
{
    static constexpr std::size_t SIZE = 16;
    Slot mSlots[SIZE];
    std::atomic<Block*> mDeeper{nullptr};
};

// The passes of one thread, innermost deepest. Records are never freed: when a
// thread ends, a later thread takes its record over.
struct NObserverCalls::Thread
{
    Block mFirst;
    // Slots the owner has ever used: a removal looks at no more. Only grows.
    std::atomic<std::size_t> mUsed{0};
    // Passes under way; the owner's own.
    std::size_t mDepth = 0;
    std::atomic<bool> mTaken{true};
    // Set before the record is listed, never changed after.
    Thread* mNext = nullptr;

    // The slot at that depth, with the block it needs made first.
    Slot& At(std::size_t depth)
    {
        Block* block = &mFirst;
        for (; depth >= Block::SIZE; depth -= Block::SIZE)
        {
            Block* deeper = block->mDeeper.load(std::memory_order_acquire);
            if (deeper == nullptr)
            {
                deeper = new Block;
                block->mDeeper.store(deeper, std::memory_order_release);
            }
            block = deeper;
        }
        return block->mSlots[depth];
    }
};

namespace
{
using Block = NObserverCalls::Block;
using Slot = NObserverCalls::Slot;
using ThreadCalls = NObserverCalls::Thread;

std::atomic<ThreadCalls*> gThreads{nullptr};
thread_local ThreadCalls* tCalls = nullptr;

// At the end of a thread (not of the main thread, whose record stays taken).
void Release(void* record)
{
    tCalls = nullptr;
    static_cast<ThreadCalls*>(record)->mTaken.store(false, std::memory_order_release);
}

ThreadCalls& ThisThread()
{
    if (tCalls != nullptr)
        return *tCalls;
    static const pthread_key_t key = [] {
        pthread_key_t created;
        pthread_key_create(&created, &Release);
        return created;
    }();
    ThreadCalls* record = gThreads.load(std::memory_order_acquire);
    for (; record != nullptr; record = record->mNext)
    {
        if (!record->mTaken.load(std::memory_order_relaxed) &&
            !record->mTaken.exchange(true, std::memory_order_acquire))
            break;
    }
    if (record == nullptr)
    {
        record = new ThreadCalls;
        record->mNext = gThreads.load(std::memory_order_relaxed);
        // Listed before its first call shows: a removal that misses the call
        // finds the record.
        while (!gThreads.compare_exchange_weak(record->mNext, record, std::memory_order_seq_cst,
                                               std::memory_order_relaxed))
        {
        }
    }
    pthread_setspecific(key, record);
    tCalls = record;
    return *record;
}

// Whether found(slot) holds for one of the first count slots of the record.
template <class Found>
bool AnySlot(const ThreadCalls& record, std::size_t count, Found found)
{
    for (const Block* block = &record.mFirst; block != nullptr && count != 0;
         block = block->mDeeper.load(std::memory_order_acquire))
    {
        for (std::size_t i = 0; i < Block::SIZE && count != 0; ++i, --count)
        {
            if (found(block->mSlots[i]))
                return true;
        }
    }
    return false;
}

// Inside a call of the observer on this thread, for any subject.
bool CallingHere(const NObserver* observer)
{
    const ThreadCalls* own = tCalls;
    return own != nullptr && AnySlot(*own, own->mDepth, [observer](const Slot& slot) {
               return slot.mObserver.load(std::memory_order_relaxed) == observer;
           });
}

bool CalledElsewhere(const NObservable* subject, const NObserver* observer)
{
    const ThreadCalls* own = tCalls;
    for (ThreadCalls* record = gThreads.load(std::memory_order_seq_cst); record != nullptr; record = record->mNext)
    {
        if (record == own)
            continue;
        const bool calling =
            AnySlot(*record, record->mUsed.load(std::memory_order_seq_cst), [subject, observer](const Slot& slot) {
                return slot.mObserver.load(std::memory_order_seq_cst) == observer &&
                       slot.mSubject.load(std::memory_order_relaxed) == subject;
            });
        if (calling)
            return true;
    }
    return false;
}
} // namespace

NObserverCalls::Pass::Pass(const NObservable* subject) : mThread(ThisThread()), mSlot(mThread.At(mThread.mDepth))
{
    const std::size_t depth = mThread.mDepth++;
    if (depth >= mThread.mUsed.load(std::memory_order_relaxed))
        mThread.mUsed.store(depth + 1, std::memory_order_seq_cst);
    mSlot.mSubject.store(subject, std::memory_order_relaxed);
}

NObserverCalls::Pass::~Pass()
{
    Called();
    --mThread.mDepth;
}

void NObserverCalls::WaitForOtherCalls(const NObservable* subject, const NObserver* observer)
{
    if (CallingHere(observer))
        return;
    // Calls are short as a rule; one that blocks is not spun on for long.
    for (unsigned int round = 0; CalledElsewhere(subject, observer); ++round)
    {
        if (round < 100)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}
