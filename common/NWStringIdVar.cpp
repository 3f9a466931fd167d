/*
 * Copies the id and values, so the pair outlives its arguments.
 */
#include "NWStringIdVar.h"

namespace NUtils
{

NWStringIdVar::NWStringIdVar(const NWStringID& id, const NWStringVar& variables) : mId(id), mVariables(variables) {}

} // namespace NUtils
