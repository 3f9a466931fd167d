#pragma once

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "NInputStream.h"
#include "NOutputStream.h"
#include "NParam.h"

// What the integer and double kinds share: a value held against inclusive limits,
// a default that readers of an invalid value get, and the store frame around them.
// Kind is the parameter kind itself (NIntParam, NDoubleParam); its SetValue, its
// text reader (ReadInt or ReadDouble) and its change rule (IsChange, where it has
// its own; otherwise any difference) are the ones used here.
template <class Kind, class T>
class NRangeParam : public NParam
{
public:
    // Sets name and limits, stores the current value again against the new limits
    // (no notification), then stores the value (notifying on a change) and makes
    // it the default.
    virtual void Init(T value, T min, T max, std::string name)
    {
        SetName(name);
        mMinValue = min;
        mMaxValue = max;
        // Storing the current value again never notifies, and the store of the new
        // value sets every flag it sets: only a sharing partner, which it updates,
        // tells the two apart. Owners initialise thousands of unlinked parameters.
        if (mLinkEnabled)
            Self().SetValue(mValue);
        Self().SetValue(value);
        mDefaultValue = value;
    }

    // The value when valid, otherwise the default. Inline: traces read thousands
    // of these per pass.
    T GetValue() const
    {
        T value{};
        ReadState([&] { value = IsValid() ? mValue : mDefaultValue; });
        return value;
    }
    T GetMinValue() const { return mMinValue; }
    T GetMaxValue() const { return mMaxValue; }
    T GetDefaultValue() const { return mDefaultValue; }
    // Any difference is a change unless the kind says otherwise.
    static bool IsChange(T from, T to) { return from != to; }

    bool IsValid() const final { return mValid; }
    void SetValueAsString(const std::string& text, bool, void*, bool) override { Self().SetValue(ReadText(text)); }
    void SetDefaultValueAsString(const std::string& text) override { mDefaultValue = ReadText(text); }
    bool IsSetToDefault() const override
    {
        bool atDefault = false;
        ReadState([&] { atDefault = !IsValid() || mValue == mDefaultValue; });
        return atDefault;
    }
    std::string GetDefaultToString() const override { return std::to_string(mDefaultValue); }
    void UpdateFromLink() override
    {
        const Kind* partner = PartnerAs<Kind>();
        if (!mLinkEnabled || partner == nullptr)
            return;
        StoreValue(partner->mValue, nullptr, true);
        mDefaultValue = partner->mDefaultValue;
    }
    void AutoEnableLink() override
    {
        const Kind* partner = PartnerAs<Kind>();
        ApplyAutoLink(partner != nullptr && partner->GetValue() == GetValue());
    }
    void WriteObject(std::shared_ptr<NUtils::NOutputStream> stream) override
    {
        NParam::WriteObject(stream);
        for (const T field : {T(mMinValue), T(mMaxValue), T(mValue), T(mDefaultValue)})
            WriteField(*stream, field);
    }
    void ReadObject(std::shared_ptr<NUtils::NInputStream> stream) override
    {
        NParam::ReadObject(stream);
        // Each field is stored as soon as it is read: a failure keeps what came before.
        mMinValue = ReadField(*stream);
        mMaxValue = ReadField(*stream);
        mValue = ReadField(*stream);
        mDefaultValue = ReadField(*stream);
    }

    // Limit setters of the panel bridge: no revalidation, no notification.
    static void StaticSetMinValue(Kind* param, std::string text) { param->mMinValue = ReadText(text); }
    static void StaticSetMaxValue(Kind* param, std::string text) { param->mMaxValue = ReadText(text); }

protected:
    // A new parameter: value, minimum and default lowest, maximum highest; empty
    // and not valid.
    NRangeParam(int type, T lowest, T highest)
        : NParam(type, true), mValue(lowest), mMinValue(lowest), mMaxValue(highest), mDefaultValue(lowest)
    {
        mValid = false;
    }

    // Store frame without the partner step; true when the value changed.
    bool StoreValue(T value, void* origin, bool notify)
    {
        // A store that would leave the value and every flag as they are (a file
        // read back into the parameters it was written from) changes nothing:
        // it counts as made when the state was read, and takes no lock.
        if (HoldsAlready(value))
            return false;
        bool changed = false;
        {
            StateWrite write(*this);
            changed = Kind::IsChange(mValue, value);
            mValue = value;
            MarkStored();
            mValid = mMinValue <= value && value <= mMaxValue;
        }
        if (changed)
            AnnounceChange(origin, notify);
        return changed;
    }

    // Stores the other's value, limits and flags under the state lock, as read
    // under the other's: the copy part of the copy assignments.
    void CopyState(const NRangeParam& other)
    {
        // One lock at a time: two parameters copied into each other on two threads
        // must not wait for each other.
        T value, min, max, fallback;
        bool empty, valid;
        {
            std::lock_guard<NSpinLock> lock(other.mStateLock);
            value = other.mValue;
            min = other.mMinValue;
            max = other.mMaxValue;
            fallback = other.mDefaultValue;
            empty = other.mEmpty;
            valid = other.mValid;
        }
        StateWrite write(*this);
        mEmpty = empty;
        mValid = valid;
        mValue = value;
        mMinValue = min;
        mMaxValue = max;
        mDefaultValue = fallback;
    }

    NAtomicValue<T> mValue;
    NAtomicValue<T> mMinValue;
    NAtomicValue<T> mMaxValue;
    NAtomicValue<T> mDefaultValue;

private:
    Kind& Self() { return static_cast<Kind&>(*this); }

    // Whether the value is stored as it is (bit for bit), set, not empty and
    // with the validity a store of it would give, all read as one state.
    bool HoldsAlready(T value) const
    {
        bool holds = false;
        ReadState([&] {
            const T stored = mValue;
            holds = std::memcmp(&stored, &value, sizeof(T)) == 0 && !IsEmpty() &&
                    mSet.load(std::memory_order_acquire) && IsValid() == (mMinValue <= value && value <= mMaxValue);
        });
        return holds;
    }

    static T ReadText(const std::string& text)
    {
        if constexpr (std::is_floating_point_v<T>)
            return Kind::ReadDouble(text);
        else
            return Kind::ReadInt(text);
    }
    static void WriteField(NUtils::NOutputStream& stream, T field)
    {
        if constexpr (std::is_floating_point_v<T>)
            stream.WriteDouble(field);
        else
            stream.WriteInt32(field);
    }
    static T ReadField(NUtils::NInputStream& stream)
    {
        if constexpr (std::is_floating_point_v<T>)
            return stream.ReadDouble();
        else
            return stream.ReadInt32();
    }
};
