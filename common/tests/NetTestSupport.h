#pragma once

// Shared by the transport tests: a private working folder for the log files, waits
// on conditions, the log's lines, and plain test-side sockets as peers.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "NIoStream.h"
#include "NStreamTransfer.h"

namespace nettest
{
// Every test program works in a fresh folder: the log writes "logs/" below the
// working folder, and test cases of one program may run side by side.
class TempFolderEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vqx-net-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mFolder = pattern;
        std::filesystem::current_path(mFolder);
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::current_path("/", ignored);
        std::filesystem::remove_all(mFolder, ignored);
    }

private:
    std::filesystem::path mFolder;
};

// Polls the condition until it holds or the limit passes; the limit only turns a
// fault into a failure instead of a hang.
inline bool WaitUntil(const std::function<bool()>& condition, int limitMs = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The log writer appends once a second: waits until the category file holds the text.
inline bool LogContains(const std::string& file, const std::string& text)
{
    return WaitUntil([&] { return ReadFile("logs/" + file).find(text) != std::string::npos; });
}

inline std::string RandomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// Compares byte strings without printing them: a failure of a plain comparison of
// megabytes would make the test framework print (and diff) all of them.
inline testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    std::size_t first = 0;
    while (first < actual.size() && first < expected.size() && actual[first] == expected[first])
        ++first;
    return testing::AssertionFailure() << actual.size() << " bytes instead of " << expected.size()
                                       << ", first difference at byte " << first;
}

inline void PutText(NUtils::NIoStream& stream, const std::string& text)
{
    NUtils::PutIntoStream(stream, text.data(), text.size());
}

// Takes everything waiting in the stream.
inline std::string TakeAll(NUtils::NIoStream& stream)
{
    std::string bytes(NUtils::WaitingBytes(stream), '\0');
    bytes.resize(NUtils::TakeFromStream(stream, bytes.data(), bytes.size()));
    return bytes;
}

// Waits until the stream holds at least size bytes, then takes them all.
inline std::string TakeAtLeast(NUtils::NIoStream& stream, std::size_t size, int limitMs = 20000)
{
    WaitUntil([&] { return NUtils::WaitingBytes(stream) >= size; }, limitMs);
    return TakeAll(stream);
}

// A socket closed when it goes out of scope.
class Socket
{
public:
    explicit Socket(int descriptor = -1) : mDescriptor(descriptor) {}
    ~Socket() { Close(); }
    Socket(Socket&& other) noexcept : mDescriptor(other.mDescriptor) { other.mDescriptor = -1; }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int Get() const { return mDescriptor; }
    void Close()
    {
        if (mDescriptor >= 0)
            close(mDescriptor);
        mDescriptor = -1;
    }

private:
    int mDescriptor;
};

inline sockaddr_in Address(const std::string& host, unsigned short port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    return address;
}

inline unsigned short LocalPort(int descriptor)
{
    sockaddr_in bound{};
    socklen_t length = sizeof(bound);
    getsockname(descriptor, reinterpret_cast<sockaddr*>(&bound), &length);
    return ntohs(bound.sin_port);
}

// True once a socket listens on the TCP port (the system's table of TCP sockets
// shows it in the listening state, 0A), without connecting to it.
inline bool WaitListening(unsigned short port)
{
    char wanted[8];
    std::snprintf(wanted, sizeof(wanted), ":%04X", port);
    return WaitUntil([&] {
        std::ifstream table("/proc/net/tcp");
        std::string line;
        while (std::getline(table, line))
        {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            if (local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0 && state == "0A")
                return true;
        }
        return false;
    });
}

// True when a socket of the type (SOCK_STREAM or SOCK_DGRAM) can be bound to the
// port on every local address, that is when no socket holds the port any more.
// Whether a socket this process holds is bound to the port. Other programs on the
// machine may take the port as soon as it is let go, so a test that the port is free
// again would fail for them.
inline bool HoldsSocketOn(int type, unsigned short port)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        const int fd = std::atoi(entry.path().filename().c_str());
        int kind = 0;
        socklen_t kindLength = sizeof(kind);
        sockaddr_storage bound{};
        socklen_t length = sizeof(bound);
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &kind, &kindLength) != 0 || kind != type ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
            continue;
        if ((bound.ss_family == AF_INET && ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port) == port) ||
            (bound.ss_family == AF_INET6 && ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port) == port))
            return true;
    }
    return false;
}

// A blocking TCP socket from the given loopback address to 127.0.0.1:port.
inline Socket ConnectFrom(const std::string& source, unsigned short port, int receiveBuffer = 0)
{
    Socket client(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (receiveBuffer > 0)
        setsockopt(client.Get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    const sockaddr_in local = Address(source, 0);
    EXPECT_EQ(bind(client.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof(local)), 0);
    const sockaddr_in server = Address("127.0.0.1", port);
    EXPECT_EQ(connect(client.Get(), reinterpret_cast<const sockaddr*>(&server), sizeof(server)), 0);
    return client;
}

// A listening TCP socket on 127.0.0.1 on a port the system chooses.
inline Socket ListenLocal(int receiveBuffer = 0)
{
    Socket listening(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (receiveBuffer > 0)
        setsockopt(listening.Get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    const sockaddr_in local = Address("127.0.0.1", 0);
    EXPECT_EQ(bind(listening.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof(local)), 0);
    EXPECT_EQ(listen(listening.Get(), 16), 0);
    return listening;
}

inline bool SendAll(int descriptor, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size())
    {
        const ssize_t result = send(descriptor, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (result <= 0)
            return false;
        sent += static_cast<std::size_t>(result);
    }
    return true;
}

// Reads exactly size bytes, or fewer when the peer closes or nothing comes for limitMs.
// pauseMs paces the reads to play a slow peer.
inline std::string ReceiveExactly(int descriptor, std::size_t size, int limitMs = 20000, int pauseMs = 0,
                                  std::size_t piece = 65536)
{
    std::string bytes;
    std::vector<char> chunk(piece);
    while (bytes.size() < size)
    {
        pollfd watched{descriptor, POLLIN, 0};
        if (poll(&watched, 1, limitMs) <= 0)
            break;
        const ssize_t count = recv(descriptor, chunk.data(), std::min(piece, size - bytes.size()), 0);
        if (count <= 0)
            break;
        bytes.append(chunk.data(), static_cast<std::size_t>(count));
        if (pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return bytes;
}

// True when the peer has closed the TCP connection (a read gives end of file).
inline bool PeerClosed(int descriptor, int limitMs = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    char byte;
    while (std::chrono::steady_clock::now() < end)
    {
        pollfd watched{descriptor, POLLIN, 0};
        if (poll(&watched, 1, 100) > 0)
        {
            const ssize_t count = recv(descriptor, &byte, 1, 0);
            if (count == 0 || (count < 0 && errno == ECONNRESET))
                return true;
        }
    }
    return false;
}
} // namespace nettest
