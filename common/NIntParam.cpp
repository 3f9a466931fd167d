#include "NIntParam.h"

#include <cstdint>
#include <cstdlib>

#include "NInputStream.h"
#include "NOutputStream.h"

NIntParam::NIntParam(bool)
    : NParam(PARAM_INT, true), mValue(INT32_MIN), mMinValue(INT32_MIN), mMaxValue(INT32_MAX), mDefaultValue(INT32_MIN)
{
    mValid = false;
}

void NIntParam::Init(int value, int min, int max, std::string name)
{
    mName = name;
    mMinValue = min;
    mMaxValue = max;
    // Revalidates the current value against the new limits without a notification.
    SetValue(mValue);
    SetValue(value);
    mDefaultValue = value;
}

bool NIntParam::StoreValue(int value, bool notify)
{
    bool changed = false;
    {
        StateWrite write(*this);
        changed = value != mValue;
        mValue = value;
        MarkStored();
        mValid = mMinValue <= value && value <= mMaxValue;
    }
    if (changed)
        AnnounceChange(nullptr, notify);
    return changed;
}

void NIntParam::SetValue(int value, bool, void*, bool)
{
    StoreValue(value);
    PassToPartner();
}

void NIntParam::SetValueWithoutNotify(int value)
{
    StoreValue(value, false);
    PassToPartner();
}

int NIntParam::GetValue() const
{
    int value = 0;
    ReadState([&] { value = IsValid() ? mValue : mDefaultValue; });
    return value;
}

int NIntParam::GetMinValue() const
{
    return mMinValue;
}

int NIntParam::GetMaxValue() const
{
    return mMaxValue;
}

int NIntParam::GetDefaultValue() const
{
    return mDefaultValue;
}

bool NIntParam::IsValid() const
{
    return mValid;
}

void NIntParam::SetValueAsString(const std::string& text, bool, void*, bool)
{
    SetValue(ReadInt(text));
}

void NIntParam::SetDefaultValueAsString(const std::string& text)
{
    mDefaultValue = ReadInt(text);
}

bool NIntParam::IsSetToDefault() const
{
    bool atDefault = false;
    ReadState([&] { atDefault = !IsValid() || mValue == mDefaultValue; });
    return atDefault;
}

void NIntParam::ResetToDefault()
{
    SetValue(mDefaultValue);
}

std::string NIntParam::GetDefaultToString() const
{
    return std::to_string(mDefaultValue);
}

std::string NIntParam::ToString() const
{
    bool valid = false;
    int value = 0;
    ReadState([&] {
        valid = IsValid();
        value = mValue;
    });
    return valid ? std::to_string(value) : std::string("?");
}

void NIntParam::UpdateFromLink()
{
    const NIntParam* partner = PartnerAs<NIntParam>();
    if (!mLinkEnabled || partner == nullptr)
        return;
    StoreValue(partner->mValue);
    mDefaultValue = partner->mDefaultValue;
}

void NIntParam::AutoEnableLink()
{
    const NIntParam* partner = PartnerAs<NIntParam>();
    ApplyAutoLink(partner != nullptr && partner->GetValue() == GetValue());
}

void NIntParam::WriteObject(std::shared_ptr<NUtils::NOutputStream> stream)
{
    NParam::WriteObject(stream);
    stream->WriteInt32(mMinValue);
    stream->WriteInt32(mMaxValue);
    stream->WriteInt32(mValue);
    stream->WriteInt32(mDefaultValue);
}

void NIntParam::ReadObject(std::shared_ptr<NUtils::NInputStream> stream)
{
    NParam::ReadObject(stream);
    mMinValue = stream->ReadInt32();
    mMaxValue = stream->ReadInt32();
    mValue = stream->ReadInt32();
    mDefaultValue = stream->ReadInt32();
}

void NIntParam::CopyState(const NIntParam& other)
{
    // One lock at a time: two parameters copied into each other on two threads
    // must not wait for each other.
    int32_t value, min, max, fallback;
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

NIntParam& NIntParam::operator=(const NIntParam& other)
{
    CopyState(other);
    AnnounceCopy();
    return *this;
}

void NIntParam::StaticSetMinValue(NIntParam* param, std::string text)
{
    param->mMinValue = ReadInt(text);
}

void NIntParam::StaticSetMaxValue(NIntParam* param, std::string text)
{
    param->mMaxValue = ReadInt(text);
}

int NIntParam::ReadInt(const std::string& text)
{
    // Setup files hold thousands of plain numbers: those are read here, anything else
    // (blanks first, more digits than fit for sure) by strtoll, with the same result.
    const char* c = text.c_str();
    if (*c == '\0')
        return 0;
    const bool negative = *c == '-';
    if (negative || *c == '+')
        ++c;
    if (*c >= '0' && *c <= '9')
    {
        long long value = 0;
        int digits = 0;
        for (; *c >= '0' && *c <= '9' && digits < 18; ++c, ++digits)
            value = value * 10 + (*c - '0');
        if (!(*c >= '0' && *c <= '9'))
            return static_cast<int32_t>(static_cast<uint32_t>(negative ? -value : value));
    }
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}
