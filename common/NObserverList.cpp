/*
 * Keeps the observers in order, in the mirrors up to HEAD entries and whole on the heap beyond
 * that. Both changes store the entries first and the count last, so a reader without the lock that
 * acquires a new count finds its entries stored. Neither touches the generation, which the caller
 * raises around them.
 */
#include "NObserverList.h"

#include <algorithm>

void NObserverList::push_back(NObserver* observer)
{
    const std::size_t count = size();
    if (mHeap == nullptr && count < HEAD)
    {
        mHead[count].store(observer, std::memory_order_release);
    }
    else
    {
        if (mHeap == nullptr || count == Room(count))
        {
            // The first move takes the mirrors' entries; the mirrors stay.
            NObserver** heap = new NObserver*[mHeap == nullptr ? 2 * HEAD : 2 * count];
            // Reads through operator[], so mHeap may be replaced only after this copy.
            for (std::size_t i = 0; i < count; ++i)
                heap[i] = (*this)[i];
            delete[] mHeap;
            mHeap = heap;
        }
        mHeap[count] = observer;
    }
    mCount.store(static_cast<uint32_t>(count + 1), std::memory_order_release);
}

std::size_t NObserverList::Room(std::size_t count)
{
    // Counts 4 to 6 give 6, 7 to 12 give 12.
    std::size_t room = 2 * HEAD;
    while (room < count)
        room *= 2;
    return room;
}

void NObserverList::remove(const NObserver* observer)
{
    const std::size_t before = size();
    std::size_t first = 0;
    while (first < before && (*this)[first] != observer)
        ++first;
    if (first == before)
        return;
    std::size_t count = first;
    if (mHeap != nullptr)
    {
        count = static_cast<std::size_t>(std::remove(mHeap + first, mHeap + before, observer) - mHeap);
        // The mirrors must be refreshed before the heap goes: removing B from A, B, C, D leaves
        // count 3, mirrors A, C, D and no heap.
        for (std::size_t i = first; i < HEAD; ++i)
            mHead[i].store(i < count ? mHeap[i] : nullptr, std::memory_order_release);
        if (count <= HEAD)
        {
            // Short again: the mirrors hold it whole.
            delete[] mHeap;
            mHeap = nullptr;
        }
    }
    else
    {
        for (std::size_t i = first; i < before; ++i)
        {
            NObserver* entry = mHead[i].load(std::memory_order_relaxed);
            if (entry != observer)
                mHead[count++].store(entry, std::memory_order_release);
        }
        for (std::size_t i = count; i < before; ++i)
            mHead[i].store(nullptr, std::memory_order_release);
    }
    mCount.store(static_cast<uint32_t>(count), std::memory_order_release);
}
