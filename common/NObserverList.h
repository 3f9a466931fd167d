#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

class NObserver;

// The observers of one subject in order, as a subject's lock guards them, with
// the length and the first HEAD entries mirrored in atomics for readers that
// take no lock, and the generation by which such a reader knows it read them
// as one view (see NObservable). Most subjects have a few (a parameter: its
// group's root, its store item, a panel binding): those live in the mirrors
// themselves, so that the thousands of parameters an owner builds at start-up
// allocate nothing for their lists and carry no second copy of them. A longer
// list moves whole to the heap, doubling as it grows, and the mirrors then
// copy its head.
//
// Every change and every read of entries through size() and operator[] is
// made under the subject's lock; the mirrors are stored with release and read
// with acquire (MirroredCount, MirroredEntry). With the generation the list
// takes 40 bytes, and its subject one cache line.
class NObserverList
{
public:
    // Entries mirrored for reading without the lock.
    static constexpr std::size_t HEAD = 3;

    NObserverList() = default;
    NObserverList(const NObserverList&) = delete;
    NObserverList& operator=(const NObserverList&) = delete;
    ~NObserverList() { delete[] mHeap; }

    std::size_t size() const { return mCount.load(std::memory_order_relaxed); }
    NObserver* operator[](std::size_t position) const
    {
        return mHeap != nullptr ? mHeap[position] : mHead[position].load(std::memory_order_relaxed);
    }

    // A plain walk: most lists hold none or one entry.
    bool contains(const NObserver* observer) const
    {
        const std::size_t count = size();
        for (std::size_t i = 0; i < count; ++i)
        {
            if ((*this)[i] == observer)
                return true;
        }
        return false;
    }
    // Appends; throws std::bad_alloc, the list unchanged, when it cannot grow.
    void push_back(NObserver* observer);
    // Takes every occurrence out, those after them closing up.
    void remove(const NObserver* observer);

    // Odd while the list changes, raised by two with every change; the
    // subject stores and reads it with the orderings its readers need.
    std::atomic<uint32_t>& Generation() { return mGeneration; }
    const std::atomic<uint32_t>& Generation() const { return mGeneration; }

    // The mirrors, for readers without the lock (under a check of the
    // subject's generation that they were read as one view).
    std::size_t MirroredCount() const { return mCount.load(std::memory_order_acquire); }
    NObserver* MirroredEntry(std::size_t position) const { return mHead[position].load(std::memory_order_acquire); }

private:
    // The room of the heap entries, as the doubling from 2 * HEAD leaves it
    // for the count: never more than the room they have.
    static std::size_t Room(std::size_t count);

    std::atomic<uint32_t> mGeneration{0};
    std::atomic<uint32_t> mCount{0};
    // The whole list once it is longer than HEAD, null before; its room is
    // not kept but worked out (Room), at the cost of a new block when a list
    // that shrank grows again.
    NObserver** mHeap = nullptr;
    std::atomic<NObserver*> mHead[HEAD] = {};
};
