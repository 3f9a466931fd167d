/*
 * Keeps a text and its default, both guarded by mTextLock. A new value goes through SetValue,
 * which stores it under the lock and only then announces it and passes it to the partner; reset,
 * link update and the assignments all end there. ReadObject is the exception: it stores both texts
 * directly.
 */
#include "NStringParam.h"

#include <utility>

#include "NInputStream.h"
#include "NOutputStream.h"

NStringParam::NStringParam() : NParam(PARAM_STRING, true), mAttribute(32) {}

void NStringParam::Init(std::string value, std::string name)
{
    SetValue(value);
    {
        std::lock_guard<std::mutex> lock(mTextLock);
        mDefaultValue = value;
    }
    SetName(name);
}

void NStringParam::SetValue(std::string value)
{
    {
        StateWrite write(*this);
        {
            std::lock_guard<std::mutex> lock(mTextLock);
            mValue = std::move(value);
        }
        MarkStored();
        mValid = true;
    }
    // Both scopes have ended by now. An observer that reads the text takes mTextLock, which is not
    // recursive, and would block if it were still held.
    AnnounceChange(nullptr, true);
    PassToPartner();
}

std::string NStringParam::ValueCopy() const
{
    std::lock_guard<std::mutex> lock(mTextLock);
    return mValue;
}

std::string NStringParam::GetValue() const
{
    return ValueCopy();
}

std::string NStringParam::GetDefaultValue() const
{
    std::lock_guard<std::mutex> lock(mTextLock);
    return mDefaultValue;
}

bool NStringParam::IsValid() const
{
    std::lock_guard<std::mutex> lock(mTextLock);
    // SetValue sets mValid even for an empty text, so emptiness is tested separately.
    return mValid && !mValue.empty();
}

void NStringParam::SetValueAsString(const std::string& text, bool, void*, bool)
{
    SetValue(text);
}

void NStringParam::SetDefaultValueAsString(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mTextLock);
    mDefaultValue = text;
}

bool NStringParam::IsSetToDefault() const
{
    std::lock_guard<std::mutex> lock(mTextLock);
    return mValue == mDefaultValue;
}

void NStringParam::ResetToDefault()
{
    // The getter returns a copy and has released the lock before SetValue takes it.
    SetValue(GetDefaultValue());
}

std::string NStringParam::GetDefaultToString() const
{
    return GetDefaultValue();
}

std::string NStringParam::ToString() const
{
    return ValueCopy();
}

void NStringParam::UpdateFromLink()
{
    const NStringParam* partner = PartnerAs<NStringParam>();
    if (!mLinkEnabled || partner == nullptr)
        return;
    // SetValue would pass the value straight back.
    mLinkEnabled = false;
    // The partner's lock is already released when this object's own is taken, so two linked
    // parameters do not wait for each other.
    SetValue(partner->ValueCopy());
    mLinkEnabled = true;
}

void NStringParam::AutoEnableLink()
{
    const NStringParam* partner = PartnerAs<NStringParam>();
    ApplyAutoLink(partner != nullptr && partner->ValueCopy() == ValueCopy());
}

void NStringParam::WriteObject(std::shared_ptr<NUtils::NOutputStream> stream)
{
    // ReadObject must take the fields in this same order: base part, attribute, value, default.
    NParam::WriteObject(stream);
    stream->WriteInt32(mAttribute);
    stream->WriteBinaryString(ValueCopy());
    stream->WriteBinaryString(GetDefaultValue());
}

void NStringParam::ReadObject(std::shared_ptr<NUtils::NInputStream> stream)
{
    NParam::ReadObject(stream);
    mAttribute = stream->ReadInt32();
    std::string value = stream->ReadBinaryString();
    {
        std::lock_guard<std::mutex> lock(mTextLock);
        mValue = std::move(value);
    }
    std::string defaultValue = stream->ReadBinaryString();
    std::lock_guard<std::mutex> lock(mTextLock);
    mDefaultValue = std::move(defaultValue);
}

NStringParam& NStringParam::operator=(const char* text)
{
    SetValue(text);
    return *this;
}

NStringParam& NStringParam::operator=(std::string text)
{
    // Goes through the virtual setter, so an override in a derived class applies here.
    SetValueAsString(text, false, nullptr, true);
    return *this;
}

NStringParam& NStringParam::operator=(const NStringParam& other)
{
    SetValue(other.ValueCopy());
    mEmpty = other.mEmpty;
    // Has to follow SetValue, which sets mValid to true.
    mValid = other.IsValid();
    // Copied before the lock is taken: on self-assignment both locks are the same mutex.
    std::string defaultValue = other.GetDefaultValue();
    std::lock_guard<std::mutex> lock(mTextLock);
    mDefaultValue = std::move(defaultValue);
    return *this;
}
