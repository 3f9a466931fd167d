#pragma once

#include <sys/socket.h>

#include "NLog.h"

namespace NUtils
{
class NWLanguage;

// The steps both servers take to make their socket: create it non-blocking, allow the
// address's reuse and bind it to `address`. Each failure is printed and logged as the
// servers report it and raised in the owner's language; the socket is closed on any
// failure after it was made. A null address fails as a refused bind does.
int OpenServerSocket(const NWLanguage* owner, const NLogSource* source, NLog::LOG_CATEGORY category, int family,
                     int type, int protocol, const sockaddr* address, socklen_t length,
                     const char* createFailurePrintout);
} // namespace NUtils
