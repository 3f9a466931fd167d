/*
 * Keeps the flags, shared name and partner link beneath the typed parameters, and supplies the
 * steps they run around a store. Changes to the empty and valid flags after construction go
 * through StateWrite, except in ReadObject, so that ReadState sees them whole. Observers and the
 * partner are called after the lock is released. Linking to a partner sets the pointer and the
 * sharing flag on both sides, because the receiving side's UpdateFromLink checks its own.
 */
#include "NParam.h"

#include "NInputStream.h"
#include "NInternedText.h"
#include "NOutputStream.h"

NParam::NParam(int type, bool emptyMeansInvalid)
    : mName(NUtils::InternText("(none)")), mType(type), mEmptyMeansInvalid(emptyMeansInvalid), mRequired(false),
      mSet(false), mEmpty(true), mValid(true), mLinkEnabled(false), mPartner(nullptr)
{
}

NParam::~NParam()
{
    // A partner left pointing here would pass its next value into freed memory.
    NParam* partner = mPartner;
    // If A was linked with B and B later with C, A still points at B while B points at C;
    // destroying A must then leave B's link alone.
    if (partner != nullptr && partner != this && partner->mPartner == this)
    {
        partner->mPartner = nullptr;
        partner->mLinkEnabled = false;
    }
    mPartner = nullptr;
}

void NParam::WriteObject(std::shared_ptr<NUtils::NOutputStream> stream)
{
    // ReadObject takes these five fields in the same order, so the two must change together.
    stream->WriteInt32(mType);
    stream->WriteFlag(mValid);
    stream->WriteFlag(mEmpty);
    stream->WriteFlag(mEmptyMeansInvalid);
    stream->WriteBinaryString(*mName);
}

void NParam::ReadObject(std::shared_ptr<NUtils::NInputStream> stream)
{
    // Each field is stored as soon as it is read: a failure keeps what came before.
    mType = stream->ReadInt32();
    mValid = stream->ReadFlag();
    mEmpty = stream->ReadFlag();
    mEmptyMeansInvalid = stream->ReadFlag();
    mName = NUtils::InternText(stream->ReadBinaryString());
}

void NParam::SetName(const std::string& name)
{
    // Owners initialise their parameters again and again under the same name.
    if (*mName != name)
        mName = NUtils::InternText(name);
}

bool NParam::IsSet() const
{
    return mSet;
}

void NParam::ClearSetFlag()
{
    mSet = false;
}

void NParam::TakeSavedState(std::string& text, bool& valid, bool& empty)
{
    // Locks directly instead of through StateWrite: the store count stays even, so a ReadState
    // inside ToString or IsValid can finish rather than spin on an odd count.
    std::lock_guard<NSpinLock> lock(mStateLock);
    mSet = false;
    text = ToString();
    valid = IsValid();
    empty = IsEmpty();
}

bool NParam::IsLinkEnabled() const
{
    return mLinkEnabled;
}

void NParam::Clear()
{
    SetChanged(nullptr);
    {
        StateWrite write(*this);
        mEmpty = true;
        mValid = !mEmptyMeansInvalid;
    }
    NotifyObservers();
    NParam* partner = mPartner;
    if (mLinkEnabled && partner != nullptr)
    {
        partner->SetChanged(nullptr);
        {
            // Written directly, since UpdateFromLink would store a value and clear the partner's
            // empty flag. Each side applies its own empty-means-invalid rule.
            StateWrite write(*partner);
            partner->mEmpty = true;
            partner->mValid = !partner->mEmptyMeansInvalid;
        }
        partner->NotifyObservers();
    }
}

void NParam::SetEmpty(bool empty)
{
    if (!empty)
        return;
    StateWrite write(*this);
    mEmpty = true;
    if (mEmptyMeansInvalid)
        mValid = false;
}

void NParam::SetStoredFlags(bool empty, bool valid)
{
    StateWrite write(*this);
    mEmpty = empty;
    mValid = valid;
}

void NParam::SetEmptyMeansInvalid(bool emptyMeansInvalid)
{
    mEmptyMeansInvalid = emptyMeansInvalid;
}

void NParam::SetValid(bool valid)
{
    StateWrite write(*this);
    mValid = valid;
}

void NParam::SetRequired(bool required)
{
    mRequired = required;
}

void NParam::MarkSet()
{
    mSet = true;
}

void NParam::LinkWith(NParam* partner, bool share)
{
    mPartner = partner;
    if (partner == nullptr)
    {
        mLinkEnabled = false;
        return;
    }
    partner->mPartner = this;
    mLinkEnabled = share;
    partner->mLinkEnabled = share;
    // Both pointers and flags must be in place by now: NRangeParam's UpdateFromLink does nothing
    // without them.
    if (share && !mEmpty)
        ShareWithPartner();
}

void NParam::EnableLink(bool enable, bool)
{
    NParam* partner = mPartner;
    if (partner == nullptr)
    {
        mLinkEnabled = false;
        return;
    }
    mLinkEnabled = enable;
    partner->mLinkEnabled = enable;
}

std::string NParam::TextRefusal(const std::string&) const
{
    return std::string();
}

void NParam::StaticSetValueAsString(NParam* param, std::string text)
{
    param->SetValueAsString(text, false, nullptr, true);
}

void NParam::StaticSetDefaultValueAsString(NParam* param, std::string text)
{
    param->SetDefaultValueAsString(text);
}

void NParam::MarkStored()
{
    mEmpty = false;
    // Setters call this under the state lock, whose release publishes the flag.
    mSet.store(true, std::memory_order_relaxed);
}

void NParam::AnnounceChange(void* origin, bool notify, void* data)
{
    SetChanged(origin);
    if (notify)
        NotifyObservers(data);
}

void NParam::AnnounceCopy()
{
    // Raised outside the state lock, so it needs release order of its own, where MarkStored relies
    // on the unlock.
    mSet.store(true, std::memory_order_release);
    SetChanged(nullptr);
    NotifyObservers();
    PassToPartner();
}

// Callers make sure a partner exists. The explicit notification reaches its observers even when
// the value was already equal.
void NParam::ShareWithPartner()
{
    NParam* partner = mPartner;
    partner->UpdateFromLink();
    partner->SetChanged(nullptr);
    partner->NotifyObservers();
}

void NParam::ApplyAutoLink(bool equal)
{
    EnableLink(equal);
    // Two empty range parameters with default 5 both read as 5 and so get sharing switched on, but
    // nothing is passed: a store would clear the partner's empty flag.
    if (equal && !mEmpty && GetPartner() != nullptr)
        ShareWithPartner();
}
