#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

// Positions in a list found by key: an open-addressed table of position + 1 (0
// marks a free slot), kept at most half full, so that a look-up costs the same
// at any list size and the table takes one allocation per doubling.
class NSlotIndex
{
public:
    bool Empty() const { return mSize == 0; }
    // Whether count positions stay within half the table.
    bool Holds(std::size_t count) const { return count * 2 <= mSize; }
    // Frees every slot, the table sized for at least count positions.
    void Reset(std::size_t count)
    {
        std::size_t size = 8;
        while (size < count * 2)
            size *= 2;
        // Cleared in one step, as it is made: the store makes a table for every group
        // it reads.
        if (size == mSize)
        {
            std::memset(mSlots.get(), 0, size * sizeof(uint32_t));
            return;
        }
        mSlots.reset(new uint32_t[size]());
        mSize = size;
    }
    // The slot of the first position on the way from hash for which
    // matches(position) holds, or the free slot where such a position would go.
    // The table must not be empty.
    template <class Matches>
    std::size_t SlotOf(std::size_t hash, Matches matches) const
    {
        const std::size_t mask = mSize - 1;
        std::size_t slot = hash & mask;
        while (mSlots[slot] != 0 && !matches(mSlots[slot] - 1))
            slot = (slot + 1) & mask;
        return slot;
    }
    uint32_t& operator[](std::size_t slot) { return mSlots[slot]; }
    uint32_t operator[](std::size_t slot) const { return mSlots[slot]; }

private:
    std::unique_ptr<uint32_t[]> mSlots;
    std::size_t mSize = 0;
};
