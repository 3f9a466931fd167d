/*
 * Supplies only the defaulted constructor and destructor; buffering and reading come from
 * NIoStream.
 */
#include "NInputStream.h"

namespace NUtils
{
NInputStream::NInputStream() = default;
NInputStream::~NInputStream() = default;
} // namespace NUtils
