/*
 * Listens on a UDP port and gives a device that sends a text with "REQ=CON" a connection with its
 * own socket and thread. Open must come before the thread is started, because Execute takes the
 * socket once at its beginning. The server's thread polls, reads a bounded batch of datagrams and
 * passes requests to HandleConnectionRequest, which reuses, replaces, refuses or creates a
 * connection and puts the text into its input stream. The list of connections and the table of
 * their last request times change together under mConnectionsLock.
 */
#include "NUdpServer.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "NServerSocket.h"
#include "NSocketWait.h"
#include "NStreamTransfer.h"
#include "NTcpConnection.h"
#include "NThread.h"
#include "NWClassID.h"
#include "NWUtilsException.h"

namespace NUtils
{
namespace
{
// The port as a decimal number, or -1 when the text is none.
long ParsePort(const std::string& text)
{
    // strtol would turn an empty text into 0 with nothing left over, and it would pass as port 0.
    if (text.empty())
        return -1;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old value would make a good port
    // look bad.
    errno = 0;
    const long port = std::strtol(text.c_str(), &end, 10);
    // "5000x" stops at the x and "70000" is above the range, so both give -1; "0" is accepted.
    if (errno != 0 || *end != '\0' || port < 0 || port > 65535)
        return -1;
    return port;
}
} // namespace

NUdpServer::NUdpServer(std::string address, std::string port, std::string name, NLog::LOG_CATEGORY category)
    : NThreadNew("UDP SERVER"), NWLanguage(NWClassID("NUtils", "NUdpConnection")), mAddress(std::move(address)),
      mPort(std::move(port)), mSocket(-1), mLogSource(std::move(name)), mLogCategory(category), mConnectionsLock(),
      mConnections(), mLastRequestMs(), mFlooded(false), mQuietBeforeReplaceMs(QUIET_BEFORE_REPLACE_MS)
{
    NUdpConnection_Language texts;
    texts.LoadText();
}

NUdpServer::~NUdpServer()
{
    std::printf("~NUdpServer\n");
    Stop();
    // The loop stops its connections and closes the socket on its way out; it must
    // end before the members it uses go, and the base would join too late.
    StopAndJoin();
    // Still open only when Open was not followed by a run of Execute.
    if (mSocket >= 0)
    {
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "Closing server listening socket");
        CloseSocket();
    }
    // Moved out under the lock and waited for outside it, so that GetConnections is not held up
    // meanwhile.
    std::vector<std::shared_ptr<NUdpConnection>> connections;
    {
        std::lock_guard<std::mutex> lock(mConnectionsLock);
        connections.swap(mConnections);
        mLastRequestMs.clear();
    }
    // The ended loop has already asked them all to stop; this waits for each.
    while (!connections.empty())
    {
        StopAndWait(*connections.front());
        std::printf("UDPServer Erasing one dead connection\n");
        connections.erase(connections.begin());
    }
}

void NUdpServer::StopAndWait(NUdpConnection& connection)
{
    // The flag has to come first: a connection without errors closes its socket only when told to
    // stop.
    connection.Stop();
    WaitForSocketClosed(connection);
}

void NUdpServer::Stop()
{
    std::printf("NUdpServer::Stop()\n");
    // An idle loop sees this when its poll of 100 ms runs out, a busy one after the batch and the
    // pause that follows it.
    mStopThread = true;
}

void NUdpServer::Open()
{
    std::printf("NUdpServer::Open\n");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::printf("Start udpserver for %s:%s\n", mAddress.c_str(), mPort.c_str());
    NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "(UDP) TCP/IP server starting <%s:%s>", mAddress.c_str(),
              mPort.c_str());

    const long port = ParsePort(mPort);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // The cast would turn a -1 into port 65535, so for a bad port the call below gets a null
    // address instead of this one.
    local.sin_port = htons(static_cast<unsigned short>(port));
    mSocket = OpenServerSocket(this, &mLogSource, mLogCategory, AF_INET, SOCK_DGRAM, IPPROTO_UDP,
                               port < 0 ? nullptr : reinterpret_cast<const sockaddr*>(&local), sizeof(local),
                               "Unable to create udp socket");
    NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "Server created");
}

void NUdpServer::Execute()
{
    pollfd watched{};
    // Without an open socket this is -1, which poll ignores: the loop then just times out until it
    // is stopped.
    watched.fd = mSocket;
    watched.events = POLLIN;
    if (!mStopThread)
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "Check for incoming connection request");
    while (!mStopThread)
    {
        try
        {
            const int ready = poll(&watched, 1, 100);
            // Skips the pause at the end of the loop, since poll has already waited its 100 ms.
            if (ready == 0)
                continue;
            // After a failed wait the readiness of the last successful one decides.
            if (ready < 0)
                std::printf("poll error\n");
            if ((watched.revents & POLLIN) != 0)
                ReceiveWaiting();
        }
        catch (const std::exception& e)
        {
            // An error in one request is printed and the server carries on, unlike in a
            // connection, where it ends the thread.
            std::printf("Error during poll %s\n", e.what());
        }
        // With the bound per sender, also bounds how many requests a flood can bring in.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "Stop checking for incoming connection request");
    for (const std::shared_ptr<NUdpConnection>& connection : GetConnections())
        connection->Stop();
    NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "Closing server listening socket");
    CloseSocket();
}

