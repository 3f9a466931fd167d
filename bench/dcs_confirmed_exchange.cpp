// A confirmed exchange with a lab host over TCP loopback: request, ACK, job packet
// of 2 x 1,000 trace points, ACK. Beside it the same bytes over bare sockets on
// both sides, the floor of the exchange: its receiving side checks the job's CRC
// and cuts its records into labels and values before it confirms, as the
// connection does (target: within 0.5 ms of the floor).

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "DcsBenchSupport.h"
#include "NDcsConnectionToHost.h"
#include "NDcsOptions.h"
#include "NDcsPacket.h"
#include "NDcsRecord.h"

namespace
{
std::string JobFrame()
{
    NDcsPacket packet;
    for (const char* line : {"ANS=0", "STATUS=0", "JOB=4711", "TRCFMT=1;1000;E;R"})
        packet.addRecord(new NDcsRecord(line));
    std::string radii = "R=";
    std::string angles = "A=";
    for (int i = 0; i < 1000; ++i)
    {
        radii += std::to_string(2500 + i % 300) + (i + 1 < 1000 ? ";" : "");
        angles += std::to_string(i * 36) + (i + 1 < 1000 ? ";" : "");
    }
    packet.addRecord(new NDcsRecord(radii));
    packet.addRecord(new NDcsRecord(angles));
    return packet.ToFrame();
}

std::string RequestFrame()
{
    NDcsPacket packet;
    packet.addRecord(new NDcsRecord("REQ=0"));
    packet.addRecord(new NDcsRecord("JOB=4711"));
    return packet.ToFrame();
}

void ReadUntil(int socket, char end)
{
    char buffer[65536];
    for (;;)
    {
        const ssize_t got = recv(socket, buffer, sizeof(buffer), 0);
        if (got <= 0 || buffer[got - 1] == end)
            return;
    }
}

// The bytes through the first buffer that ends with the end byte.
void ReadFrame(int socket, char end, std::string& frame)
{
    char buffer[65536];
    frame.clear();
    for (;;)
    {
        const ssize_t got = recv(socket, buffer, sizeof(buffer), 0);
        if (got <= 0)
            return;
        frame.append(buffer, static_cast<std::size_t>(got));
        if (buffer[got - 1] == end)
            return;
    }
}

// What the receiver does with a frame before it confirms it, done plainly: the
// CRC of the bytes after FS up to RS against the CRC record, and each record
// line cut into its label and its values. False when the CRC does not match.
bool CheckAndSplit(const std::string& frame, std::vector<std::string_view>& fields)
{
    const std::size_t start = frame.find('\x1C');
    const std::size_t end = frame.rfind('\x1E');
    const std::size_t crc = frame.find("CRC=", end);
    if (start == std::string::npos || end == std::string::npos || crc == std::string::npos)
        return false;
    const std::string_view records(frame.data() + start + 1, end - start - 1);
    fields.clear();
    DcsBench::ForEachRecordLine(records, [&fields](std::string_view label, std::string_view values, bool valued) {
        fields.push_back(label);
        for (std::size_t value = 0; valued;)
        {
            const std::size_t semicolon = std::min(values.find(';', value), values.size());
            fields.push_back(values.substr(value, semicolon - value));
            if (semicolon == values.size())
                break;
            value = semicolon + 1;
        }
    });
    return NDcsPacket::GetCRC(std::string(records)) == std::strtoul(frame.c_str() + crc + 4, nullptr, 10);
}

void SendAll(int socket, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size())
    {
        const ssize_t n = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

// A bare lab host: for each request, ACK, then the job frame, then wait for the ACK.
class BareHost
{
public:
    BareHost() : mJob(JobFrame())
    {
        mListen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(mListen, 1);
        socklen_t length = sizeof(address);
        getsockname(mListen, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
        mThread = std::thread([this] { Serve(); });
    }
    ~BareHost()
    {
        shutdown(mListen, SHUT_RDWR);
        close(mListen);
        mThread.join();
    }
    int Port() const { return mPort; }

private:
    void Serve()
    {
        const int peer = accept(mListen, nullptr, nullptr);
        if (peer < 0)
            return;
        const int on = 1;
        setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
        char byte = 0;
        for (;;)
        {
            ReadUntil(peer, 0x1D);
            SendAll(peer, std::string(1, 0x06));
            SendAll(peer, mJob);
            if (recv(peer, &byte, 1, 0) <= 0)
                break;
        }
        close(peer);
    }

    std::string mJob;
    int mListen = -1;
    int mPort = 0;
    std::thread mThread;
};

void BM_ConfirmedExchange(benchmark::State& state)
{
    BareHost host;
    NDcsOptions options(DCS_OPTIONS_ETHERNET);
    options.PortEnabled.SetValue(true);
    options.Connection.GoToID(NDcsOptions::CONNECTION_REMOTE, NListParam::CHANGE_SELECTED);
    options.Port.SetValue(host.Port());
    NDcsEnvironment environment;
    environment.mConnectionType = NDcsOptions::CONNECTION_REMOTE;
    environment.mAddress = "127.0.0.1";
    NDcsConnectionToHost connection(environment, &options);
    connection.InitIOForConnectionToHost();
    for (auto _ : state)
    {
        NDcsPacket request;
        request.addRecord(new NDcsRecord("REQ=0"));
        request.addRecord(new NDcsRecord("JOB=4711"));
        connection.SendPacketAndGetAck(&request);
        NDcsPacket job;
        connection.GetPacketAndSendAck(&job);
        benchmark::DoNotOptimize(job.GetRecordCount());
    }
    state.SetLabel("target < floor + 0.5 ms");
}
BENCHMARK(BM_ConfirmedExchange)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareSocketExchange(benchmark::State& state)
{
    BareHost host;
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<unsigned short>(host.Port()));
    connect(client, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    const int on = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    const std::string request = RequestFrame();
    char byte = 0;
    std::string frame;
    std::vector<std::string_view> fields;
    for (auto _ : state)
    {
        SendAll(client, request);
        recv(client, &byte, 1, 0);
        ReadFrame(client, 0x1D, frame);
        if (!CheckAndSplit(frame, fields))
            state.SkipWithError("CRC mismatch");
        SendAll(client, std::string(1, 0x06));
    }
    close(client);
    state.SetLabel("floor of the exchange");
}
BENCHMARK(BM_BareSocketExchange)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
