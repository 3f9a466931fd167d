/*
 * Hands the owner and the id on unchanged to NWException.
 */
#include "NWUtilsException.h"

namespace NUtils
{

NWUtilsException::NWUtilsException(const NWLanguage* owner, const char* id) : NWException(owner, id) {}

} // namespace NUtils
