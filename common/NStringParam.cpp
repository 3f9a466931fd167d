#include "NStringParam.h"

#include "NInputStream.h"
#include "NOutputStream.h"

NStringParam::NStringParam() : NParam(PARAM_STRING, true), mAttribute(32) {}

void NStringParam::Init(std::string value, std::string name)
{
    SetValue(value);
    mDefaultValue = value;
    mName = name;
}

void NStringParam::SetValue(std::string value)
{
    mValue = std::move(value);
    MarkStored();
    mValid = true;
    AnnounceChange(nullptr, true);
    PassToPartner();
}

std::string NStringParam::GetValue() const
{
    return mValue;
}

std::string NStringParam::GetDefaultValue() const
{
    return mDefaultValue;
}

bool NStringParam::IsValid() const
{
    return mValid && !mValue.empty();
}

void NStringParam::SetValueAsString(const std::string& text, bool, void*, bool)
{
    SetValue(text);
}

void NStringParam::SetDefaultValueAsString(const std::string& text)
{
    mDefaultValue = text;
}

bool NStringParam::IsSetToDefault() const
{
    return mValue == mDefaultValue;
}

void NStringParam::ResetToDefault()
{
    SetValue(mDefaultValue);
}

std::string NStringParam::GetDefaultToString() const
{
    return mDefaultValue;
}

std::string NStringParam::ToString() const
{
    return mValue;
}

void NStringParam::UpdateFromLink()
{
    const NStringParam* partner = PartnerAs<NStringParam>();
    if (!mLinkEnabled || partner == nullptr)
        return;
    // SetValue would pass the value straight back.
    mLinkEnabled = false;
    SetValue(partner->mValue);
    mLinkEnabled = true;
}

void NStringParam::AutoEnableLink()
{
    const NStringParam* partner = PartnerAs<NStringParam>();
    ApplyAutoLink(partner != nullptr && partner->mValue == mValue);
}

void NStringParam::WriteObject(std::shared_ptr<NUtils::NOutputStream> stream)
{
    NParam::WriteObject(stream);
    stream->WriteInt32(mAttribute);
    stream->WriteBinaryString(mValue);
    stream->WriteBinaryString(mDefaultValue);
}

void NStringParam::ReadObject(std::shared_ptr<NUtils::NInputStream> stream)
{
    NParam::ReadObject(stream);
    mAttribute = stream->ReadInt32();
    mValue = stream->ReadBinaryString();
    mDefaultValue = stream->ReadBinaryString();
}

NStringParam& NStringParam::operator=(const char* text)
{
    SetValue(text);
    return *this;
}

NStringParam& NStringParam::operator=(std::string text)
{
    SetValueAsString(text, false, nullptr, true);
    return *this;
}

NStringParam& NStringParam::operator=(const NStringParam& other)
{
    SetValue(other.mValue);
    mEmpty = other.mEmpty;
    mValid = other.IsValid();
    mDefaultValue = other.mDefaultValue;
    return *this;
}
