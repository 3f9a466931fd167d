/*
 * Collects validity checks and runs them in the order they were added, so the first selected
 * invalid parameter decides the message. Entries hold bare pointers, so parameters and id texts
 * must outlive their use here.
 */
#include "NJobValidCheck.h"

#include "NWException.h"

namespace NJob
{

NJobValidCheck::NJobValidCheck() : mOwner(nullptr) {}

void NJobValidCheck::SetOwner(const NUtils::NWLanguage* owner)
{
    mOwner = owner;
}

const NUtils::NWLanguage* NJobValidCheck::GetOwner() const
{
    return mOwner;
}

void NJobValidCheck::AddCheck(const NParam* param, unsigned int mask, const char* id)
{
    mEntries.push_back(Entry{param, mask, id});
}

void NJobValidCheck::Run(unsigned int mask) const
{
    if (mOwner == nullptr)
        return;
    for (const Entry& entry : mEntries)
    {
        const bool valid = entry.mParam->IsValid();
        // An entry mask of 48 (32 + 16) counts for a run with 16 or 32 but not with 4; an entry
        // mask of 0 never counts.
        if ((entry.mMask & mask) != 0 && !valid)
            throw NUtils::NWException(mOwner, entry.mId);
    }
}

} // namespace NJob
