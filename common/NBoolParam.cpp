/*
 * Implements a boolean parameter with a default, a text form, a link to a partner and stream
 * storage. Text input, reset, Init and link updates all end in SetValue, which stores inside a
 * write scope and afterwards announces a change and passes the value on. Copying takes its own
 * path through CopyState and AnnounceCopy.
 */
#include "NBoolParam.h"

#include <utility>

#include "NInputStream.h"
#include "NOutputStream.h"

NBoolParam::NBoolParam(bool) : NParam(PARAM_BOOL, true), mValue(false), mDefaultValue(false)
{
    mEmpty = false;
    mValid = true;
}

void NBoolParam::SetValue(bool value, bool, void* origin, bool notify, bool partner)
{
    bool changed = false;
    {
        StateWrite write(*this);
        MarkStored();
        // Compared inside the write scope and before the store, so storing true over true
        // announces nothing.
        changed = value != mValue;
        mValue = value;
    }
    // Runs after the write scope has closed, so the announcement is not made while this method
    // holds it.
    if (changed)
        AnnounceChange(origin, notify);
    if (partner)
        PassToPartner();
}

void NBoolParam::Init(bool value, std::string name)
{
    SetValue(value, true, nullptr, true, true);
    SetName(name);
}

bool NBoolParam::GetValue() const
{
    return mValue;
}

bool NBoolParam::GetDefaultValue() const
{
    return mDefaultValue;
}

bool NBoolParam::IsValid() const
{
    return !mEmpty;
}

void NBoolParam::SetValueAsString(const std::string& text, bool, void*, bool)
{
    SetValue(ReadBool(text), false, nullptr, true, true);
}

void NBoolParam::SetDefaultValueAsString(const std::string& text)
{
    mDefaultValue = ReadBool(text);
}

bool NBoolParam::IsSetToDefault() const
{
    return mValue.load() == mDefaultValue;
}

void NBoolParam::ResetToDefault()
{
    SetValue(mDefaultValue, false, nullptr, true, true);
}

std::string NBoolParam::GetDefaultToString() const
{
    return mDefaultValue ? "true" : "false";
}

std::string NBoolParam::ToString() const
{
    return mValue ? "true" : "false";
}

void NBoolParam::UpdateFromLink()
{
    const NBoolParam* partner = PartnerAs<NBoolParam>();
    if (!mLinkEnabled || partner == nullptr)
        return;
    // The last argument is false so that a value just taken from the partner is not passed back to
    // it.
    SetValue(partner->mValue.load(), false, nullptr, true, false);
    mDefaultValue = partner->mDefaultValue;
}

void NBoolParam::AutoEnableLink()
{
    const NBoolParam* partner = PartnerAs<NBoolParam>();
    // A missing partner counts as no match; the defaults play no part in the comparison.
    ApplyAutoLink(partner != nullptr && partner->mValue.load() == mValue.load());
}

void NBoolParam::WriteObject(std::shared_ptr<NUtils::NOutputStream> stream)
{
    NParam::WriteObject(stream);
    stream->WriteFlag(mValue);
    stream->WriteFlag(mDefaultValue);
}

void NBoolParam::ReadObject(std::shared_ptr<NUtils::NInputStream> stream)
{
    // The order has to mirror WriteObject: base part, value, default. Swapping the two flags would
    // exchange value and default without any error.
    NParam::ReadObject(stream);
    mValue = stream->ReadFlag();
    mDefaultValue = stream->ReadFlag();
}

NBoolParam& NBoolParam::operator=(const NBoolParam& other)
{
    CopyState(other);
    AnnounceCopy();
    return *this;
}

void NBoolParam::CopyState(const NBoolParam& other)
{
    // One lock at a time: two parameters copied into each other on two threads
    // must not wait for each other.
    bool value, valid;
    {
        std::lock_guard<NSpinLock> lock(other.mStateLock);
        value = other.mValue;
        valid = other.mValid;
    }
    StateWrite write(*this);
    mValid = valid;
    mValue = value;
}

bool NBoolParam::ReadBool(const std::string& text)
{
    // The match is exact and case-sensitive, so "True" and " true" both read as false.
    return text == "1" || text == "true" || text == "yes" || text == "oui" || text == "ja";
}
