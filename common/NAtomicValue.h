#pragma once

#include <atomic>

// A field that one thread stores while others read it, used as the plain value
// it holds. Stores release and loads acquire, so a reader that sees a value also
// sees what the storing thread wrote before it; on the boards we run on both are
// plain moves. Several fields that must change together are still stored under
// their owner's lock: this only makes each single read and write whole.
template <class T>
class NAtomicValue
{
public:
    NAtomicValue(T value = T()) : mValue(value) {}
    NAtomicValue(const NAtomicValue&) = delete;
    // Takes the other's value.
    NAtomicValue& operator=(const NAtomicValue& other) { return *this = static_cast<T>(other); }

    operator T() const { return mValue.load(std::memory_order_acquire); }
    NAtomicValue& operator=(T value)
    {
        mValue.store(value, std::memory_order_release);
        return *this;
    }

private:
    std::atomic<T> mValue;
};
