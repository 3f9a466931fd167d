#pragma once

#include "NWException.h"

namespace NUtils
{

// The exception of the utility classes (streams, transports, serial port, deserialisation).
class NWUtilsException : public NWException
{
public:
    NWUtilsException(const NWLanguage* owner, const char* id);
};

} // namespace NUtils