void NUdpServer::ReceiveWaiting()
{
    // Lives for one pass, so a sender starts the next one with its full allowance.
    Taken taken;
    std::string flooder;
    std::size_t count = 0;
    // Dropped datagrams count as well, so a flood cannot keep the pass from ending. What is left
    // stays queued in the socket for the next pass.
    while (count < DATAGRAMS_PER_PASS && ReceiveOne(taken, flooder))
        ++count;
    if (!flooder.empty() && !mFlooded)
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_WARNING,
                  "%s floods the port: its datagrams past %zu every 100 ms are dropped", flooder.c_str(),
                  DATAGRAMS_PER_SENDER);
    // Remembers the last pass, so a lasting flood is logged once. If passes go flood, flood, calm,
    // flood, the first and the fourth warn. Silence does not reset it, because without a datagram
    // no pass takes place.
    mFlooded = !flooder.empty();
}

bool NUdpServer::ReceiveOne(Taken& taken, std::string& flooder)
{
    char buffer[1024];
    sockaddr_in sender{};
    socklen_t length = sizeof(sender);
    // Keeps one byte for the terminator: at most 1023 bytes are read and the rest of a longer
    // datagram is lost. The socket must be non-blocking, as the read after the last waiting
    // datagram has to fail rather than wait.
    const ssize_t count =
        recvfrom(mSocket, buffer, sizeof(buffer) - 1, 0, reinterpret_cast<sockaddr*>(&sender), &length);
    if (count < 0)
    {
        const int error = errno;
        // The pass has read what was waiting; only a pass that found nothing says so.
        if ((error == EAGAIN || error == EWOULDBLOCK) && taken.empty())
            std::printf("nothing received on udp (recvfrom)\n");
        else if (error != EAGAIN && error != EWOULDBLOCK)
            std::printf("udpserver recvfrom error %d %s\n", error, std::strerror(error));
        return false;
    }
    // Puts the address above the 16 bits of the port, so different senders get different keys:
    // address 0x0A0B0C0D and port 0x1234 give 0x0A0B0C0D1234. Without widening first, the shift
    // would lose the upper half of the address.
    const std::uint64_t key = (static_cast<std::uint64_t>(sender.sin_addr.s_addr) << 16) | sender.sin_port;
    // Counted before the comparison, so datagram number DATAGRAMS_PER_SENDER is still handled and
    // the next one is dropped. Returning true lets the pass go on to other senders.
    if (++taken[key] > DATAGRAMS_PER_SENDER)
    {
        if (flooder.empty())
            flooder = NUdpConnection::ToText(sender);
        return true;
    }
    buffer[count] = '\0';
    char address[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &sender.sin_addr, address, sizeof(address));
    std::printf("\nReceived from client %s:%u : %s\n", address, static_cast<unsigned>(ntohs(sender.sin_port)), buffer);
    // Ends at the first zero byte: whatever follows it is neither searched nor delivered.
    const std::string text(buffer);
    if (text.find("REQ=CON") != std::string::npos)
        HandleConnectionRequest(text, sender);
    return true;
}

