/*
 * Accepts TCP clients on one thread and keeps their connections in a map keyed by client address.
 * Open binds the socket that Execute then listens on, so it has to come before Resume. The loop
 * waits on both the listening socket and an eventfd that ending connections raise, passing new
 * clients to AcceptOne and ended ones to CleanupConnection. The map is shared with callers on
 * other threads and guarded by mConnectionsLock, which is never held while a connection is being
 * stopped.
 */
#include "NTcpServer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "NServerSocket.h"
#include "NSocketWait.h"
#include "NWClassID.h"
#include "NWUtilsException.h"

namespace NUtils
{
namespace
{
// Frees the resolver's list on every way out of Open, including an exception.
struct AddressListDeleter
{
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};
using AddressList = std::unique_ptr<addrinfo, AddressListDeleter>;
} // namespace

// The language id is that of the connection, whose table also holds the resolver and listen texts.
// If eventfd fails, mEndWakeUp is -1 and the loop watches the listening socket alone.
NTcpServer::NTcpServer(std::string address, std::string port, std::string name, NLog::LOG_CATEGORY category)
    : NThread(this, 2, "TCP/IP SERVER"), NWLanguage(NWClassID("NUtils", "NTcpConnection")),
      mAddress(std::move(address)), mPort(std::move(port)), mSocket(-1), mStopRequest(false),
      mEndWakeUp(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), mLogSource(std::move(name)), mLogCategory(category),
      mConnectionsLock(), mConnections()
{
    NTcpConnection_Language texts;
    texts.LoadText();
}

NTcpServer::~NTcpServer()
{
    std::printf("~NTcpServer\n");
    // The loop must have ended before the map and the socket go.
    EndListening();
    // Every connection started has passed its last use of the wake-up afterwards.
    Close();
    if (mEndWakeUp >= 0)
        close(mEndWakeUp);
}

void NTcpServer::EndListening()
{
    // The stop request has to be set before the shutdown, or the woken loop would go round again.
    // The descriptor itself is closed later, in Close, because the loop may still be using it.
    Stop();
    // Shutting the listening socket down wakes the loop's wait at once.
    const int listening = mSocket;
    if (listening >= 0)
        shutdown(listening, SHUT_RDWR);
    if (IsResumed())
    {
        WaitUntilEnded();
    }
}

void NTcpServer::Open()
{
    std::printf("NTcpServer::Open\n");
    // Open holds its caller for a full second before it resolves anything.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "(TCP) TCP/IP server starting <%s:%s>", mAddress.c_str(),
              mPort.c_str());

    addrinfo hints{};
    hints.ai_flags = AI_PASSIVE;
    // IPv4 only: Execute and GetLocalPort read addresses as sockaddr_in and rely on this.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    // An empty address is passed as null, which together with AI_PASSIVE binds to all local
    // interfaces.
    const int resolved = getaddrinfo(mAddress.empty() ? nullptr : mAddress.c_str(), mPort.c_str(), &hints, &found);
    if (resolved != 0)
    {
        std::printf("Error resolving server name %d\n", resolved);
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR, "Failed to resolve server name");
        throw NWUtilsException(this, "ETH_RESOLVER_FAILED");
    }
    const AddressList list(found);

    // Only the first resolved address is used.
    mSocket = OpenServerSocket(this, &mLogSource, mLogCategory, list->ai_family, list->ai_socktype, list->ai_protocol,
                               list->ai_addr, list->ai_addrlen, "failure to create socket ");
    NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "Server created");
}

