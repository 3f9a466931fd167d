/*
 * Runs the TCP server and client over loopback against each other and against raw sockets, and
 * checks the bytes that arrive, how connections end and which errors are raised. The server
 * subclasses differ mainly in the streams that CreateNewConnection gives an accepted client. A
 * typical server test starts one with StartServer, connects raw peers from different 127.0.0.x
 * addresses, and finds each accepted connection by that address with ConnectionOf. Bytes then pass
 * through the connection's stream pair, and a socket of -1 marks a connection that has ended. The
 * work happens on other threads, so the tests poll with WaitUntil for a state instead of expecting
 * it at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FileEnvironment.h"
#include "NInputStream.h"
#include "NOutputStream.h"
#include "NTcpClient.h"
#include "NTcpConnection.h"
#include "NTcpServer.h"
#include "NWUtilsException.h"
#include "NetTestSupport.h"

using namespace nettest;
using NUtils::NInputStream;
using NUtils::NOutputStream;
using NUtils::NTcpConnection;

namespace
{
VQX_FILE_ENVIRONMENT(new TempFolderEnvironment);

// Gives every accepted client a stream pair of its own.
class PerClientServer : public NUtils::NTcpServer
{
public:
    // Port 0 lets the system choose a free port, so tests must ask GetLocalPort for the real one
    // after Open.
    PerClientServer() : NTcpServer("127.0.0.1", "0", "TestTcpServer", NLog::LOG_COMM) {}
    ~PerClientServer() override = default;

    std::shared_ptr<NTcpConnection> CreateNewConnection(int socket) override
    {
        return std::make_shared<NTcpConnection>(socket, std::make_shared<NInputStream>(),
                                                std::make_shared<NOutputStream>(), "TestTcpConnection", NLog::LOG_COMM);
    }
};

// Gives every accepted client input that holds at most kInputLimit unread bytes.
constexpr std::size_t kInputLimit = 65536;
class BoundedServer : public NUtils::NTcpServer
{
public:
    BoundedServer() : NTcpServer("127.0.0.1", "0", "TestTcpServer", NLog::LOG_COMM) {}
    ~BoundedServer() override = default;

    std::shared_ptr<NTcpConnection> CreateNewConnection(int socket) override
    {
        auto in = std::make_shared<NInputStream>();
        // The limit is in place before the connection gets the stream, so no byte can arrive ahead
        // of it.
        in->SetLimit(kInputLimit);
        return std::make_shared<NTcpConnection>(socket, in, std::make_shared<NOutputStream>(), "TestTcpConnection",
                                                NLog::LOG_COMM);
    }
};

// Hands one stream pair to every connection, which the server must refuse while
// another client's connection uses it.
class SharedStreamServer : public NUtils::NTcpServer
{
public:
    SharedStreamServer() : NTcpServer("127.0.0.1", "0", "TestTcpServer", NLog::LOG_COMM) {}
    ~SharedStreamServer() override = default;

    std::shared_ptr<NTcpConnection> CreateNewConnection(int socket) override
    {
        return std::make_shared<NTcpConnection>(socket, mIn, mOut, "TestTcpConnection", NLog::LOG_COMM);
    }

    // Owned by the server as well as by its connections, so the pair outlives each client and a
    // test can read the input directly.
    std::shared_ptr<NInputStream> mIn = std::make_shared<NInputStream>();
    std::shared_ptr<NOutputStream> mOut = std::make_shared<NOutputStream>();
};

// A connection with its send time-out and idle period set apart from the defaults.
class TunedConnection : public NTcpConnection
{
public:
    using NTcpConnection::NTcpConnection;
    void SetSendTimeout(int ms) { mSendTimeoutMs = ms; }
    void SetIdlePeriod(int ms) { mIdlePeriodMs = ms; }
};

// A client whose connections carry its own time-out, idle period and log name. CreateNewConnection
// supplies the streams, so its tests pass null streams to Connect. Log lines begin with the name
// given here, not with the one given to Connect.
class TunedClient : public NUtils::NTcpClient
{
public:
    TunedClient(unsigned short port, std::string name, int sendTimeoutMs, int idlePeriodMs)
        : NTcpClient("127.0.0.1", std::to_string(port), "TestTcpClient", NLog::LOG_COMM), mName(std::move(name)),
          mSendTimeoutMs(sendTimeoutMs), mIdlePeriodMs(idlePeriodMs)
    {
    }
    ~TunedClient() override = default;

    std::shared_ptr<NTcpConnection> CreateNewConnection(int socket) override
    {
        auto connection = std::make_shared<TunedConnection>(socket, std::make_shared<NInputStream>(),
                                                            std::make_shared<NOutputStream>(), mName, NLog::LOG_COMM);
        // Both times are set before the connection is handed back, so the base client never
        // receives one that still has the defaults.
        connection->SetSendTimeout(mSendTimeoutMs);
        connection->SetIdlePeriod(mIdlePeriodMs);
        return connection;
    }

private:
    std::string mName;
    int mSendTimeoutMs;
    int mIdlePeriodMs;
};

// Its destructor ends the listening loop before its own part goes; the loop is held
// inside CreateNewConnection until the destruction has begun.
class MemberServer : public NUtils::NTcpServer
{
public:
    MemberServer(std::atomic<bool>& entered, std::atomic<bool>& calledAfterItsPartWent)
        : NTcpServer("127.0.0.1", "0", "TestTcpServer", NLog::LOG_COMM), mEntered(entered),
          mCalledAfterItsPartWent(calledAfterItsPartWent)
    {
    }
    // The order matters. mDestroying first releases a CreateNewConnection call that is being held,
    // since EndListening would otherwise have to deal with a loop that is still waiting. mGone is
    // set only after EndListening returns, so a call that sees it has outlived the end of the
    // loop.
    ~MemberServer() override
    {
        mDestroying = true;
        EndListening();
        mGone = true;
    }

    std::shared_ptr<NTcpConnection> CreateNewConnection(int socket) override
    {
        mEntered = true;
        WaitUntil([this] { return mDestroying.load(); });
        // In the expected course mGone stays false for the whole 300 ms, because the destructor is
        // still inside EndListening, and the result is false. If EndListening returned while this
        // call was running, mGone would turn true within the wait and be recorded.
        mCalledAfterItsPartWent = WaitUntil([this] { return mGone.load(); }, 300);
        return std::make_shared<NTcpConnection>(socket, std::make_shared<NInputStream>(),
                                                std::make_shared<NOutputStream>(), "TestTcpConnection", NLog::LOG_COMM);
    }

private:
    // These two refer to flags owned by the test, which reads the second one after the server, and
    // every member in it, has been destroyed.
    std::atomic<bool>& mEntered;
    std::atomic<bool>& mCalledAfterItsPartWent;
    std::atomic<bool> mDestroying{false};
    std::atomic<bool> mGone{false};
};

// Open comes before Resume because the server's thread needs a socket to listen on. Waiting for
// the port to listen keeps a test from connecting too early. The check is an EXPECT because the
// ASSERT macros return without a value and cannot be used in a function that returns one.
template <class Server>
std::unique_ptr<Server> StartServer()
{
    auto server = std::make_unique<Server>();
    server->Open();
    server->Resume();
    EXPECT_TRUE(WaitListening(server->GetLocalPort()));
    return server;
}

// Waits until the server holds a live connection for the client address.
std::shared_ptr<NTcpConnection> ConnectionOf(const NUtils::NTcpServer& server, const std::string& client)
{
    std::shared_ptr<NTcpConnection> found;
    WaitUntil([&] {
        const auto connections = server.GetConnections();
        const auto entry = connections.find(client);
        // An entry whose socket is -1 has already ended and is passed over, so the wait goes on
        // for a live one. If none turns up in time the result is null, which callers have to
        // check.
        if (entry != connections.end() && entry->second->GetSocket() != -1)
            found = entry->second;
        return found != nullptr;
    });
    return found;
}

// Errors are compared by message id, so the checks do not depend on the translated text.
std::string IdOf(const NUtils::NWException& e)
{
    return e.GetMessage().GetId().GetId();
}

TEST(TcpTransport, OneMegabyteCrossesBothWaysBetweenClientAndServer)
{
    auto server = StartServer<PerClientServer>();
    auto in = std::make_shared<NInputStream>();
    auto out = std::make_shared<NOutputStream>();
    NUtils::NTcpClient client("127.0.0.1", std::to_string(server->GetLocalPort()), "TestTcpClient", NLog::LOG_COMM);
    client.Connect("TestClientConnection", in, out);
    const auto accepted = ConnectionOf(*server, "127.0.0.1");
    ASSERT_NE(accepted, nullptr);

    // The seed determines the bytes: 1 and 2 give two different texts, so a mix-up of the
    // directions would show.
    const std::string up = RandomBytes(1000000, 1);
    const std::string down = RandomBytes(1000000, 2);
    // Both directions are filled before either is read, so the two transfers can overlap.
    PutText(*out, up);
    PutText(*accepted->GetOutputStream(), down);

    EXPECT_TRUE(SameBytes(TakeAtLeast(*accepted->GetInputStream(), up.size()), up));
    EXPECT_TRUE(SameBytes(TakeAtLeast(*in, down.size()), down));
}

TEST(TcpTransport, SlowPeerReceivesEveryByteOfAnOutputLargerThanTheSocketBuffers)
{
    Socket listening = ListenLocal(4096);
    NUtils::NTcpClient client("127.0.0.1", std::to_string(LocalPort(listening.Get())), "TestTcpClient", NLog::LOG_COMM);
    client.Connect("Slow", std::make_shared<NInputStream>(), std::make_shared<NOutputStream>());
    // Connect can return before this accept, because the kernel completes the handshake for a
    // listening socket by itself.
    Socket peer(accept(listening.Get(), nullptr, nullptr));
    const auto connection = client.GetConnections().front();

    // Far more than the send and receive buffers together can hold, read in small
    // paced pieces so that the sender meets a full buffer again and again.
    const std::string bytes = RandomBytes(12000000, 3);
    PutText(*connection->GetOutputStream(), bytes);
    EXPECT_TRUE(SameBytes(ReceiveExactly(peer.Get(), bytes.size(), 20000, 0, 4096), bytes));
    // A peer that is slow but keeps reading must not be taken for one that has stalled.
    EXPECT_NE(connection->GetSocket(), -1);
}

TEST(TcpTransport, PeerThatTakesNothingEndsTheConnectionAfterTheSendTimeout)
{
    Socket listening = ListenLocal(4096);
    // Gives up on a peer that takes nothing sooner than the default.
    TunedClient client(LocalPort(listening.Get()), "Quick", 300, NTcpConnection::IDLE_PERIOD_MS);
    client.Connect("Stalled", nullptr, nullptr);
    Socket peer(accept(listening.Get(), nullptr, nullptr));
    const auto connection = client.GetConnections().front();

    // The peer never reads, so the buffers fill up and the rest of the 12000000 bytes cannot
    // leave. From then on the 300 ms time-out decides.
    PutText(*connection->GetOutputStream(), RandomBytes(12000000, 4));
    EXPECT_TRUE(WaitUntil([&] { return connection->GetSocket() == -1; }));
    EXPECT_TRUE(LogContains("comm.log", "Quick: Failed to write data. The peer took nothing for 300 ms."));
}

// The idle period is far longer than the waits below: only a wake-up by the
// written bytes, by the arriving bytes or by the stop request passes them.
TEST(TcpTransport, IdleConnectionMovesBytesAndStopsWithoutWaitingItsIdlePeriod)
{
    Socket listening = ListenLocal(4096);
    // The idle period of 30000 ms is three times the 10000 ms that each wait below allows, so a
    // connection that slept it out would fail the test.
    auto client =
        std::make_unique<TunedClient>(LocalPort(listening.Get()), "Sleepy", NTcpConnection::SEND_TIMEOUT_MS, 30000);
    client->Connect("Sleepy", nullptr, nullptr);
    Socket peer(accept(listening.Get(), nullptr, nullptr));
    const auto connection = client->GetConnections().front();

    // The second round matters as much as the first: it finds a connection that has already moved
    // bytes and may have gone idle again.
    for (const std::string text : {"first", "second"})
    {
        PutText(*connection->GetOutputStream(), text);
        EXPECT_EQ(ReceiveExactly(peer.Get(), text.size(), 10000), text);
        // The added "!" makes the answer differ from what was sent, so "first" goes out and the
        // six bytes of "first!" come back.
        ASSERT_TRUE(SendAll(peer.Get(), text + "!"));
        EXPECT_EQ(TakeAtLeast(*connection->GetInputStream(), text.size() + 1, 10000), text + "!");
    }
    connection->StopRequested();
    EXPECT_TRUE(WaitUntil([&] { return connection->GetSocket() == -1; }, 10000));
}

TEST(TcpTransport, PeerThatVanishesMidTransferEndsOnlyItsConnection)
{
    Socket listening = ListenLocal(4096);
    NUtils::NTcpClient client("127.0.0.1", std::to_string(LocalPort(listening.Get())), "TestTcpClient", NLog::LOG_COMM);
    auto out = std::make_shared<NOutputStream>();
    client.Connect("Vanished", std::make_shared<NInputStream>(), out);
    Socket peer(accept(listening.Get(), nullptr, nullptr));
    const auto connection = client.GetConnections().front();

    const std::string bytes = RandomBytes(12000000, 6);
    PutText(*out, bytes);
    // Once fewer than 12000000 bytes wait in the stream, sending has begun, so the reset below
    // falls into a running transfer.
    ASSERT_TRUE(WaitUntil([&] { return NUtils::WaitingBytes(*out) < bytes.size(); }));
    // A reset instead of an orderly close, while the connection still has bytes to send.
    const linger reset{1, 0};
    // Lingering switched on with a time of zero turns the close into a reset, so the option has to
    // be set before Close.
    setsockopt(peer.Get(), SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
    peer.Close();
    // Reaching this point also shows that writing to the reset socket did not end the whole
    // process.
    EXPECT_TRUE(WaitUntil([&] { return connection->GetSocket() == -1; }));
}

TEST(TcpTransport, PeerThatClosesEndsItsConnectionWhichTheServerLetsGoAtOnce)
{
    auto server = StartServer<PerClientServer>();
    const unsigned short port = server->GetLocalPort();
    Socket first = ConnectFrom("127.0.0.2", port);
    Socket second = ConnectFrom("127.0.0.3", port);
    Socket third = ConnectFrom("127.0.0.4", port);
    auto firstConnection = ConnectionOf(*server, "127.0.0.2");
    auto secondConnection = ConnectionOf(*server, "127.0.0.3");
    ASSERT_NE(ConnectionOf(*server, "127.0.0.4"), nullptr);

    // One peer shuts its side after sending, one closes without sending.
    ASSERT_TRUE(SendAll(first.Get(), "last words"));
    // Only the sending side is shut. The socket can still receive, which lets PeerClosed below
    // notice that the server closed its end.
    shutdown(first.Get(), SHUT_WR);
    second.Close();

    ASSERT_TRUE(WaitUntil([&] { return firstConnection->GetSocket() == -1 && secondConnection->GetSocket() == -1; }));
    // Bytes that arrived before the peer closed stay readable after the connection's socket is
    // gone.
    EXPECT_EQ(TakeAll(*firstConnection->GetInputStream()), "last words");
    EXPECT_TRUE(PeerClosed(first.Get()));
    EXPECT_TRUE(LogContains("comm.log", "TestTcpConnection: Connection closed by the peer"));

    // Let go by the running server, which joins their threads: a finished thread left
    // unjoined until the server goes is a leak at the program's end.
    const std::weak_ptr<NTcpConnection> firstGone = firstConnection;
    const std::weak_ptr<NTcpConnection> secondGone = secondConnection;
    // The test's own references have to go first, or the weak pointers could never expire,
    // whatever the server does.
    firstConnection.reset();
    secondConnection.reset();
    EXPECT_TRUE(WaitUntil([&] { return firstGone.expired() && secondGone.expired(); }));
    const auto left = server->GetConnections();
    ASSERT_EQ(left.size(), 1U);
    EXPECT_EQ(left.begin()->first, "127.0.0.4");
}

TEST(TcpTransport, SeveralClientsAtOnceKeepTheirBytesApart)
{
    auto server = StartServer<PerClientServer>();
    const unsigned short port = server->GetLocalPort();
    const std::vector<std::string> sources = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
    std::vector<Socket> peers;
    for (const std::string& source : sources)
        peers.push_back(ConnectFrom(source, port));

    std::vector<std::future<std::string>> replies;
    for (std::size_t i = 0; i < sources.size(); ++i)
    {
        const auto connection = ConnectionOf(*server, sources[i]);
        ASSERT_NE(connection, nullptr);
        // Each direction of each client has its own seed: client 2 is sent the bytes of seed 102
        // and sends those of seed 202. Bytes that strayed to another client or direction would
        // fail the comparison.
        PutText(*connection->GetOutputStream(), RandomBytes(300000, 100 + static_cast<unsigned>(i)));
        // The tasks take the plain descriptor, while peers keeps ownership and must outlive them.
        // The futures are declared after peers and so are destroyed first, and a future from
        // std::async waits for its task.
        const int descriptor = peers[i].Get();
        replies.push_back(std::async(std::launch::async, [descriptor] { return ReceiveExactly(descriptor, 300000); }));
    }
    std::vector<std::thread> senders;
    for (std::size_t i = 0; i < sources.size(); ++i)
    {
        const int descriptor = peers[i].Get();
        senders.emplace_back(
            [descriptor, i] { SendAll(descriptor, RandomBytes(300000, 200 + static_cast<unsigned>(i))); });
    }
    for (std::thread& sender : senders)
        sender.join();

    for (std::size_t i = 0; i < sources.size(); ++i)
    {
        const auto connection = ConnectionOf(*server, sources[i]);
        // The expected bytes are made again from the seed, so the sender threads need not share
        // their texts.
        EXPECT_TRUE(SameBytes(TakeAtLeast(*connection->GetInputStream(), 300000),
                              RandomBytes(300000, 200 + static_cast<unsigned>(i))))
            << sources[i];
        EXPECT_TRUE(SameBytes(replies[i].get(), RandomBytes(300000, 100 + static_cast<unsigned>(i)))) << sources[i];
    }
}

TEST(TcpTransport, FloodingPeerIsTakenInFullWhileRepliesStillGoOut)
{
    auto server = StartServer<PerClientServer>();
    Socket peer = ConnectFrom("127.0.0.2", server->GetLocalPort());
    const auto connection = ConnectionOf(*server, "127.0.0.2");
    ASSERT_NE(connection, nullptr);

    const std::string flood = RandomBytes(20000000, 5);
    // Sending 20000000 bytes can block until the server takes them, so it runs on its own thread
    // while this one handles the reply.
    std::thread flooder([&] { SendAll(peer.Get(), flood); });
    PutText(*connection->GetOutputStream(), "ACK");
    // The reply is read before the flooder is joined, so it need not wait for the flood to end.
    EXPECT_EQ(ReceiveExactly(peer.Get(), 3), "ACK");
    flooder.join();
    // PerClientServer sets no input limit, so the whole flood may wait unread in the stream until
    // it is taken here.
    EXPECT_TRUE(SameBytes(TakeAtLeast(*connection->GetInputStream(), flood.size()), flood));
}

TEST(TcpTransport, PeerWhoseUnreadBytesWouldPassTheInputLimitIsCutOffAndItsBytesDropped)
{
    auto server = StartServer<BoundedServer>();
    Socket peer = ConnectFrom("127.0.0.2", server->GetLocalPort());
    auto connection = ConnectionOf(*server, "127.0.0.2");
    ASSERT_NE(connection, nullptr);
    // This reference is good only while the connection keeps its stream, so it must not be used
    // after connection.reset() below.
    NInputStream& in = *connection->GetInputStream();

    // Up to the limit the bytes wait for their reader.
    ASSERT_TRUE(SendAll(peer.Get(), RandomBytes(kInputLimit, 11)));
    // Exactly 65536 unread bytes are still allowed; the limit is passed only by the next one.
    ASSERT_TRUE(WaitUntil([&] { return NUtils::WaitingBytes(in) == kInputLimit; }));
    EXPECT_NE(connection->GetSocket(), -1);

    // One more byte would make 65537. The result of the send is not checked, as the outcome is
    // judged by the connection's state.
    SendAll(peer.Get(), "x");
    EXPECT_TRUE(WaitUntil([&] { return connection->GetSocket() == -1; }));
    // Unlike after an ordinary close by the peer, the 65536 bytes that had already been accepted
    // are dropped too.
    EXPECT_EQ(NUtils::WaitingBytes(in), 0u);
    EXPECT_TRUE(PeerClosed(peer.Get()));
    EXPECT_TRUE(LogContains("comm.log",
                            "TestTcpConnection: The peer sent more than the 65536 bytes a message may hold: "
                            "connection ended"));

    // A connection cut off is let go by the running server as one whose peer closed.
    const std::weak_ptr<NTcpConnection> gone = connection;
    connection.reset();
    EXPECT_TRUE(WaitUntil([&] { return gone.expired(); }));
    EXPECT_TRUE(server->GetConnections().empty());
}

TEST(TcpTransport, ClientConnectingAgainFromTheSameAddressReplacesItsConnection)
{
    auto server = StartServer<PerClientServer>();
    const unsigned short port = server->GetLocalPort();
    Socket before = ConnectFrom("127.0.0.6", port);
    // Holding the old connection keeps its memory in use, so the new one cannot get the same
    // address and the pointer comparison below is reliable.
    const auto old = ConnectionOf(*server, "127.0.0.6");
    ASSERT_NE(old, nullptr);

    Socket after = ConnectFrom("127.0.0.6", port);
    EXPECT_TRUE(PeerClosed(before.Get()));
    EXPECT_TRUE(WaitUntil([&] { return old->GetSocket() == -1; }));
    // The count is tested first because at() throws for a missing key. The entry must also differ
    // from the old one, since the key is the same for both connections.
    ASSERT_TRUE(WaitUntil([&] {
        return server->GetConnections().count("127.0.0.6") == 1 && server->GetConnections().at("127.0.0.6") != old;
    }));
    EXPECT_EQ(server->GetConnections().size(), 1U);

    const auto current = ConnectionOf(*server, "127.0.0.6");
    ASSERT_TRUE(SendAll(after.Get(), "again"));
    EXPECT_EQ(TakeAtLeast(*current->GetInputStream(), 5), "again");
}

TEST(TcpTransport, SecondClientOnTheSameStreamsIsRefusedAndLogged)
{
    auto server = StartServer<SharedStreamServer>();
    const unsigned short port = server->GetLocalPort();
    Socket first = ConnectFrom("127.0.0.2", port);
    ASSERT_NE(ConnectionOf(*server, "127.0.0.2"), nullptr);

    Socket second = ConnectFrom("127.0.0.3", port);
    // The refused client sees its socket closed, and the checks below show that it gets no entry
    // and that the first client is undisturbed.
    EXPECT_TRUE(PeerClosed(second.Get()));
    EXPECT_TRUE(
        LogContains("comm.log", "Refused the connection of 127.0.0.3: its streams are in use by another connection"));
    EXPECT_EQ(server->GetConnections().count("127.0.0.3"), 0U);

    ASSERT_TRUE(SendAll(first.Get(), "still here"));
    // Every connection of this server uses the same pair, so the bytes can be read from the
    // server's own member.
    EXPECT_EQ(TakeAtLeast(*server->mIn, 10), "still here");

    // Once the first client has gone, the streams are free for the next one.
    first.Close();
    // The third client must not connect before the first one's entry has gone, or it could be
    // refused as the second was.
    ASSERT_TRUE(WaitUntil([&] { return server->GetConnections().count("127.0.0.2") == 0; }));
    Socket third = ConnectFrom("127.0.0.4", port);
    ASSERT_NE(ConnectionOf(*server, "127.0.0.4"), nullptr);
}

TEST(TcpTransport, DestroyingTheServerClosesEveryConnectionAndTheListeningSocket)
{
    auto server = StartServer<PerClientServer>();
    const unsigned short port = server->GetLocalPort();
    std::vector<Socket> peers;
    for (const std::string source : {"127.0.0.2", "127.0.0.3", "127.0.0.4"})
    {
        // Each connection is seen live before the next step, so the server certainly holds all
        // three when it is destroyed. The vector keeps the peers' ends open, so a close they
        // notice comes from the server.
        peers.push_back(ConnectFrom(source, port));
        ASSERT_NE(ConnectionOf(*server, source), nullptr);
    }
    server.reset();

    for (const Socket& peer : peers)
        EXPECT_TRUE(PeerClosed(peer.Get()));
    Socket late(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in address = Address("127.0.0.1", port);
    // The port was listening until the server went, so a failing connect shows that the listening
    // socket was closed as well.
    EXPECT_NE(connect(late.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
}

TEST(TcpTransport, SubclassThatEndsTheLoopFirstIsNotCalledOnceItsPartIsGone)
{
    std::atomic<bool> entered{false};
    std::atomic<bool> calledAfterItsPartWent{false};
    auto server = std::make_unique<MemberServer>(entered, calledAfterItsPartWent);
    server->Open();
    server->Resume();
    const unsigned short port = server->GetLocalPort();
    ASSERT_TRUE(WaitListening(port));
    Socket peer = ConnectFrom("127.0.0.2", port);
    // The destruction must begin while the loop is inside CreateNewConnection; without this wait
    // it could end before the call was ever made.
    ASSERT_TRUE(WaitUntil([&] { return entered.load(); }));

    server.reset();
    EXPECT_FALSE(calledAfterItsPartWent);
    // The connection made while the server was being destroyed has to be closed too, not left
    // open.
    EXPECT_TRUE(PeerClosed(peer.Get()));
}

TEST(TcpTransport, OpenAndConnectFailuresRaiseTheirIds)
{
    // Stays open to the end of the test, so the port remains in use when the server tries to bind
    // to it.
    Socket taken = ListenLocal();
    const std::string takenPort = std::to_string(LocalPort(taken.Get()));

    class Server : public NUtils::NTcpServer
    {
    public:
        Server(const std::string& address, const std::string& port)
            : NTcpServer(address, port, "TestTcpServer", NLog::LOG_COMM)
        {
        }
        std::shared_ptr<NTcpConnection> CreateNewConnection(int) override { return nullptr; }
    };

    try
    {
        Server server("127.0.0.1", takenPort);
        server.Open();
        // Reached only if Open does not throw; it records the failure and leaves the test.
        FAIL() << "bind to a port in use";
    }
    catch (const NUtils::NWUtilsException& e)
    {
        EXPECT_EQ(IdOf(e), "ETH_SOCKET_OPEN_FAILED");
        EXPECT_EQ(e.GetStringTranslated(NUtils::NWTranslator::LANG_EN), "Failed to create a socket.");
    }

    struct ClientCase
    {
        std::string address;
        std::string port;
        std::string id;
    };
    // Nothing listens on the closed port once its socket is gone.
    Socket closed = ListenLocal();
    const std::string closedPort = std::to_string(LocalPort(closed.Get()));
    closed.Close();
    // The first case has a valid address that nobody listens on, so connecting fails. The second
    // fails earlier, at the name lookup, because names under .invalid are reserved never to exist.
    for (const ClientCase& c : {ClientCase{"127.0.0.1", closedPort, "ETH_SOCKET_CONNECT_FAILED"},
                                ClientCase{"no-such-host.invalid", "1", "ETH_RESOLVER_FAILED"}})
    {
        NUtils::NTcpClient client(c.address, c.port, "TestTcpClient", NLog::LOG_COMM);
        try
        {
            client.Connect("x", nullptr, nullptr);
            // ADD_FAILURE records the missing exception without leaving the test, so the other
            // case still runs.
            ADD_FAILURE() << c.address;
        }
        catch (const NUtils::NWUtilsException& e)
        {
            EXPECT_EQ(IdOf(e), c.id) << c.address;
        }
        // A failed Connect must leave no half-made connection in the client's list.
        EXPECT_TRUE(client.GetConnections().empty());
    }
}

TEST(TcpTransport, ListenFailureEndsTheServerThreadWithItsError)
{
    PerClientServer server;
    // Never opened, so there is no socket to listen on.
    server.Resume();
    // The error arises on the server's own thread and cannot be caught here. It is passed on
    // through mLastError, which is read only after the flag has been seen.
    ASSERT_TRUE(WaitUntil([&] { return server.mErrorFlag.GetValue(); }));
    EXPECT_EQ(IdOf(server.mLastError), "ETH_SOCKET_LISTEN_FAILED");
}

TEST(TcpTransport, ObjectsNeverStartedReleaseTheirSocketsWhenDestroyed)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    Socket peer(pair[1]);
    {
        // The connection takes over pair[0] and closes it in its destructor although it was never
        // started. The other end, pair[1], stays with the test and notices the close.
        NTcpConnection connection(pair[0], nullptr, nullptr, "Unstarted", NLog::LOG_COMM);
    }
    EXPECT_TRUE(PeerClosed(peer.Get()));

    unsigned short port = 0;
    {
        PerClientServer server;
        server.Open();
        port = server.GetLocalPort();
        // Seeing the socket here first gives the later check its meaning: it is missing afterwards
        // because the destructor released it.
        ASSERT_TRUE(HoldsSocketOn(SOCK_STREAM, port));
    }
    EXPECT_FALSE(HoldsSocketOn(SOCK_STREAM, port));
    {
        // With neither a socket nor a running thread there is nothing to release, and destruction
        // must still complete.
        PerClientServer neverOpened;
    }
}
} // namespace
