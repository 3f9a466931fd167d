#pragma once

// Test peers for the MQTT client: mosquitto_sub and mosquitto_pub as the other
// side, a listener that drops every connection, and a private broker.

#include "MqttPeers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vqxtest
{

using namespace std::chrono_literals;

#define VQX_REQUIRE_BROKER(broker)                                                                                     \
    do                                                                                                                 \
    {                                                                                                                  \
        auto found = ::vqxtest::BrokerFromEnvironment();                                                               \
        if (!found)                                                                                                    \
            GTEST_SKIP() << "VQX_TEST_MQTT_HOST / VQX_TEST_MQTT_PORT not set: run the tests through "                  \
                            "scripts/with-brokers.sh to give them a mosquitto broker";                                 \
        broker = *found;                                                                                               \
    } while (0)

// A name no other test of this run uses: the test's own name and the process id.
inline std::string UniqueName(const char* prefix)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(prefix) + info->name() + "_" + std::to_string(getpid());
}

// Runs mosquitto_pub once and waits for it; an empty payload is sent as a
// zero-length message. Returns the exit code.
inline int MosquittoPub(const MqttBrokerSettings& broker, const std::string& topic, const std::string& payload,
                        bool retained = false, const std::vector<std::string>& extra = {})
{
    std::vector<std::string> argv = {
        "mosquitto_pub", "-h", broker.mHost, "-p", std::to_string(broker.mPort), "-q", "1", "-t", topic};
    if (payload.empty())
        argv.push_back("-n");
    else
        argv.insert(argv.end(), {"-m", payload});
    if (retained)
        argv.push_back("-r");
    argv.insert(argv.end(), extra.begin(), extra.end());
    ChildProcess pub(argv);
    const int status = pub.Wait();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Message
{
    bool retained = false;
    std::string topic;
    std::string payload;
};

// A mosquitto_sub that keeps running: tells when its subscription is in place
// and hands over each message with its retained flag.
class MosquittoSub
{
public:
    MosquittoSub(const MqttBrokerSettings& broker, const std::string& filter)
        // Line-buffered, so each line reaches the pipe as soon as it is printed.
        : mProcess({"stdbuf", "-oL", "mosquitto_sub", "-h", broker.mHost, "-p", std::to_string(broker.mPort), "-q", "1",
                    "-d", "-F", "M %r %l %t %p", "-t", filter},
                   true)
    {
    }

    // True once the broker acknowledged the subscription: every retained message
    // and every later publication reaches this subscriber from then on.
    bool WaitSubscribed(std::chrono::milliseconds timeout = 10s)
    {
        const auto deadline = Clock::now() + timeout;
        while (auto line = mProcess.ReadLine(Left(deadline)))
        {
            if (line->rfind("Subscribed", 0) == 0)
                return true;
            Keep(*line);
        }
        return false;
    }

    std::optional<Message> Next(std::chrono::milliseconds timeout = 10s)
    {
        const auto deadline = Clock::now() + timeout;
        while (mPending.empty())
        {
            auto line = mProcess.ReadLine(Left(deadline));
            if (!line)
                return std::nullopt;
            Keep(*line);
        }
        Message message = mPending.front();
        mPending.erase(mPending.begin());
        return message;
    }

    // Every message up to the first one on `topic`, which is left out.
    std::optional<std::vector<Message>> Until(const std::string& topic, std::chrono::milliseconds timeout = 10s)
    {
        const auto deadline = Clock::now() + timeout;
        std::vector<Message> before;
        while (auto message = Next(Left(deadline)))
        {
            if (message->topic == topic)
                return before;
            before.push_back(*message);
        }
        return std::nullopt;
    }

    // Waits for a message with this topic and payload, skipping others.
    bool WaitFor(const std::string& topic, const std::string& payload, std::chrono::milliseconds timeout = 10s)
    {
        const auto deadline = Clock::now() + timeout;
        while (auto message = Next(Left(deadline)))
            if (message->topic == topic && message->payload == payload)
                return true;
        return false;
    }

private:
    static std::chrono::milliseconds Left(Clock::time_point deadline)
    {
        return std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    }

    // Message lines look like "M <retained> <length> <topic> <payload>"; the
    // debug lines around them are skipped.
    void Keep(const std::string& line)
    {
        if (line.rfind("M ", 0) != 0)
            return;
        const size_t lengthStart = 4;
        const size_t topicStart = line.find(' ', lengthStart) + 1;
        const size_t topicEnd = line.find(' ', topicStart);
        Message message;
        message.retained = line[2] == '1';
        message.topic = line.substr(topicStart, topicEnd - topicStart);
        const size_t length = std::stoul(line.substr(lengthStart, topicStart - 1 - lengthStart));
        message.payload = line.substr(topicEnd + 1, length);
        mPending.push_back(message);
    }

    ChildProcess mProcess;
    std::vector<Message> mPending;
};

// Stands in for a broker that fails every attempt: listens on a loopback port,
// accepts one connection and closes it before any MQTT exchange, then stops
// listening, so the port is free for a real broker afterwards.
class DroppingListener
{
public:
    explicit DroppingListener(unsigned int port) : mFd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        const int on = 1;
        setsockopt(mFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(mFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(mFd, 4) != 0)
            throw std::runtime_error("cannot listen on port " + std::to_string(port));
    }

    ~DroppingListener() { close(mFd); }

    DroppingListener(const DroppingListener&) = delete;
    DroppingListener& operator=(const DroppingListener&) = delete;

    // True once a peer connected and was dropped.
    bool DropOne(std::chrono::milliseconds timeout)
    {
        pollfd fd{mFd, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(timeout.count())) <= 0)
            return false;
        const int peer = accept4(mFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            return false;
        close(peer);
        return true;
    }

private:
    int mFd;
};

} // namespace vqxtest
