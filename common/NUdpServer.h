#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "NLog.h"
#include "NLogSource.h"
#include "NThreadNew.h"
#include "NUdpConnection.h"
#include "NWLanguage.h"

namespace NUtils
{
// Receiving side of the UDP transport: a thread that reads datagrams on the bound
// port and makes a connection for each sender of a connection request (a datagram
// whose text contains "REQ=CON"), writing the request's text into that
// connection's input stream.
//
// Each connection gets a socket of its own, connected to its sender; the server's
// socket stays the server's. One connection is kept per sender address: a repeated
// request from the same address and port goes to its open connection, one from a
// new port of that address replaces it. At most MAX_CONNECTIONS senders are served
// at once. A request beyond that takes the place of the sender heard from longest
// ago, but only once that sender has been quiet for mQuietBeforeReplaceMs: a lab
// that changes its devices is served, a flood of requests is refused and logged.
//
// Each pass (every 100 ms) reads every datagram waiting, up to DATAGRAMS_PER_PASS,
// and takes at most DATAGRAMS_PER_SENDER of one sender, so that a sender that floods
// the port keeps no other device's request waiting behind its datagrams; the rest
// are dropped, and a flood is logged when it begins.
//
// Calling order: construct, Open, Resume; destroying the server ends everything.
// A subclass whose CreateNewConnection uses members of its own calls StopAndJoin
// first in its destructor: the base destructor stops the thread only after the
// subclass's part is gone, while the thread could still be calling into it.
class NUdpServer : public NThreadNew, public NWLanguage
{
public:
    static constexpr std::size_t MAX_CONNECTIONS = 10;
    static constexpr std::uint64_t QUIET_BEFORE_REPLACE_MS = 60000;
    // More than the socket's receive buffer holds of the shortest requests.
    static constexpr std::size_t DATAGRAMS_PER_PASS = 256;
    // A device announces itself once, and again when it starts anew.
    static constexpr std::size_t DATAGRAMS_PER_SENDER = 4;

    NUdpServer(std::string address, std::string port, std::string name, NLog::LOG_CATEGORY category);
    ~NUdpServer() override;

    // Creates and binds the socket on every local address; throws NWUtilsException.
    void Open();
    void Execute() override;
    void Stop();

    virtual std::shared_ptr<NUdpConnection> CreateNewConnection(int socket, sockaddr_in peer) = 0;

    // A copy of the connections in the order they were made.
    std::vector<std::shared_ptr<NUdpConnection>> GetConnections() const;
    // The port the socket is bound to (the system's choice when opened on "0"); 0 when not open.
    unsigned short GetLocalPort() const;

private:
    // The datagrams taken in the current pass, by sender address and port.
    using Taken = std::map<std::uint64_t, std::size_t>;

    void ReceiveWaiting();
    // Reads and handles one datagram; false when nothing more waits or the read failed.
    bool ReceiveOne(Taken& taken, std::string& flooder);
    void HandleConnectionRequest(const std::string& text, const sockaddr_in& sender);
    // The request into the connection's input stream, unless it would pass the stream's limit.
    void Deliver(const NUdpConnection& connection, const std::string& text) const;
    void CloseSocket();
    static void StopAndWait(NUdpConnection& connection);

    std::string mAddress;
    std::string mPort;
    std::atomic<int> mSocket;
    NLogSource mLogSource;
    NLog::LOG_CATEGORY mLogCategory;
    mutable std::mutex mConnectionsLock;
    std::vector<std::shared_ptr<NUdpConnection>> mConnections;
    // Tick of each listed connection's latest request, under mConnectionsLock.
    std::map<const NUdpConnection*, std::uint64_t> mLastRequestMs;
    // The last pass dropped datagrams of a flood.
    bool mFlooded;

protected:
    // How long a sender must have been quiet before a new one may take its place.
    std::uint64_t mQuietBeforeReplaceMs;
};
} // namespace NUtils
