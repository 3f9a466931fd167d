/*
 * Connects out through the base TCP client, adjusts a new socket before the base wraps it, and
 * tells whether a socket is still open.
 */
#include "NDcsTcpClient.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cstdio>

NDcsTcpClient::NDcsTcpClient(std::string address, std::string port)
    : NTcpClient(std::move(address), std::move(port), "DCS_Tcp_Client", NLog::LOG_COMM)
{
}

NDcsTcpClient::~NDcsTcpClient()
{
    std::printf("~NDcsTcpClient() \n");
}

std::shared_ptr<NUtils::NTcpConnection> NDcsTcpClient::CreateNewConnection(int socket)
{
    // Confirmations are single bytes: waiting to fill a segment would hold each one back.
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    return NTcpClient::CreateNewConnection(socket);
}

bool NDcsTcpClient::IsConnected() const
{
    for (const auto& connection : GetConnections())
    {
        // An entry may be null, and a socket of -1 counts as closed; one open connection is
        // enough.
        if (connection && connection->GetSocket() != -1)
            return true;
    }
    return false;
}
