/*
 * Accepts peers onto one shared pair of streams. CreateNewConnection reads the peer's IPv4
 * address, tests it against the configured host and then against the open connections, and returns
 * null to refuse or a connection built on the shared pair.
 */
#include "NDcsTcpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "NDcsIo.h"

NDcsTcpServer::NDcsTcpServer(std::string address, std::string port, std::string hostAddress)
    : NTcpServer(std::move(address), std::move(port), "Dcs_Tcp_Server", NLog::LOG_COMM),
      mHostAddress(std::move(hostAddress)), mLogSource("Dcs_Tcp_Server"), mInputStream(NDcsIo::NewInputStream()),
      mOutputStream(std::make_shared<NUtils::NOutputStream>())
{
}

NDcsTcpServer::~NDcsTcpServer()
{
    // The listening loop calls CreateNewConnection, which reads the members.
    EndListening();
}

std::shared_ptr<NUtils::NTcpConnection> NDcsTcpServer::CreateNewConnection(int socket)
{
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    char text[INET_ADDRSTRLEN] = {};
    // If the peer's address cannot be read, text stays empty. A configured host address then
    // refuses the peer; without one, the check of open connections decides.
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0)
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof(text));
    const std::string from(text);

    if (!mHostAddress.empty() && from != mHostAddress)
    {
        NLog::Log(&mLogSource, NLog::LOG_COMM, NLog::LOG_WARNING, "Refused peer %s: only the host %s is accepted",
                  from.c_str(), mHostAddress.c_str());
        return nullptr;
    }
    for (const auto& entry : GetConnections())
    {
        // Entries are keyed by peer address. While peer A is open, A may connect again but B is
        // refused; a null entry or a closed socket does not hold the place.
        if (entry.first != from && entry.second && entry.second->GetSocket() != -1)
        {
            NLog::Log(&mLogSource, NLog::LOG_COMM, NLog::LOG_WARNING, "Refused peer %s: peer %s is connected",
                      from.c_str(), entry.first.c_str());
            return nullptr;
        }
    }
    // Confirmations are single bytes: waiting to fill a segment would hold each one back.
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    // Successive connections use the same stream objects, so a caller holding the server's streams
    // can keep them across a reconnect.
    return std::make_shared<NUtils::NTcpConnection>(socket, mInputStream, mOutputStream, "DcsTcpServer",
                                                    NLog::LOG_COMM);
}

std::size_t NDcsTcpServer::CountOpenConnections() const
{
    std::size_t count = 0;
    for (const auto& entry : GetConnections())
    {
        if (entry.second && entry.second->GetSocket() != -1)
            ++count;
    }
    return count;
}
