#pragma once

#include <string>
#include <string_view>

namespace NUtils
{

// The owner of a set of texts: module ("NUtils", "NJob", "NDcs", "NTool", "VQX") and class name.
class NWClassID
{
public:
    NWClassID(std::string_view module, std::string_view className);

    const std::string& GetModule() const { return *mModule; }
    const std::string& GetClassName() const { return *mClassName; }

private:
    // Shared copies (InternText): every object of a class carries its identity.
    const std::string* mModule;
    const std::string* mClassName;
};

} // namespace NUtils
