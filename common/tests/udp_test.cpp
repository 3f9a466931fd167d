/*
 * Exercises the UDP server, connection and client through real datagram sockets on the local
 * machine. Tests play the devices: they bind sockets to loopback addresses, send requests to a
 * running server, wait for the connection that results, then read and write that connection's
 * streams. Sender addresses matter throughout, because the server tells devices apart by IP
 * address and a second request from one address can replace a connection. Work done on the
 * server's and connections' threads is observed by polling or through lines in the communication
 * log, so the order of waits and checks is part of each test.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FileEnvironment.h"
#include "NInputStream.h"
#include "NOutputStream.h"
#include "NUdpClient.h"
#include "NUdpConnection.h"
#include "NUdpServer.h"
#include "NWUtilsException.h"
#include "NetTestSupport.h"

using namespace nettest;
using NUtils::NInputStream;
using NUtils::NOutputStream;
using NUtils::NUdpConnection;

namespace
{
VQX_FILE_ENVIRONMENT(new TempFolderEnvironment);

// Gives every connection a stream pair of its own.
class PerPeerServer : public NUtils::NUdpServer
{
public:
    // Port 0 lets the kernel pick a free port, so servers in different tests do not collide. The
    // port actually bound has to be read with GetLocalPort after Open.
    explicit PerPeerServer(const std::string& port = "0")
        : NUdpServer("127.0.0.1", port, "TestUdpServer", NLog::LOG_COMM)
    {
    }
    ~PerPeerServer() override = default;

    // Before Resume only: the server thread reads it.
    void SetQuietBeforeReplace(std::uint64_t ms) { mQuietBeforeReplaceMs = ms; }

    // The new streams are reachable through the connection's getters, which is how a test reads
    // one peer's input and writes one peer's output without touching another's.
    std::shared_ptr<NUdpConnection> CreateNewConnection(int socket, sockaddr_in peer) override
    {
        return std::make_shared<NUdpConnection>(socket, peer, std::make_shared<NInputStream>(),
                                                std::make_shared<NOutputStream>(), "TestUdpConnection", NLog::LOG_COMM);
    }
};

// Open comes first because it binds the port, then Resume starts the server thread. A test that
// changes a setting the thread reads cannot use this helper and has to make the calls itself.
std::unique_ptr<PerPeerServer> StartServer()
{
    auto server = std::make_unique<PerPeerServer>();
    server->Open();
    server->Resume();
    return server;
}

// A test-side datagram socket on the given loopback address.
Socket UdpFrom(const std::string& source = "127.0.0.1")
{
    Socket bound(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const sockaddr_in local = Address(source, 0);
    // EXPECT rather than ASSERT, since a fatal gtest assertion returns without a value and does
    // not compile in a function that returns a socket.
    EXPECT_EQ(bind(bound.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof(local)), 0);
    return bound;
}

// A failed ASSERT in here leaves only this helper; the calling test is marked as failed but runs
// on.
void SendTo(const Socket& from, unsigned short port, const std::string& text)
{
    const sockaddr_in target = Address("127.0.0.1", port);
    ASSERT_EQ(
        sendto(from.Get(), text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&target), sizeof(target)),
        static_cast<ssize_t>(text.size()));
}

// After a timeout the text is empty and the port is 0, so a check for an empty text is how tests
// prove that nothing arrived.
struct Datagram
{
    std::string text;
    unsigned short port = 0;
};

// The next datagram, or an empty one when none comes within the limit.
Datagram Receive(const Socket& on, int limitMs = 20000)
{
    Datagram datagram;
    pollfd watched{on.Get(), POLLIN, 0};
    // Zero means the time ran out and a negative value means poll failed; both give the empty
    // datagram.
    if (poll(&watched, 1, limitMs) <= 0)
        return datagram;
    // Larger than the 65507 bytes a UDP datagram can carry over IPv4, so no datagram is cut short
    // here.
    char buffer[70000];
    sockaddr_in sender{};
    socklen_t length = sizeof(sender);
    const ssize_t count = recvfrom(on.Get(), buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&sender), &length);
    if (count > 0)
        datagram.text.assign(buffer, static_cast<std::size_t>(count));
    datagram.port = ntohs(sender.sin_port);
    return datagram;
}

// Polls the server's list until a live connection to the port shows up, and returns null if the
// wait ends without one. Connections whose socket is already -1 are passed over, because an ended
// connection may still be listed. The match is on the port alone, whatever the address.
std::shared_ptr<NUdpConnection> WaitForConnectionTo(const NUtils::NUdpServer& server, unsigned short port)
{
    std::shared_ptr<NUdpConnection> found;
    WaitUntil([&] {
        for (const auto& connection : server.GetConnections())
        {
            if (ntohs(connection->GetPeer().sin_port) == port && connection->GetSocket() != -1)
                found = connection;
        }
        return found != nullptr;
    });
    return found;
}

TEST(UdpTransport, ConnectionRequestGetsAConnectionWithASocketOfItsOwn)
{
    auto server = StartServer();
    const unsigned short serverPort = server->GetLocalPort();
    Socket peer = UdpFrom();
    const unsigned short peerPort = LocalPort(peer.Get());

    SendTo(peer, serverPort, "REQ=CON\x1CIP=127.0.0.1\x1CPORT=33512");
    const auto connection = WaitForConnectionTo(*server, peerPort);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(NUdpConnection::ToText(connection->GetPeer()), "127.0.0.1:" + std::to_string(peerPort));
    EXPECT_EQ(TakeAtLeast(*connection->GetInputStream(), 29), "REQ=CON\x1CIP=127.0.0.1\x1CPORT=33512");

    // Replies come from the connection's own socket, not the server's.
    PutText(*connection->GetOutputStream(), "HELLO");
    const Datagram reply = Receive(peer);
    EXPECT_EQ(reply.text, "HELLO");
    EXPECT_NE(reply.port, serverPort);

    // The peer's datagrams to that socket reach the connection; a stranger's do not.
    Socket stranger = UdpFrom();
    // The stranger sends first on purpose: had its datagram been accepted, EVIL would stand ahead
    // of DATA in the input and the comparison would fail.
    SendTo(stranger, reply.port, "EVIL");
    SendTo(peer, reply.port, "DATA");
    EXPECT_EQ(TakeAtLeast(*connection->GetInputStream(), 4), "DATA");
    PutText(*connection->GetOutputStream(), "AGAIN");
    EXPECT_EQ(Receive(peer).text, "AGAIN");
    // A short limit, as silence is the expected result and the full default wait would be spent on
    // it.
    EXPECT_EQ(Receive(stranger, 300).text, "");

    // Ending the connection leaves the server's socket working.
    connection->Stop();
    // The socket is closed by the connection's own thread in its own time, so the test waits for
    // -1 before it tries the server again.
    ASSERT_TRUE(WaitUntil([&] { return connection->GetSocket() == -1; }));
    Socket next = UdpFrom();
    SendTo(next, serverPort, "REQ=CON");
    EXPECT_NE(WaitForConnectionTo(*server, LocalPort(next.Get())), nullptr);
}

TEST(UdpTransport, DatagramFromAnotherSenderNeverRedirectsTheConnection)
{
    // An unconnected socket sees every sender; the connection must keep to its peer.
    Socket own = UdpFrom();
    Socket peer = UdpFrom();
    Socket stranger = UdpFrom();
    auto in = std::make_shared<NInputStream>();
    auto out = std::make_shared<NOutputStream>();
    // The duplicate refers to the same socket as the original, so the port stays bound after own
    // is closed. The connection takes over the duplicate and closes it.
    const int descriptor = dup(own.Get());
    NUdpConnection connection(descriptor, Address("127.0.0.1", LocalPort(peer.Get())), in, out, "Kept", NLog::LOG_COMM);
    connection.Resume();

    // Has to be read before own is closed, as the wrapper has no descriptor to ask afterwards.
    const unsigned short ownPort = LocalPort(own.Get());
    own.Close();
    // Sent ahead of the peer's datagram, so a connection that adopted its first sender would
    // deliver EVIL and answer the stranger.
    SendTo(stranger, ownPort, "EVIL");
    SendTo(peer, ownPort, "GOOD");
    EXPECT_EQ(TakeAtLeast(*in, 4), "GOOD");
    EXPECT_TRUE(LogContains("comm.log", "Kept: Dropped a datagram from 127.0.0.1:" +
                                            std::to_string(LocalPort(stranger.Get())) + ": it is not the peer"));

    PutText(*out, "REPLY");
    EXPECT_EQ(Receive(peer).text, "REPLY");
    EXPECT_EQ(Receive(stranger, 300).text, "");
}

TEST(UdpTransport, RequestsMakeOneConnectionPerSenderAndOtherDatagramsNone)
{
    auto server = StartServer();
    const unsigned short serverPort = server->GetLocalPort();
    Socket talker = UdpFrom("127.0.0.2");
    Socket device = UdpFrom("127.0.0.3");

    // Not a request, so it must not create a connection. It is sent before the device's requests,
    // and the count of one below would show a second connection if it had.
    SendTo(talker, serverPort, "HELLO");
    for (int i = 0; i < 3; ++i)
        SendTo(device, serverPort, "REQ=CON" + std::to_string(i));
    const auto connection = WaitForConnectionTo(*server, LocalPort(device.Get()));
    ASSERT_NE(connection, nullptr);
    // Three requests of 8 bytes make 24: each request's text is passed on as input, in order, to
    // the one connection that the first of them created.
    EXPECT_EQ(TakeAtLeast(*connection->GetInputStream(), 24), "REQ=CON0REQ=CON1REQ=CON2");
    EXPECT_EQ(server->GetConnections().size(), 1U);

    // The same device announcing itself from a new port replaces its connection.
    Socket restarted = UdpFrom("127.0.0.3");
    SendTo(restarted, serverPort, "REQ=CON");
    const auto replacement = WaitForConnectionTo(*server, LocalPort(restarted.Get()));
    ASSERT_NE(replacement, nullptr);
    // Checked without waiting: once the replacement can be found, the old connection must already
    // have given up its socket.
    EXPECT_EQ(connection->GetSocket(), -1);
    EXPECT_EQ(server->GetConnections().size(), 1U);
}

TEST(UdpTransport, FloodOfRequestsIsBoundedAndTheRefusalsLogged)
{
    auto server = StartServer();
    const unsigned short serverPort = server->GetLocalPort();
    std::vector<Socket> senders;
    for (int i = 0; i < 12; ++i)
    {
        senders.push_back(UdpFrom("127.0.0." + std::to_string(i + 2)));
        SendTo(senders.back(), serverPort, "REQ=CON");
    }
    // The last two senders are the ones refused, which leaves ten holding slots. Looking for the
    // refusals first means the count below is taken after the last request was handled.
    EXPECT_TRUE(LogContains("comm.log", "TestUdpServer: Refused the connection request of 127.0.0.13:"));
    EXPECT_TRUE(LogContains("comm.log", "TestUdpServer: Refused the connection request of 127.0.0.12:"));
    EXPECT_EQ(server->GetConnections().size(), NUtils::NUdpServer::MAX_CONNECTIONS);
}

// A sender that floods the port, far faster than one datagram a pass, keeps no other
// device's request waiting behind its datagrams.
TEST(UdpTransport, ASenderThatFloodsThePortKeepsNoOtherRequestWaiting)
{
    auto server = StartServer();
    const unsigned short serverPort = server->GetLocalPort();
    Socket flooder = UdpFrom("127.0.0.2");
    Socket device = UdpFrom("127.0.0.3");
    std::atomic<bool> stop{false};
    // Sends 10 datagrams about every 10 ms, so close to 100 in each 100 ms window, of which the
    // server is expected to keep 4. The stop flag is atomic because the test thread sets it while
    // this one reads it.
    std::thread flood([&] {
        while (!stop)
        {
            for (int i = 0; i < 10; ++i)
                SendTo(flooder, serverPort, "REQ=CON");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    // Long enough for the flood to fill a listener that reads one datagram a pass.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    SendTo(device, serverPort, "REQ=CON");
    const auto connection = WaitForConnectionTo(*server, LocalPort(device.Get()));
    // The thread is stopped and joined before any ASSERT, because returning from the test with a
    // joinable std::thread would terminate the whole program.
    stop = true;
    flood.join();
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(TakeAtLeast(*connection->GetInputStream(), 7), "REQ=CON");
    EXPECT_TRUE(LogContains("comm.log", "TestUdpServer: 127.0.0.2:" + std::to_string(LocalPort(flooder.Get())) +
                                            " floods the port: its datagrams past 4 every 100 ms are dropped"));
}

TEST(UdpTransport, AtTheLimitANewSenderTakesTheSlotOfTheQuietestOne)
{
    auto server = std::make_unique<PerPeerServer>();
    // Set between construction and Resume, which is why StartServer is not used here.
    server->SetQuietBeforeReplace(300);
    server->Open();
    server->Resume();
    const unsigned short serverPort = server->GetLocalPort();
    std::vector<Socket> senders;
    for (std::size_t i = 0; i < NUtils::NUdpServer::MAX_CONNECTIONS; ++i)
    {
        senders.push_back(UdpFrom("127.0.0." + std::to_string(i + 2)));
        SendTo(senders.back(), serverPort, "REQ=CON");
        ASSERT_NE(WaitForConnectionTo(*server, LocalPort(senders.back().Get())), nullptr);
    }
    const auto start = std::chrono::steady_clock::now();
    // 127.0.0.2 stays quiet while the others keep announcing themselves.
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(400))
    {
        // Starts at 1 to leave out 127.0.0.2. After 400 ms it has been silent for longer than the
        // 300 ms allowed, while the others spoke about 50 ms ago. One request per 50 ms is 2 in
        // 100 ms, below the flood limit of 4.
        for (std::size_t i = 1; i < senders.size(); ++i)
            SendTo(senders[i], serverPort, "REQ=CON");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // An address not used so far, so its request needs a free slot rather than replacing a
    // connection of the same device.
    Socket newcomer = UdpFrom("127.0.0.20");
    SendTo(newcomer, serverPort, "REQ=CON");
    ASSERT_NE(WaitForConnectionTo(*server, LocalPort(newcomer.Get())), nullptr);
    EXPECT_TRUE(LogContains("comm.log", "TestUdpServer: Connection to 127.0.0.2:"));
    EXPECT_EQ(server->GetConnections().size(), NUtils::NUdpServer::MAX_CONNECTIONS);
    for (const auto& connection : server->GetConnections())
        EXPECT_NE(connection->GetPeer().sin_addr.s_addr, inet_addr("127.0.0.2"));
}

TEST(UdpTransport, OnlyTheFirst1023BytesOfALongRequestAreRead)
{
    auto server = StartServer();
    Socket peer = UdpFrom();
    // 7 + 1493 gives 1500 bytes. Whatever does not fit the server's read is lost with the
    // datagram, so the 477 bytes past 1023 must not turn up as further input.
    const std::string request = "REQ=CON" + std::string(1493, 'x');
    SendTo(peer, server->GetLocalPort(), request);
    const auto connection = WaitForConnectionTo(*server, LocalPort(peer.Get()));
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(TakeAtLeast(*connection->GetInputStream(), 1023), request.substr(0, 1023));
}

// A request, or a datagram to the connection itself, that would take the
// connection's input past its limit is dropped with the bytes waiting; the
// connection stays.
TEST(UdpTransport, DatagramsPastTheInputLimitAreDroppedWithTheBytesWaiting)
{
    auto server = StartServer();
    Socket peer = UdpFrom();
    SendTo(peer, server->GetLocalPort(), "REQ=CON");
    const auto connection = WaitForConnectionTo(*server, LocalPort(peer.Get()));
    ASSERT_NE(connection, nullptr);
    NInputStream& in = *connection->GetInputStream();
    // The first request has to be in the stream before the limit is set, as the sums below count
    // on these 7 bytes.
    ASSERT_TRUE(WaitUntil([&] { return NUtils::WaitingBytes(in) == 7; }));
    {
        // The connection's thread uses the stream too, so the limit is changed under the stream's
        // lock, and the block releases it before more datagrams are sent.
        NSemaphoreLock lock(in);
        in.SetLimit(1000);
    }

    // This request is exactly 1000 bytes and would fit alone; with the 7 waiting it comes to 1007.
    // Both are dropped, which leaves 0 bytes waiting.
    SendTo(peer, server->GetLocalPort(), "REQ=CON" + std::string(993, 'x'));
    EXPECT_TRUE(LogContains("comm.log", "TestUdpServer: The peer 127.0.0.1:" + std::to_string(LocalPort(peer.Get())) +
                                            " sent more than the 1000 bytes a message may hold: its requests are "
                                            "dropped"));
    EXPECT_EQ(NUtils::WaitingBytes(in), 0u);

    SendTo(peer, LocalPort(connection->GetSocket()), std::string(999, 'y'));
    // The 999 bytes must have arrived before the next datagram goes out: 999 + 2 = 1001 is what
    // passes the limit, while the 2 bytes alone would be accepted.
    ASSERT_TRUE(WaitUntil([&] { return NUtils::WaitingBytes(in) == 999; }));
    SendTo(peer, LocalPort(connection->GetSocket()), "zz");
    EXPECT_TRUE(LogContains("comm.log", "sent more than the 1000 bytes a message may hold: the datagrams are dropped"));
    EXPECT_EQ(NUtils::WaitingBytes(in), 0u);
    EXPECT_NE(connection->GetSocket(), -1);
}

TEST(UdpTransport, OutputTooLargeForOneDatagramEndsTheConnection)
{
    Socket peer = UdpFrom();
    auto out = std::make_shared<NOutputStream>();
    // The peer's port is really bound, so the failed write can only come from the size. No input
    // stream is needed, as nothing is sent to this connection.
    NUdpConnection connection(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0),
                              Address("127.0.0.1", LocalPort(peer.Get())), nullptr, out, "Oversize", NLog::LOG_COMM);
    connection.Resume();
    // Above the 65507 bytes that fit in one IPv4 datagram. Output is not split over several
    // datagrams, so the send fails and the connection closes its socket.
    PutText(*out, std::string(70000, 'x'));
    EXPECT_TRUE(WaitUntil([&] { return connection.GetSocket() == -1; }));
    EXPECT_TRUE(LogContains("comm.log", "Oversize: Failed to write data. Broken pipe."));
}

TEST(UdpTransport, ClientBroadcastsItsOutputToThePort)
{
    Socket listener(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    // Bound to the wildcard address because a socket bound to one loopback address would not be
    // given broadcasts.
    const sockaddr_in any = Address("0.0.0.0", 0);
    ASSERT_EQ(bind(listener.Get(), reinterpret_cast<const sockaddr*>(&any), sizeof(any)), 0);
    const unsigned short port = LocalPort(listener.Get());
    {
        // A machine without a route for broadcasts cannot run this case.
        Socket probe(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        const int enable = 1;
        // Without this option the kernel refuses a send to the broadcast address, and the test
        // would be skipped even where a route exists.
        setsockopt(probe.Get(), SOL_SOCKET, SO_BROADCAST, &enable, sizeof(enable));
        const sockaddr_in broadcast = Address("255.255.255.255", port);
        if (sendto(probe.Get(), "probe", 5, 0, reinterpret_cast<const sockaddr*>(&broadcast), sizeof(broadcast)) < 0)
            GTEST_SKIP() << "no broadcast route";
        // Also takes the probe out of the listener's queue, so the last check reads the client's
        // datagram and not this one.
        ASSERT_EQ(Receive(listener).text, "probe");
    }

    NUtils::NUdpClient client("", std::to_string(port), "TestUdpClient", NLog::LOG_COMM);
    auto out = std::make_shared<NOutputStream>();
    client.Connect("Announce", std::make_shared<NInputStream>(), out);
    ASSERT_EQ(client.GetConnections().size(), 1U);
    EXPECT_EQ(NUdpConnection::ToText(client.GetConnections().front()->GetPeer()),
              "255.255.255.255:" + std::to_string(port));
    PutText(*out, "REQ=CON");
    EXPECT_EQ(Receive(listener).text, "REQ=CON");
}

TEST(UdpTransport, OpenFailuresRaiseTheirIds)
{
    Socket taken(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const sockaddr_in any = Address("0.0.0.0", 0);
    ASSERT_EQ(bind(taken.Get(), reinterpret_cast<const sockaddr*>(&any), sizeof(any)), 0);
    for (const std::string& port : {std::to_string(LocalPort(taken.Get())), std::string("abc"), std::string("70000")})
    {
        PerPeerServer server(port);
        try
        {
            server.Open();
            ADD_FAILURE() << port;
        }
        catch (const NUtils::NWUtilsException& e)
        {
            EXPECT_EQ(e.GetMessage().GetId().GetId(), "ETH_SOCKET_OPEN_FAILED") << port;
        }
    }
}

TEST(UdpTransport, ObjectsNeverStartedReleaseTheirSocketsWhenDestroyed)
{
    Socket bound = UdpFrom("0.0.0.0");
    const unsigned short port = LocalPort(bound.Get());
    {
        NUdpConnection connection(dup(bound.Get()), Address("127.0.0.1", 1), nullptr, nullptr, "Unstarted",
                                  NLog::LOG_COMM);
        // Leaves the connection's duplicate as the only descriptor of the socket. The check that
        // follows proves the port is still seen as held, so the later negative check really shows
        // that the destructor closed it.
        bound.Close();
        ASSERT_TRUE(HoldsSocketOn(SOCK_DGRAM, port));
    }
    EXPECT_FALSE(HoldsSocketOn(SOCK_DGRAM, port));

    unsigned short serverPort = 0;
    {
        PerPeerServer server;
        server.Open();
        serverPort = server.GetLocalPort();
        ASSERT_TRUE(HoldsSocketOn(SOCK_DGRAM, serverPort));
    }
    EXPECT_FALSE(HoldsSocketOn(SOCK_DGRAM, serverPort));
    {
        // Nothing is checked here beyond the destructors returning when no socket was ever opened.
        PerPeerServer neverOpened;
        NUtils::NUdpClient neverConnected("", "1", "TestUdpClient", NLog::LOG_COMM);
    }
}

TEST(UdpTransport, DestroyingTheServerEndsEveryConnection)
{
    auto server = StartServer();
    std::vector<Socket> peers;
    std::vector<std::shared_ptr<NUdpConnection>> connections;
    for (int i = 0; i < 3; ++i)
    {
        peers.push_back(UdpFrom("127.0.0." + std::to_string(i + 2)));
        SendTo(peers.back(), server->GetLocalPort(), "REQ=CON");
        connections.push_back(WaitForConnectionTo(*server, LocalPort(peers.back().Get())));
        ASSERT_NE(connections.back(), nullptr);
    }
    // The test's own pointers keep the connection objects alive, so their sockets can still be
    // asked for. There is no wait afterwards: the server's destructor must have ended the
    // connections by the time it returns.
    server.reset();
    for (const auto& connection : connections)
        EXPECT_EQ(connection->GetSocket(), -1);
}
} // namespace