void NTcpServer::Execute()
{
    NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "Start listening for incoming connection");
    if (listen(mSocket, 4096) != 0)
    {
        close(mSocket);
        mSocket = -1;
        throw NWUtilsException(this, "ETH_SOCKET_LISTEN_FAILED");
    }

    pollfd watched[2] = {};
    watched[0].fd = mSocket;
    watched[0].events = POLLIN;
    watched[1].fd = mEndWakeUp;
    watched[1].events = POLLIN;
    // Without the wake-up handle poll gets one entry, and the second entry's revents stays 0, so
    // the cleanup branch is not taken.
    const nfds_t count = mEndWakeUp >= 0 ? 2 : 1;
    // Logged once after the start and after each accepted client, not on every wait.
    bool announce = true;
    while (!mStopRequest)
    {
        if (announce)
            NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "Check for incoming connection request");
        announce = false;
        watched[0].revents = 0;
        watched[1].revents = 0;
        // Stop only sets a flag and does not wake this wait, so the 1000 ms limit bounds how long
        // a plain Stop goes unnoticed.
        const int ready = poll(watched, count, 1000);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
        {
            std::printf("poll error\n");
            break;
        }
        // Handled before the accept, so a client arriving in the same round finds the ended
        // connections gone and their streams free.
        if ((watched[1].revents & POLLIN) != 0)
        {
            eventfd_t ended = 0;
            // Reading sets the counter back to 0, so three connections ending together cause one
            // sweep that removes all three. The read comes before the sweep: a connection that
            // ends during it raises the handle again and is not missed.
            eventfd_read(mEndWakeUp, &ended);
            CleanupConnection(false);
        }
        if (watched[0].revents == 0)
            continue;

        sockaddr_in client{};
        socklen_t length = sizeof(client);
        const int accepted = accept4(mSocket, reinterpret_cast<sockaddr*>(&client), &length, SOCK_CLOEXEC);
        if (accepted < 0)
        {
            // A failed accept can leave the socket readable, for instance when the process is out
            // of descriptors; without the pause the loop would spin. After EndListening's shutdown
            // this is also the path back to the stop check.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &client.sin_addr, text, sizeof(text));
        // The key is the address without the port, so connections from ports 40001 and 40002 of
        // one host count as the same client, and the second replaces the first.
        AcceptOne(accepted, text);
        announce = true;
    }
    NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "Stop checking for incoming connection request");
}

// Runs on the listening thread, so nobody else is accepted while an old connection is being
// stopped. The old one is out of the map and closed before CreateNewConnection runs, so a subclass
// may give the same client its former streams again.
void NTcpServer::AcceptOne(int socket, const std::string& client)
{
    std::printf("Handling client %s\n", client.c_str());
    NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "Create a new connection thread for socket #%u",
              static_cast<unsigned>(socket));

    std::shared_ptr<NTcpConnection> previous;
    {
        std::lock_guard<std::mutex> lock(mConnectionsLock);
        const auto entry = mConnections.find(client);
        if (entry != mConnections.end())
        {
            std::printf("Cleanup Existing TCP Client to create new connection\n");
            previous = std::move(entry->second);
            mConnections.erase(entry);
        }
    }
    // Outside the lock. Others may hold the old connection too, so it is stopped
    // here rather than left to its last release.
    if (previous)
        StopAndWait(*previous);
    previous.reset();

    std::shared_ptr<NTcpConnection> connection = CreateNewConnection(socket);
    if (!connection)
    {
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR, "No connection was made for socket #%u",
                  static_cast<unsigned>(socket));
        close(socket);
        return;
    }
    // Checked before the new connection enters the map, as it would otherwise be compared with
    // itself.
    if (SharesStreams(*connection))
    {
        // Never started, so dropping it closes the socket.
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR,
                  "Refused the connection of %s: its streams are in use by another connection", client.c_str());
        return;
    }
    // Precedes Resume because the connection's thread reads this plain int without a lock.
    connection->SetEndWakeUp(mEndWakeUp);
    connection->OnOpening();
    connection->Resume();
    {
        // The connection may already have ended by now. Its wake-up is not lost, because this same
        // thread reads the handle only after returning from here, and by then the entry is in the
        // map. The key is free: the old entry was erased above and entries are added nowhere else.
        std::lock_guard<std::mutex> lock(mConnectionsLock);
        mConnections.emplace(client, connection);
    }
    NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "New connection thread started for socket #%u",
              static_cast<unsigned>(socket));
}

