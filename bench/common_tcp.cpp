// TCP transport on loopback: round-trip latency and one-way throughput through
// NTcpClient / NTcpServer and their byte streams, next to a plain pair of blocking
// sockets doing the same work as the reference.

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "NInputStream.h"
#include "NOutputStream.h"
#include "NSemaphoreLock.h"
#include "NStreamTransfer.h"
#include "NTcpClient.h"
#include "NTcpConnection.h"
#include "NTcpServer.h"

namespace
{
using NUtils::NInputStream;
using NUtils::NOutputStream;
using NUtils::NTcpConnection;

// Sleeps until bytes wait in the stream (or the limit passes), as a user of the
// transport does instead of polling the stream.
void WaitForBytes(NUtils::NIoStream& stream, int limitMs)
{
    int handle = -1;
    {
        // The stream lock is held only while the handle is fetched. Sleeping in poll with it held
        // would keep out any other thread that needs the same lock to put bytes into the stream.
        NSemaphoreLock lock(stream);
        handle = stream.GetWakeUpHandle();
    }
    pollfd watched{handle, POLLIN, 0};
    // The result is ignored, so a wake-up and a passed limit look alike to the caller. Both
    // callers therefore sit in a loop that tries the stream again.
    poll(&watched, 1, limitMs);
}

class BenchServer : public NUtils::NTcpServer
{
public:
    // Port 0 lets the system choose a free port, so a run does not depend on a fixed one; the pair
    // asks for the number with GetLocalPort.
    BenchServer() : NTcpServer("127.0.0.1", "0", "BenchTcpServer", NLog::LOG_COMM) {}
    ~BenchServer() override = default;

