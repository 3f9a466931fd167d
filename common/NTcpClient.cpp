/*
 * Resolves a server's name, connects to the first of its addresses that answers and hands the
 * socket to a connection object that has its own thread. Connect stores the name and the streams
 * first, because CreateNewConnection builds the connection from those members. A failure is logged
 * and then thrown, while success leaves the connection running. Destruction first asks the
 * connections to stop and then lets go of them.
 */
#include "NTcpClient.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "NWUtilsException.h"

namespace NUtils
{
NTcpClient::NTcpClient(std::string address, std::string port, std::string name, NLog::LOG_CATEGORY category)
    : NSocketClient(std::move(address), std::move(port), std::move(name), category, "NTcpConnection")
{
}

// Close signals the connections before TakeConnections releases them, so they wind down side by
// side instead of one after another.
NTcpClient::~NTcpClient()
{
    std::printf("~NTcpClient()\n");
    Close();
    NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "Closing socket");
    // Each last release waits until that connection's thread has closed its socket.
    TakeConnections();
}

void NTcpClient::Connect(std::string name, std::shared_ptr<NInputStream> in, std::shared_ptr<NOutputStream> out)
{
    KeepStreams(std::move(name), std::move(in), std::move(out));

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (getaddrinfo(mAddress.c_str(), mPort.c_str(), &hints, &found) != 0)
    {
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR, "Failed to resolve server name");
        throw NWUtilsException(this, "ETH_RESOLVER_FAILED");
    }

    int connected = -1;
    // Addresses are tried in the resolver's order. A refused connect moves on to the next one,
    // while a failed socket call ends the whole attempt.
    for (const addrinfo* candidate = found; candidate != nullptr; candidate = candidate->ai_next)
    {
        const int attempt = socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC, candidate->ai_protocol);
        if (attempt < 0)
        {
            freeaddrinfo(found);
            NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR, "Failed to create a socket");
            throw NWUtilsException(this, "ETH_SOCKET_CREATE_FAILED");
        }
        if (connect(attempt, candidate->ai_addr, candidate->ai_addrlen) == 0)
        {
            connected = attempt;
            break;
        }
        close(attempt);
    }
    freeaddrinfo(found);
    if (connected < 0)
    {
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR, "Failed to connect to the server");
        throw NWUtilsException(this, "ETH_SOCKET_CONNECT_FAILED");
    }

    std::printf("NTcpClient::Connected to a server \n");
    // Done only after connect: on a non-blocking socket connect would return with EINPROGRESS,
    // which the loop above would take for a refusal.
    NTcpConnection::SetNonBlocking(connected);
    NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "Create a new connection thread for socket #%u",
              static_cast<unsigned>(connected));
    std::shared_ptr<NTcpConnection> connection = CreateNewConnection(connected);
    // Without a connection object nothing else owns the descriptor, so it is closed here before
    // the throw.
    if (!connection)
    {
        close(connected);
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR, "No connection was made for socket #%u",
                  static_cast<unsigned>(connected));
        throw NWUtilsException(this, "ETH_SOCKET_CONNECT_FAILED");
    }
    StartConnection(connection);
    NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "New connection thread started for socket #%u",
              static_cast<unsigned>(connected));
}

std::shared_ptr<NTcpConnection> NTcpClient::CreateNewConnection(int socket)
{
    return std::make_shared<NTcpConnection>(socket, mInputStream, mOutputStream, mName, NLog::LOG_COMM);
}

void NTcpClient::Close()
{
    std::printf("NTcpClient::Close()\n");
    for (const std::shared_ptr<NTcpConnection>& connection : GetConnections())
        connection->StopRequested();
}
} // namespace NUtils
