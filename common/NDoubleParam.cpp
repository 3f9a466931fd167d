#include "NDoubleParam.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "NInputStream.h"
#include "NOutputStream.h"

NDoubleParam::NDoubleParam(bool)
    : NParam(PARAM_DOUBLE, true), mValue(-2147483648.0), mMinValue(-2147483648.0), mMaxValue(2147483647.0),
      mDefaultValue(-2147483648.0)
{
    mValid = false;
}

void NDoubleParam::Init(double value, double min, double max, std::string name)
{
    mName = name;
    mMinValue = min;
    mMaxValue = max;
    // Revalidates the current value against the new limits without a notification.
    SetValue(mValue);
    SetValue(value);
    mDefaultValue = value;
}

bool NDoubleParam::StoreValue(double value, void* origin, bool notify)
{
    bool changed = false;
    {
        StateWrite write(*this);
        changed = IsChange(mValue, value);
        mValue = value;
        MarkStored();
        mValid = mMinValue <= value && value <= mMaxValue;
    }
    if (changed)
        AnnounceChange(origin, notify);
    return changed;
}

bool NDoubleParam::Holds(double value, bool valid, bool empty) const
{
    // Only the owner writes these; a save may clear the set flag at any time,
    // after which it has written this very value, so none is lost by not
    // raising the flag again.
    const double held = mValue;
    return mSet.load(std::memory_order_relaxed) && mEmpty == empty && mValid == valid &&
           std::memcmp(&held, &value, sizeof value) == 0;
}

void NDoubleParam::StoreOutcome(double value, bool changed, bool pending)
{
    const bool valid = mMinValue <= value && value <= mMaxValue;
    // A store of what the parameter holds changes nothing: the lock, a full
    // fence on every store, is skipped.
    if (changed || !Holds(value, valid, false))
    {
        StateWrite write(*this);
        mValue = value;
        MarkStored();
        mValid = valid;
    }
    if (!changed)
        return;
    SetChanged(nullptr);
    if (!pending)
        ClearChanged();
}

void NDoubleParam::StoreCopyOutcome(double value, double min, double max, double defaultValue, bool valid,
                                     bool empty, bool pending)
{
    const auto same = [](const double& a, const double& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (!Holds(value, valid, empty) || !same(mMinValue, min) || !same(mMaxValue, max) ||
        !same(mDefaultValue, defaultValue))
    {
        StateWrite write(*this);
        mValue = value;
        mMinValue = min;
        mMaxValue = max;
        mDefaultValue = defaultValue;
        MarkStored();
        mEmpty = empty;
        mValid = valid;
    }
    SetChanged(nullptr);
    if (!pending)
        ClearChanged();
}

void NDoubleParam::SetValue(double value, bool, void* origin, bool notify, bool partner)
{
    StoreValue(value, origin, notify);
    if (partner)
        PassToPartner();
}

void NDoubleParam::SetThisValue(double value, bool, void* origin, bool notify)
{
    StoreValue(value, origin, notify);
}

void NDoubleParam::SetValueAsString(const std::string& text, bool, void*, bool)
{
    SetValue(ReadDouble(text));
}

void NDoubleParam::SetDefaultValueAsString(const std::string& text)
{
    mDefaultValue = ReadDouble(text);
}

bool NDoubleParam::IsSetToDefault() const
{
    bool atDefault = false;
    ReadState([&] { atDefault = !IsValid() || mValue == mDefaultValue; });
    return atDefault;
}

void NDoubleParam::ResetToDefault()
{
    SetValue(mDefaultValue, false, nullptr, true, false);
}

std::string NDoubleParam::GetDefaultToString() const
{
    return std::to_string(mDefaultValue);
}

std::string NDoubleParam::ToString() const
{
    return std::to_string(mValue);
}

void NDoubleParam::UpdateFromLink()
{
    const NDoubleParam* partner = PartnerAs<NDoubleParam>();
    if (!mLinkEnabled || partner == nullptr)
        return;
    StoreValue(partner->mValue, nullptr, true);
    mDefaultValue = partner->mDefaultValue;
}

void NDoubleParam::AutoEnableLink()
{
    const NDoubleParam* partner = PartnerAs<NDoubleParam>();
    ApplyAutoLink(partner != nullptr && partner->GetValue() == GetValue());
}

void NDoubleParam::WriteObject(std::shared_ptr<NUtils::NOutputStream> stream)
{
    NParam::WriteObject(stream);
    stream->WriteDouble(mMinValue);
    stream->WriteDouble(mMaxValue);
    stream->WriteDouble(mValue);
    stream->WriteDouble(mDefaultValue);
}

void NDoubleParam::ReadObject(std::shared_ptr<NUtils::NInputStream> stream)
{
    NParam::ReadObject(stream);
    mMinValue = stream->ReadDouble();
    mMaxValue = stream->ReadDouble();
    mValue = stream->ReadDouble();
    mDefaultValue = stream->ReadDouble();
}

void NDoubleParam::CopyState(const NDoubleParam& other)
{
    // One lock at a time: two parameters copied into each other on two threads
    // must not wait for each other.
    double value, min, max, fallback;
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

NDoubleParam& NDoubleParam::operator=(const NDoubleParam& other)
{
    CopyState(other);
    AnnounceCopy();
    return *this;
}

void NDoubleParam::StaticSetMinValue(NDoubleParam* param, std::string text)
{
    param->mMinValue = ReadDouble(text);
}

void NDoubleParam::StaticSetMaxValue(NDoubleParam* param, std::string text)
{
    param->mMaxValue = ReadDouble(text);
}

double NDoubleParam::ReadDouble(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}