    std::shared_ptr<NTcpConnection> CreateNewConnection(int socket) override
    {
        // Every accepted socket gets its own pair of streams, apart from the two that the client
        // side is given in Connect.
        return std::make_shared<NTcpConnection>(socket, std::make_shared<NInputStream>(),
                                                std::make_shared<NOutputStream>(), "BenchConnection", NLog::LOG_COMM);
    }
};

// A client and a server of the transport joined on loopback, with a thread on the
// server side that either echoes what arrives or only counts and drops it.
class TransportPair
{
public:
    explicit TransportPair(bool echo)
        : mServer(), mClientIn(std::make_shared<NInputStream>()), mClientOut(std::make_shared<NOutputStream>()),
          mReceived(0), mStop(false)
    {
        mServer.Open();
        mServer.Resume();
        // The client can only be made here, because its port is not known until the server has
        // been opened.
        mClient = std::make_unique<NUtils::NTcpClient>("127.0.0.1", std::to_string(mServer.GetLocalPort()),
                                                       "BenchTcpClient", NLog::LOG_COMM);
        // The listening thread starts listening shortly after Resume.
        for (;;)
        {
            try
            {
                mClient->Connect("BenchClient", mClientIn, mClientOut);
                break;
            }
            catch (const std::exception&)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        // Connect can return on the client's side before the server has entered the connection in
        // its list, and begin() of an empty list must not be dereferenced. With a single client,
        // the first entry is the right one.
        while (mServer.GetConnections().empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        mAccepted = mServer.GetConnections().begin()->second;
        // Started last, since Serve uses mAccepted from its first pass.
        mWorker = std::thread([this, echo] { Serve(echo); });
    }

    ~TransportPair()
    {
        // The worker sees the flag at its next pass, after at most one 100 ms wait when the line
        // is idle. It must be joined before the client and the streams go away.
        mStop = true;
        mWorker.join();
        mClient.reset();
    }

    NInputStream& ClientIn() { return *mClientIn; }
    NOutputStream& ClientOut() { return *mClientOut; }
    std::atomic<std::size_t>& Received() { return mReceived; }

private:
    void Serve(bool echo)
    {
        std::vector<char> buffer(1 << 20);
        while (!mStop)
        {
            const std::size_t count =
                NUtils::TakeFromStream(*mAccepted->GetInputStream(), buffer.data(), buffer.size());
            if (count == 0)
            {
                // The limit bounds how long an idle worker takes to notice mStop.
                WaitForBytes(*mAccepted->GetInputStream(), 100);
                continue;
            }
            if (echo)
                NUtils::PutIntoStream(*mAccepted->GetOutputStream(), buffer.data(), count);
            // A running total over the pair's whole life, never reset; in the echo case it grows
            // only after the reply has been handed over.
            mReceived += count;
        }
    }

    BenchServer mServer;
    std::shared_ptr<NInputStream> mClientIn;
    std::shared_ptr<NOutputStream> mClientOut;
    std::unique_ptr<NUtils::NTcpClient> mClient;
    std::shared_ptr<NTcpConnection> mAccepted;
    std::atomic<std::size_t> mReceived;
    std::atomic<bool> mStop;
    std::thread mWorker;
};

// The reference: two connected blocking sockets on loopback and a thread on the
// far side that echoes or counts.
class PlainPair
{
public:
    explicit PlainPair(bool echo) : mReceived(0), mStop(false)
    {
        const int listening = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // The port in the address is still zero, so bind picks a free one and getsockname below
        // reads it back for connect.
        bind(listening, reinterpret_cast<sockaddr*>(&address), length);
        listen(listening, 1);
        getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length);
        mNear = socket(AF_INET, SOCK_STREAM, 0);
        // Connecting before accept on the same thread does not deadlock: the kernel completes the
        // handshake for a listening socket and queues the connection.
        connect(mNear, reinterpret_cast<sockaddr*>(&address), length);
        mFar = accept(listening, nullptr, nullptr);
        close(listening);
        mWorker = std::thread([this, echo] { Serve(echo); });
    }

    ~PlainPair()
    {
        mStop = true;
        // The worker may be blocked in recv, where it cannot see mStop; the shutdown makes that
        // recv return 0. The descriptors are closed only after the join, so the worker never uses
        // a closed one.
        shutdown(mNear, SHUT_RDWR);
        mWorker.join();
        close(mNear);
        close(mFar);
    }

    int Near() const { return mNear; }
    std::atomic<std::size_t>& Received() { return mReceived; }

private:
    void Serve(bool echo)
    {
        std::vector<char> buffer(1 << 20);
        while (!mStop)
        {
            const ssize_t count = recv(mFar, buffer.data(), buffer.size(), 0);
            if (count <= 0)
                break;
            if (echo)
                send(mFar, buffer.data(), static_cast<std::size_t>(count), MSG_NOSIGNAL);
            mReceived += static_cast<std::size_t>(count);
        }
    }

    int mNear;
    int mFar;
    std::atomic<std::size_t> mReceived;
    std::atomic<bool> mStop;
    std::thread mWorker;
};

// Times one message out and its echo back, one at a time. The pair is built before the loop, so
// connecting is not measured.
void TransportRoundTrip(benchmark::State& state)
{
    TransportPair pair(true);
    const std::string message(static_cast<std::size_t>(state.range(0)), 'r');
    std::vector<char> reply(message.size());
    for (auto _ : state)
    {
        NUtils::PutIntoStream(pair.ClientOut(), message.data(), message.size());
        std::size_t got = 0;
        for (;;)
        {
            // TCP keeps no message borders, so a reply may come in pieces. If 4096 bytes arrive as
            // 3000 and 1096, the first pass leaves got at 3000 and the second asks for the 1096
            // still due.
            got += NUtils::TakeFromStream(pair.ClientIn(), reply.data() + got, reply.size() - got);
            if (got >= message.size())
                break;
            WaitForBytes(pair.ClientIn(), 100);
        }
    }
    // Counts the message once per round trip although it crosses the loopback twice: 64 bytes for
    // the 64-byte case, not 128.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void PlainRoundTrip(benchmark::State& state)
{
    PlainPair pair(true);
    const std::string message(static_cast<std::size_t>(state.range(0)), 'r');
    std::vector<char> reply(message.size());
    for (auto _ : state)
    {
        send(pair.Near(), message.data(), message.size(), MSG_NOSIGNAL);
        std::size_t got = 0;
        while (got < message.size())
            got += static_cast<std::size_t>(recv(pair.Near(), reply.data() + got, reply.size() - got, 0));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void TransportThroughput(benchmark::State& state)
{
    TransportPair pair(false);
    const std::string block(static_cast<std::size_t>(state.range(0)), 't');
    std::size_t expected = 0;
    for (auto _ : state)
    {
        NUtils::PutIntoStream(pair.ClientOut(), block.data(), block.size());
        // Cumulative like Received(): with 1 MiB blocks the third iteration waits for 3145728
        // bytes.
        expected += block.size();
        // Waiting for the far side makes the time cover delivery, not just the hand-over to the
        // output stream.
        while (pair.Received() < expected)
            std::this_thread::yield();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void PlainThroughput(benchmark::State& state)
{
    PlainPair pair(false);
    const std::string block(static_cast<std::size_t>(state.range(0)), 't');
    std::size_t expected = 0;
    for (auto _ : state)
    {
        std::size_t sent = 0;
        // One send may take only part of a block, so the rest is offered again from where it
        // stopped.
        while (sent < block.size())
            sent += static_cast<std::size_t>(send(pair.Near(), block.data() + sent, block.size() - sent, MSG_NOSIGNAL));
        expected += block.size();
        while (pair.Received() < expected)
            std::this_thread::yield();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
} // namespace

// Real time is used because much of the work runs on other threads, which the CPU time of the
// benchmark's own thread would leave out.
BENCHMARK(TransportRoundTrip)->Arg(64)->Arg(4096)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(PlainRoundTrip)->Arg(64)->Arg(4096)->UseRealTime()->Unit(benchmark::kMicrosecond);
// The blocks are 1 MiB and 16 MiB. The worker's buffer holds 1 MiB, so the larger block needs at
// least 16 passes of Serve.
BENCHMARK(TransportThroughput)->Arg(1 << 20)->Arg(16 << 20)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(PlainThroughput)->Arg(1 << 20)->Arg(16 << 20)->UseRealTime()->Unit(benchmark::kMillisecond);
