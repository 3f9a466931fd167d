/*
 * Makes the bound socket a server starts from. The descriptor returned belongs to the caller,
 * which does any listening itself.
 */
#include "NServerSocket.h"

#include <unistd.h>

#include <cstdio>

#include "NTcpConnection.h"
#include "NWUtilsException.h"

namespace NUtils
{
int OpenServerSocket(const NWLanguage* owner, const NLogSource* source, NLog::LOG_CATEGORY category, int family,
                     int type, int protocol, const sockaddr* address, socklen_t length,
                     const char* createFailurePrintout)
{
    const int made = socket(family, type | SOCK_CLOEXEC, protocol);
    if (made < 0)
    {
        std::printf("%s\n", createFailurePrintout);
        NLog::Log(source, category, NLog::LOG_ERROR, "Failed to create a socket");
        throw NWUtilsException(owner, "ETH_SOCKET_CREATE_FAILED");
    }
    NTcpConnection::SetNonBlocking(made);

    // Must be set before bind, which is where it takes effect; it lets a restarted TCP server bind
    // while old connections linger in TIME_WAIT.
    const int reuse = 1;
    if (setsockopt(made, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse)) < 0)
    {
        std::printf("setsockopt SO_REUSEADDR failed\n");
        close(made);
        throw NWUtilsException(owner, "ETH_SOCKET_SO_REUSEADDR_FAILED");
    }
    // The null test comes first, so bind is not called without an address and both cases share one
    // error path.
    if (address == nullptr || bind(made, address, length) < 0)
    {
        std::printf("failure to open the socket %d\n", -1);
        NLog::Log(source, category, NLog::LOG_ERROR, "Failed to open the socket");
        close(made);
        throw NWUtilsException(owner, "ETH_SOCKET_OPEN_FAILED");
    }
    return made;
}
} // namespace NUtils
