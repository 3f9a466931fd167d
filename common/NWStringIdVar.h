#pragma once

#include "NWStringID.h"
#include "NWStringVar.h"

namespace NUtils
{

// A message id together with the values of its placeholders.
class NWStringIdVar
{
public:
    NWStringIdVar(const NWStringID& id, const NWStringVar& variables);

    const NWStringID& GetId() const { return mId; }
    const NWStringVar& GetVariables() const { return mVariables; }

private:
    NWStringID mId;
    NWStringVar mVariables;
};

} // namespace NUtils