// Two missing streams do not count as shared, and a connection whose socket is -1 is skipped
// because its thread no longer moves bytes.
bool NTcpServer::SharesStreams(const NTcpConnection& connection) const
{
    std::lock_guard<std::mutex> lock(mConnectionsLock);
    for (const auto& entry : mConnections)
    {
        const std::shared_ptr<NTcpConnection>& other = entry.second;
        if (!other || other->GetSocket() == -1)
            continue;
        const bool sameInput = connection.GetInputStream() && connection.GetInputStream() == other->GetInputStream();
        const bool sameOutput =
            connection.GetOutputStream() && connection.GetOutputStream() == other->GetOutputStream();
        if (sameInput || sameOutput)
            return true;
    }
    return false;
}

// Works in three steps: entries move from the map to a local list under the lock, are stopped
// without it, and are then released. Holding the lock while waiting would block GetConnections,
// and an OnClosing that called it would deadlock.
void NTcpServer::CleanupConnection(bool all)
{
    std::printf("NTcpServer::CleanupConnection\n");
    std::vector<std::shared_ptr<NTcpConnection>> removed;
    {
        std::lock_guard<std::mutex> lock(mConnectionsLock);
        for (auto entry = mConnections.begin(); entry != mConnections.end();)
        {
            if (!entry->second)
            {
                entry = mConnections.erase(entry);
                continue;
            }
            // HasEnded turns true slightly before the socket becomes -1, and the wake-up arrives
            // between the two, so testing the socket alone could miss the connection that raised
            // it.
            const bool dead = entry->second->HasEnded() || entry->second->GetSocket() == -1;
            if (!dead && !all)
            {
                ++entry;
                continue;
            }
            std::printf(dead ? "TCPServer erasing one connection that is dead\n"
                             : "TCPServer erasing one connection that is alive\n");
            removed.push_back(std::move(entry->second));
            entry = mConnections.erase(entry);
        }
    }
    // Outside the lock: a live one is stopped even when someone else still holds it.
    for (const std::shared_ptr<NTcpConnection>& connection : removed)
        StopAndWait(*connection);
    // Where the list held the last reference, the connection's destructor runs here, still outside
    // the lock.
    removed.clear();
}

// For a connection that has already ended, this only waits out the short gap until its socket
// turns -1.
void NTcpServer::StopAndWait(NTcpConnection& connection)
{
    connection.StopRequested();
    WaitForSocketClosed(connection);
}

void NTcpServer::Stop()
{
    std::printf("NTcpServer::Stop()\n");
    mStopRequest = true;
}

// The loop should have ended first, as in the destructor; a client accepted after the sweep would
// enter the map again.
void NTcpServer::Close()
{
    std::printf("NTcpServer::Close %zu\n", GetConnections().size());
    // The destructor calls this, and an exception leaving a destructor would terminate the
    // process.
    try
    {
        CleanupConnection(true);
        std::printf("NTcpServer::Close (Delete any connections) \n");
    }
    catch (const std::exception& e)
    {
        std::printf("%s\n", e.what());
    }
    NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "Closing server listening socket");
    std::printf("NTcpServer::Close (Close the socket) \n");
    // The exchange hands the descriptor to one caller only, so a second Close finds -1 and closes
    // nothing.
    const int listening = mSocket.exchange(-1);
    if (listening >= 0)
        close(listening);
}

// The copy shares ownership, so a caller that keeps it also keeps ended connections alive, and
// their destructors then run wherever the copy is dropped.
NTcpServer::ConnectionMap NTcpServer::GetConnections() const
{
    std::lock_guard<std::mutex> lock(mConnectionsLock);
    return mConnections;
}

// Usable as soon as Open has returned, since binding already fixes the port. It is stored in
// network byte order, hence ntohs.
unsigned short NTcpServer::GetLocalPort() const
{
    sockaddr_in bound{};
    socklen_t length = sizeof(bound);
    if (mSocket < 0 || getsockname(mSocket, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        return 0;
    return ntohs(bound.sin_port);
}
} // namespace NUtils
