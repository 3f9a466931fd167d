#pragma once

// A loopback TCP relay in front of the run's broker, shared by the connector's tests:
// it can cut every connection, refuse new ones, stop forwarding (a broker that
// stops reading without closing), or hold what the broker sends and hand it over in
// one go (a backlog that arrives faster than any reader takes it). Free of the test
// framework.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vqxtest
{

// Listens on a free loopback port; the caller closes the socket.
inline int ListenOnLoopback(int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen");
    port = ntohs(address.sin_port);
    return fd;
}

// Forwards every connection to the broker until Cut ends them all with a reset; while
// it does not accept, it closes new connections at once. A side that closes closes
// its partner too.
class TcpRelay
{
public:
    explicit TcpRelay(int brokerPort) : mBrokerPort(brokerPort)
    {
        mListener = ListenOnLoopback(mPort);
        mThread = std::thread([this] { Run(); });
    }

    ~TcpRelay()
    {
        mStop = true;
        mThread.join();
        Cut();
        close(mListener);
    }

    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    int Port() const { return mPort; }
    void SetAccepting(bool accepting) { mAccepting = accepting; }
    // While paused nothing is read, so the sender's socket buffers fill up; new
    // connections are still accepted, and hear nothing from the broker.
    void SetForwarding(bool forwarding) { mForwarding = forwarding; }
    // Connections accepted and relayed so far.
    int Accepted() const { return mAccepted; }
    // While holding, what the broker sends is kept; once let go, it is sent on as
    // fast as the client's socket takes it, before anything newer.
    void SetHolding(bool holding) { mHolding = holding; }
    // Bytes of the broker's kept and not yet sent on.
    size_t Held() const { return mHeld; }

    void Cut()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const auto& pair : mPairs)
        {
            const linger reset{1, 0};
            setsockopt(pair.first, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            close(pair.first);
        }
        mPairs.clear();
        mBrokerSides.clear();
        mKept.clear();
        mHeld = 0;
    }

private:
    void Run()
    {
        while (!mStop)
        {
            std::vector<pollfd> fds{{mListener, POLLIN, 0}};
            if (mForwarding)
            {
                std::lock_guard<std::mutex> lock(mMutex);
                for (const auto& pair : mPairs)
                    fds.push_back({pair.first, POLLIN, 0});
            }
            if (!mHolding)
                SendKept();
            if (poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            std::lock_guard<std::mutex> lock(mMutex);
            if (fds[0].revents & POLLIN)
                Accept();
            for (size_t i = 1; i < fds.size(); ++i)
            {
                const auto pair = mPairs.find(fds[i].fd);
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)) || pair == mPairs.end())
                    continue;
                char data[65536];
                const ssize_t n = read(fds[i].fd, data, sizeof data);
                // Once let go, what is still kept goes first: bytes read after the
                // release join it rather than overtake it.
                if (n > 0 && mBrokerSides.count(fds[i].fd) != 0 && (mHolding || mKept.count(pair->second) != 0))
                {
                    mKept[pair->second].append(data, static_cast<size_t>(n));
                    mHeld += static_cast<size_t>(n);
                    continue;
                }
                if (n > 0)
                {
                    (void)!send(pair->second, data, static_cast<size_t>(n), MSG_NOSIGNAL);
                    continue;
                }
                const int partner = pair->second;
                close(fds[i].fd);
                close(partner);
                mPairs.erase(fds[i].fd);
                mPairs.erase(partner);
                for (const int side : {fds[i].fd, partner})
                {
                    mBrokerSides.erase(side);
                    mKept.erase(side);
                }
            }
        }
    }

    void Accept()
    {
        const int client = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (!mAccepting)
        {
            close(client);
            return;
        }
        const int broker = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(mBrokerPort));
        connect(broker, reinterpret_cast<sockaddr*>(&address), sizeof address);
        mPairs[client] = broker;
        mPairs[broker] = client;
        mBrokerSides.insert(broker);
        ++mAccepted;
    }

    void SendKept()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto& [client, kept] : mKept)
        {
            for (size_t at = 0; at < kept.size();)
            {
                const ssize_t n =
                    send(client, kept.data() + at, std::min<size_t>(kept.size() - at, 65536), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                at += static_cast<size_t>(n);
                mHeld -= static_cast<size_t>(n);
            }
        }
        mKept.clear();
        mHeld = 0;
    }

    int mBrokerPort;
    int mPort = 0;
    int mListener = -1;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mAccepting{true};
    std::atomic<bool> mForwarding{true};
    std::atomic<int> mAccepted{0};
    std::atomic<bool> mHolding{false};
    std::atomic<size_t> mHeld{0};
    std::mutex mMutex;
    std::map<int, int> mPairs;
    std::set<int> mBrokerSides;
    // What the broker sent while held, by the client it goes to.
    std::map<int, std::string> mKept;
    std::thread mThread;
};

} // namespace vqxtest
