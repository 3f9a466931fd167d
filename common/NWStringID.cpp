/*
 * Composes a message id from copies of the owner's names and a normalised id text, rejecting null
 * arguments by exception.
 */
#include "NWStringID.h"

#include <stdexcept>

#include "NWString.h"

namespace NUtils
{

namespace
{

const NWClassID& CheckedOwner(const NWClassID* owner)
{
    if (owner == nullptr)
        throw std::invalid_argument("NWStringID: null owner");
    return *owner;
}

std::string CheckedId(const char* id)
{
    if (id == nullptr)
        throw std::invalid_argument("NWStringID: null id");
    return NWString::Normalize(id);
}

} // namespace

// mModule is declared first, so CheckedOwner has tested owner before mClassName dereferences it.
NWStringID::NWStringID(const NWClassID* owner, const char* id)
    : mModule(CheckedOwner(owner).GetModule()), mClassName(owner->GetClassName()), mId(CheckedId(id))
{
}

std::string NWStringID::ToString() const
{
    return mModule + "_" + mClassName + "_" + mId;
}

} // namespace NUtils
