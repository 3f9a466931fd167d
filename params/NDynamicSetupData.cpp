#include "NDynamicSetupData.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "NParam.h"
#include "NWException.h"

namespace
{
// Room for items, taken from blocks of many; the blocks stay for the life of the
// program. The free slots are kept as a stack of their addresses with room for every
// slot, so that taking and giving back touch that stack only, never the slots: a chain
// through the slots would be read one cache miss after another, the slots of a file
// dropped a while ago being out of the cache. Items are created and deleted on any
// thread.
class ItemRoom
{
public:
    struct alignas(NDynamicSetupData) Slot
    {
        unsigned char mItem[sizeof(NDynamicSetupData)];
    };

    // Moves up to count free slots into slots under one lock; returns how many (at
    // least one). Throws std::bad_alloc as a plain new does when none is left and no
    // block can be made.
    std::size_t TakeMany(void** slots, std::size_t count)
    {
        std::lock_guard<NSpinLock> lock(mLock);
        if (mFree.empty())
            AddBlock();
        const std::size_t taken = std::min(count, mFree.size());
        std::copy(mFree.end() - static_cast<std::ptrdiff_t>(taken), mFree.end(), slots);
        mFree.resize(mFree.size() - taken);
        return taken;
    }

    // Never grows the stack, which holds every slot: giving back does not throw.
    void Give(void* item)
    {
        std::lock_guard<NSpinLock> lock(mLock);
        mFree.push_back(item);
    }

    void GiveMany(void* const* slots, std::size_t count)
    {
        std::lock_guard<NSpinLock> lock(mLock);
        mFree.insert(mFree.end(), slots, slots + count);
    }

    // Give for every item of the list (already destroyed), under one lock.
    void GiveAll(const std::vector<NDynamicSetupData*>& items)
    {
        std::lock_guard<NSpinLock> lock(mLock);
        mFree.insert(mFree.end(), items.begin(), items.end());
    }

private:
    static constexpr std::size_t kSlotsPerBlock = 256;

    void AddBlock()
    {
        // Everything that may throw std::bad_alloc comes first; a block made but not
        // listed goes again.
        auto block = std::make_unique<Slot[]>(kSlotsPerBlock);
        mFree.reserve((mBlocks.size() + 1) * kSlotsPerBlock);
        mBlocks.push_back(std::move(block));
        // The lowest slot on top: a run of items is made in the order of its room.
        Slot* const slots = mBlocks.back().get();
        for (std::size_t i = kSlotsPerBlock; i-- > 0;)
            mFree.push_back(&slots[i]);
    }

    NSpinLock mLock;
    std::vector<void*> mFree;
    std::vector<std::unique_ptr<Slot[]>> mBlocks;
};

// Never destroyed: items in static objects may be deleted after any static would be.
ItemRoom& Room()
{
    static ItemRoom* const room = new ItemRoom();
    return *room;
}

// The slots a thread took from the room and has not used yet. A file's items are made
// one after another on one thread: the room's lock is taken once for many of them. A
// thread that ends gives its unused slots back.
class ThreadSlots
{
public:
    ThreadSlots() = default;
    ThreadSlots(const ThreadSlots&) = delete;
    ThreadSlots& operator=(const ThreadSlots&) = delete;
    ~ThreadSlots()
    {
        if (mCount != 0)
            Room().GiveMany(mSlots, mCount);
    }

    void* Take()
    {
        if (mCount == 0)
            mCount = Room().TakeMany(mSlots, kSlotsPerTake);
        return mSlots[--mCount];
    }

private:
    static constexpr std::size_t kSlotsPerTake = 64;

    void* mSlots[kSlotsPerTake];
    std::size_t mCount = 0;
};

thread_local ThreadSlots tSlots;
} // namespace

// Reused room would hide a use of a deleted item from the address sanitizer: its builds
// give every item room of its own.
#if defined(__SANITIZE_ADDRESS__)
#define VQX_ITEMS_IN_OWN_ROOM 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VQX_ITEMS_IN_OWN_ROOM 1
#endif
#endif
#ifndef VQX_ITEMS_IN_OWN_ROOM
#define VQX_ITEMS_IN_OWN_ROOM 0
#endif

void* NDynamicSetupData::operator new(std::size_t size)
{
    // A class derived from this one is bigger than a slot.
    if (VQX_ITEMS_IN_OWN_ROOM || size != sizeof(NDynamicSetupData))
        return ::operator new(size);
    return tSlots.Take();
}

void NDynamicSetupData::operator delete(void* item, std::size_t size)
{
    if (item == nullptr)
        return;
    if (VQX_ITEMS_IN_OWN_ROOM || size != sizeof(NDynamicSetupData))
        ::operator delete(item);
    else
        Room().Give(item);
}

void NDynamicSetupData::DeleteItems(const std::vector<NDynamicSetupData*>& items)
{
    if (VQX_ITEMS_IN_OWN_ROOM)
    {
        for (NDynamicSetupData* item : items)
            delete item;
        return;
    }
    // No class derives from this one: every item has a slot of the room.
    for (NDynamicSetupData* item : items)
        item->~NDynamicSetupData();
    Room().GiveAll(items);
}

NDynamicSetupData::NDynamicSetupData(NParam* param)
    : mName(param->GetName()), mValue(), mDefaultValue(), mParam(nullptr), mChanged(false), mMarked(false)
{
    Link(param, false);
}

NDynamicSetupData::~NDynamicSetupData()
{
    if (mParam != nullptr)
        mParam->RemoveObserver(this);
}

void NDynamicSetupData::LinkParam(NParam* param, bool applyStored)
{
    if (mParam != nullptr)
        throw NUtils::NWException("NDynamicSetupData already linked.");
    if (param->GetName() != mName)
        throw NUtils::NWException("NDynamicSetupData::LinkParam: Param name doesn't match");
    Link(param, applyStored);
}

void NDynamicSetupData::Link(NParam* param, bool applyStored)
{
    if (applyStored)
    {
        std::string value;
        std::string defaultValue;
        {
            std::lock_guard<NSpinLock> lock(mTextLock);
            value = mValue;
            defaultValue = mDefaultValue;
        }
        param->SetValueAsString(value, false, nullptr, true);
        param->SetDefaultValueAsString(defaultValue);
    }
    else
    {
        SetValue(param->ToString());
        SetDefaultValue(param->GetDefaultToString());
    }
    mParam = param;
    param->AddObserver(this, OBSERVER_TYPE_ALL);
}

void NDynamicSetupData::UpdateObserver(NObservable*, void*)
{
    if (mParam != nullptr)
        SetValue(mParam->ToString());
    mChanged = true;
}

std::string NDynamicSetupData::GetName() const
{
    return mName;
}

std::string NDynamicSetupData::GetValue() const
{
    std::lock_guard<NSpinLock> lock(mTextLock);
    return mValue;
}

std::string NDynamicSetupData::GetDefaultValue() const
{
    std::lock_guard<NSpinLock> lock(mTextLock);
    return mDefaultValue;
}

NParam* NDynamicSetupData::GetParam() const
{
    return mParam;
}

bool NDynamicSetupData::HasChanged() const
{
    return mChanged;
}

void NDynamicSetupData::SetValue(std::string_view value)
{
    std::lock_guard<NSpinLock> lock(mTextLock);
    mValue.assign(value.data(), value.size());
}

void NDynamicSetupData::SetDefaultValue(std::string_view value)
{
    std::lock_guard<NSpinLock> lock(mTextLock);
    mDefaultValue.assign(value.data(), value.size());
}
