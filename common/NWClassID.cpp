/*
 * Builds a class identity from two interned texts, kept as pointers.
 */
#include "NWClassID.h"

#include "NInternedText.h"

namespace NUtils
{

NWClassID::NWClassID(std::string_view module, std::string_view className)
    : mModule(InternText(module)), mClassName(InternText(className))
{
}

} // namespace NUtils
