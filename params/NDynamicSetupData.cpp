#include "NDynamicSetupData.h"

#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "NParam.h"
#include "NWException.h"

namespace
{
// Room for items, taken from blocks of many and given back to a free list; the blocks
// stay for the life of the program. Items are created and deleted on any thread.
class ItemRoom
{
public:
    union Slot
    {
        Slot* mNext;
        alignas(NDynamicSetupData) unsigned char mItem[sizeof(NDynamicSetupData)];
    };

    // Up to count free slots, chained and ended by null, under one lock.
    Slot* TakeMany(std::size_t count)
    {
        std::lock_guard<NSpinLock> lock(mLock);
        if (mFree == nullptr)
            AddBlock();
        Slot* first = mFree;
        Slot* last = first;
        for (std::size_t taken = 1; taken < count && last->mNext != nullptr; ++taken)
            last = last->mNext;
        mFree = last->mNext;
        last->mNext = nullptr;
        return first;
    }

    void Give(void* item)
    {
        Slot* slot = static_cast<Slot*>(item);
        std::lock_guard<NSpinLock> lock(mLock);
        slot->mNext = mFree;
        mFree = slot;
    }

    // Gives back a chain ended by null.
    void GiveChain(Slot* first)
    {
        Slot* last = first;
        while (last->mNext != nullptr)
            last = last->mNext;
        std::lock_guard<NSpinLock> lock(mLock);
        last->mNext = mFree;
        mFree = first;
    }

    // Give for every item of the list (already destroyed), under one lock.
    void GiveAll(const std::vector<NDynamicSetupData*>& items)
    {
        std::lock_guard<NSpinLock> lock(mLock);
        for (NDynamicSetupData* item : items)
        {
            Slot* slot = reinterpret_cast<Slot*>(item);
            slot->mNext = mFree;
            mFree = slot;
        }
    }

private:
    static constexpr std::size_t kSlotsPerBlock = 256;

    void AddBlock()
    {
        // Throws std::bad_alloc as a plain new does.
        mBlocks.push_back(std::make_unique<Slot[]>(kSlotsPerBlock));
        Slot* block = mBlocks.back().get();
        for (std::size_t i = kSlotsPerBlock; i-- > 0;)
        {
            block[i].mNext = mFree;
            mFree = &block[i];
        }
    }

    NSpinLock mLock;
    Slot* mFree = nullptr;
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
        if (mFirst != nullptr)
            Room().GiveChain(mFirst);
    }

    void* Take()
    {
        if (mFirst == nullptr)
            mFirst = Room().TakeMany(kSlotsPerTake);
        ItemRoom::Slot* slot = mFirst;
        mFirst = slot->mNext;
        return slot;
    }

private:
    static constexpr std::size_t kSlotsPerTake = 64;

    ItemRoom::Slot* mFirst = nullptr;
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

NDynamicSetupData::NDynamicSetupData(std::string_view name, std::string_view value, std::string_view defaultValue)
    : mName(name), mValue(value), mDefaultValue(), mParam(nullptr), mChanged(false), mMarked(false)
{
    // Most items are read without a default.
    if (!defaultValue.empty())
        mDefaultValue.assign(defaultValue.data(), defaultValue.size());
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

void NDynamicSetupData::LinkStored(NParam* param)
{
    param->SetValueAsString(mValue, false, nullptr, true);
    param->SetDefaultValueAsString(mDefaultValue);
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