// Sorts the list under the lock into a connection to reuse and those to release, waits for the
// released ones outside it, then delivers the text or opens a new connection. The lock is not held
// from the check of the limit to the insertion at the end, which relies on requests being handled
// one at a time on the server's thread.
void NUdpServer::HandleConnectionRequest(const std::string& text, const sockaddr_in& sender)
{
    const std::string senderText = NUdpConnection::ToText(sender);
    std::shared_ptr<NUdpConnection> existing;
    std::vector<std::shared_ptr<NUdpConnection>> released;
    const std::uint64_t now = NThread::GetTickMs();
    {
        std::lock_guard<std::mutex> lock(mConnectionsLock);
        // For a request from port 5000, a running connection to the same address and port is kept,
        // one to the same address on port 4000 is released, and one to another address is left
        // alone. Ended ones are released whatever their peer.
        for (auto entry = mConnections.begin(); entry != mConnections.end();)
        {
            const std::shared_ptr<NUdpConnection>& connection = *entry;
            const sockaddr_in peer = connection->GetPeer();
            const bool ended = connection->GetSocket() == -1;
            const bool sameAddress = peer.sin_addr.s_addr == sender.sin_addr.s_addr;
            if (!ended && sameAddress && peer.sin_port == sender.sin_port)
            {
                existing = connection;
                // Requests alone renew this time; traffic on the connection's own socket does not.
                mLastRequestMs[connection.get()] = now;
                ++entry;
                continue;
            }
            if (!ended && !sameAddress)
            {
                ++entry;
                continue;
            }
            // Ended, or the same device announcing itself from a new port.
            if (!ended)
                NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO, "Connection to %s replaced by one to %s",
                          NUdpConnection::ToText(peer).c_str(), senderText.c_str());
            // The reference points into the list, so the copy and the table entry's removal must
            // come before the erase, which would leave it on another element or none.
            released.push_back(connection);
            mLastRequestMs.erase(connection.get());
            entry = mConnections.erase(entry);
        }
        if (!existing && mConnections.size() >= MAX_CONNECTIONS)
        {
            auto quietest = mConnections.begin();
            // The oldest request time wins, and the earlier entry on a tie: times 500, 200, 200
            // pick the second. Each listed connection needs its table entry, as the lookup would
            // otherwise add a 0 and make it the quietest.
            for (auto entry = mConnections.begin(); entry != mConnections.end(); ++entry)
                if (mLastRequestMs[entry->get()] < mLastRequestMs[quietest->get()])
                    quietest = entry;
            // Stored times come from earlier readings of the same monotonic clock, so the unsigned
            // difference cannot wrap.
            const std::uint64_t quietMs = now - mLastRequestMs[quietest->get()];
            if (quietMs < mQuietBeforeReplaceMs)
            {
                NLog::Log(&mLogSource, mLogCategory, NLog::LOG_WARNING,
                          "Refused the connection request of %s: %zu connections are open", senderText.c_str(),
                          mConnections.size());
                // Nothing waits in released here: the list never exceeds the limit, so a single
                // removal above would have made room.
                return;
            }
            NLog::Log(&mLogSource, mLogCategory, NLog::LOG_INFO,
                      "Connection to %s, quiet for %llu ms, replaced by one to %s",
                      NUdpConnection::ToText((*quietest)->GetPeer()).c_str(), static_cast<unsigned long long>(quietMs),
                      senderText.c_str());
            released.push_back(*quietest);
            mLastRequestMs.erase(quietest->get());
            mConnections.erase(quietest);
        }
    }
    // Outside the lock. Others may hold a replaced connection too, so it is stopped
    // here rather than left to its last release.
    for (const std::shared_ptr<NUdpConnection>& connection : released)
        StopAndWait(*connection);
    // Joins the threads of connections nobody else holds before a new socket is opened.
    released.clear();

    if (existing)
    {
        Deliver(*existing, text);
        return;
    }

    // Not bound, so connect picks a free local port: the device is answered from a port other than
    // the one it asked. Connecting also makes the system pass on datagrams from this sender alone.
    const int own = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (own < 0 || connect(own, reinterpret_cast<const sockaddr*>(&sender), sizeof(sender)) < 0)
    {
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR, "Failed to create a socket for %s", senderText.c_str());
        if (own >= 0)
            close(own);
        return;
    }
    // Until a connection exists, this method has to close the socket on failure; afterwards the
    // connection does.
    std::shared_ptr<NUdpConnection> connection = CreateNewConnection(own, sender);
    if (!connection)
    {
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR, "No connection was made for %s", senderText.c_str());
        close(own);
        return;
    }
    // Runs before the thread starts, so the hook never overlaps with Execute.
    connection->OnOpening();
    connection->Resume();
    // The request came in on the server's port, where the connection's own thread would never read
    // it.
    Deliver(*connection, text);
    std::lock_guard<std::mutex> lock(mConnectionsLock);
    // Listed last: if the hook or the delivery throws, the connection is dropped with its pointer,
    // which ends its thread and closes its socket.
    mConnections.push_back(connection);
    mLastRequestMs[connection.get()] = now;
}

void NUdpServer::Deliver(const NUdpConnection& connection, const std::string& text) const
{
    const std::shared_ptr<NInputStream>& input = connection.GetInputStream();
    if (input && !PutIntoStream(*input, text.data(), text.size()))
        NLog::Log(&mLogSource, mLogCategory, NLog::LOG_ERROR,
                  "The peer %s sent more than the %zu bytes a message may hold: its requests are dropped",
                  NUdpConnection::ToText(connection.GetPeer()).c_str(), input->GetLimit());
}

void NUdpServer::CloseSocket()
{
    const int socket = mSocket.exchange(-1);
    if (socket >= 0)
        close(socket);
}

std::vector<std::shared_ptr<NUdpConnection>> NUdpServer::GetConnections() const
{
    std::lock_guard<std::mutex> lock(mConnectionsLock);
    // The copied pointers keep the connections alive after the list drops them. A caller left with
    // the last one joins that thread on release.
    return mConnections;
}

unsigned short NUdpServer::GetLocalPort() const
{
    sockaddr_in bound{};
    socklen_t length = sizeof(bound);
    // Gives the port really bound, which matters when port 0 was asked for and the system chose
    // one. The result is 0 while no socket is open.
    if (mSocket < 0 || getsockname(mSocket, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        return 0;
    return ntohs(bound.sin_port);
}
} // namespace NUtils
