#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

class NObserver;

// The observers of one subject in order, as a subject's lock guards them. Most
// subjects have a few (a parameter: its group's root, its store item, a panel
// binding), kept in place, so that the thousands of parameters an owner builds
// at start-up allocate nothing for their lists; a longer list moves to the heap
// and doubles as it grows.
class NObserverList
{
public:
    NObserverList() = default;
    NObserverList(const NObserverList&) = delete;
    NObserverList& operator=(const NObserverList&) = delete;
    ~NObserverList()
    {
        if (mEntries != mInPlace)
            delete[] mEntries;
    }

    std::size_t size() const { return mSize; }
    NObserver* operator[](std::size_t position) const { return mEntries[position]; }
    NObserver* front() const { return mEntries[0]; }
    NObserver** begin() { return mEntries; }
    NObserver** end() { return mEntries + mSize; }

    // A plain walk: most lists hold none or one entry.
    bool contains(const NObserver* observer) const
    {
        for (uint32_t i = 0; i < mSize; ++i)
        {
            if (mEntries[i] == observer)
                return true;
        }
        return false;
    }
    // Throws std::bad_alloc, the list unchanged, when it cannot grow.
    void push_back(NObserver* observer)
    {
        if (mSize == mCapacity)
            Grow();
        mEntries[mSize++] = observer;
    }
    // Takes the entries from first to last out; those after them close up.
    void erase(NObserver** first, NObserver** last)
    {
        std::copy(last, end(), first);
        mSize -= static_cast<uint32_t>(last - first);
    }

private:
    static constexpr uint32_t IN_PLACE = 4;

    // Doubles the room, out of line: most lists never leave their place.
    void Grow();

    NObserver** mEntries = mInPlace;
    uint32_t mSize = 0;
    uint32_t mCapacity = IN_PLACE;
    NObserver* mInPlace[IN_PLACE];
};
