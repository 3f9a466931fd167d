/*
 * Small socket helpers for the streamer, along with the process-wide flag that makes publishing
 * throw. They work on plain descriptors and keep no state of their own.
 */
#include "SocketUtils.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace tessvan
{
std::atomic<bool> gThrowOnPublish{false};
} // namespace tessvan

namespace tessvan::net
{
void panicIfUnexpected(bool condition, const std::string& message, const int& socket)
{
    if (!condition)
        return;
    // Saved first, as close may overwrite errno.
    const int error = errno;
    // The descriptor is gone after this, so a caller that catches the exception must neither use
    // nor close it again.
    if (socket != -1)
        ::close(socket);
    throw std::runtime_error(message + " - Error Code: " + std::to_string(error));
}

void setSocketNonblock(int socket)
{
    int on = 1;
    panicIfUnexpected(ioctl(socket, FIONBIO, &on) < 0, "setSocketNonblock() failed", socket);
}

bool isLoopbackPeer(int socket)
{
    // Large enough for either address family; the family field tells which one was filled in.
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    // A peer that cannot be determined counts as remote.
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return false;
    if (peer.ss_family == AF_INET)
    {
        const auto* address = reinterpret_cast<const sockaddr_in*>(&peer);
        return (ntohl(address->sin_addr.s_addr) >> 24) == 127;
    }
    if (peer.ss_family == AF_INET6)
    {
        const auto* address = reinterpret_cast<const sockaddr_in6*>(&peer);
        if (IN6_IS_ADDR_LOOPBACK(&address->sin6_addr))
            return true;
        return IN6_IS_ADDR_V4MAPPED(&address->sin6_addr) && address->sin6_addr.s6_addr[12] == 127;
    }
    return false;
}

std::string peerText(int socket)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    char text[INET6_ADDRSTRLEN] = {};
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return "?";
    if (peer.ss_family == AF_INET)
    {
        const auto* address = reinterpret_cast<const sockaddr_in*>(&peer);
        inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
        return std::string(text) + ":" + std::to_string(ntohs(address->sin_port));
    }
    if (peer.ss_family == AF_INET6)
    {
        const auto* address = reinterpret_cast<const sockaddr_in6*>(&peer);
        inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof text);
        // The brackets keep the port apart from the colons of the address, as in [::1]:8080.
        return "[" + std::string(text) + "]:" + std::to_string(ntohs(address->sin6_port));
    }
    return "?";
}

void sendText(int socket, const std::string& text)
{
    // The answers are a few hundred bytes on a fresh connection: one send takes them.
    (void)::send(socket, text.data(), text.size(), MSG_NOSIGNAL);
}
} // namespace tessvan::net
