#pragma once

#include <string>

#include "NWClassID.h"

namespace NUtils
{

// A message id: the owner's module and class and a normalised id text.
class NWStringID
{
public:
    // A null owner or id is a programming error: std::invalid_argument.
    NWStringID(const NWClassID* owner, const char* id);

    const std::string& GetModule() const { return mModule; }
    const std::string& GetClassName() const { return mClassName; }
    const std::string& GetId() const { return mId; }

    // module_class_id, e.g. NUtils_NWException_UNKNOWN_ERROR.
    std::string ToString() const;

private:
    std::string mModule;
    std::string mClassName;
    std::string mId;
};

} // namespace NUtils
