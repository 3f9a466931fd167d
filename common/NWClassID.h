#pragma once

#include <string>

namespace NUtils
{

// The owner of a set of texts: module ("NUtils", "NJob", "NDcs", "NTool", "VQX") and class name.
class NWClassID
{
public:
    NWClassID(std::string module, std::string className);

    const std::string& GetModule() const { return mModule; }
    const std::string& GetClassName() const { return mClassName; }

private:
    std::string mModule;
    std::string mClassName;
};

} // namespace NUtils
