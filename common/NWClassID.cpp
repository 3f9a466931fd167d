#include "NWClassID.h"

#include <utility>

namespace NUtils
{

NWClassID::NWClassID(std::string module, std::string className)
    : mModule(std::move(module)), mClassName(std::move(className))
{
}

} // namespace NUtils
