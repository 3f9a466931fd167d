/*
 * Gives the output stream its defaulted constructor and destructor.
 */
#include "NOutputStream.h"

namespace NUtils
{
NOutputStream::NOutputStream() = default;
NOutputStream::~NOutputStream() = default;
} // namespace NUtils
