#pragma once

#include "data/DataValue.h"

#include <mutex>
#include <string>
#include <utility>

// The part every value kind shares: the stored value and the four operations
// that read and write it under the value lock. `Kind` supplies the per-kind
// rules as static members: `IsSame` (the change test of Set), `Format` (the
// text written) and `Parse` (the text read; false when the text is refused).
template <typename Kind, typename T>
class DataValueOf : public DataValue
{
public:
    // Reads the value and clears the changed-remotely flag.
    T Get()
    {
        std::lock_guard<std::mutex> lock(gDataLock);
        mHasChangedRemotely = false;
        return mValue;
    }

    // Stores the value and marks it changed locally, unless it counts as equal
    // to the stored one and the write is not forced. The comparison happens
    // under the lock too, since the MQTT library's thread may be storing.
    void Set(T value, bool force = false)
    {
        std::lock_guard<std::mutex> lock(gDataLock);
        if (!force && Kind::IsSame(mValue, value))
            return;
        mValue = std::move(value);
        MarkChangedLocally();
    }

    std::string SerializeForRemote() override
    {
        std::lock_guard<std::mutex> lock(gDataLock);
        mHasChangedLocally = false;
        return Kind::Format(mValue);
    }

    void DeserializeFromRemote(const std::string& text) override
    {
        T parsed{};
        if (!Kind::Parse(text, parsed))
        {
            ReportRejectedText(text);
            return;
        }
        std::lock_guard<std::mutex> lock(gDataLock);
        mValue = std::move(parsed);
        mHasChangedRemotely = true;
    }

protected:
    DataValueOf(std::string name, T value) : DataValue(std::move(name)), mValue(std::move(value)) {}

    DataValueOf(const DataValueOf& other) : DataValue(other)
    {
        std::lock_guard<std::mutex> lock(gDataLock);
        CopyChangedFlags(other);
        mValue = other.mValue;
    }

    DataValueOf& operator=(const DataValueOf& other)
    {
        if (this != &other)
        {
            DataValue::operator=(other);
            std::lock_guard<std::mutex> lock(gDataLock);
            CopyChangedFlags(other);
            mValue = other.mValue;
        }
        return *this;
    }

    T mValue;
};
