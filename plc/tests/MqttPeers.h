#pragma once

// Peers that the MQTT client tests and the round-trip benchmark share: the broker
// that scripts/with-brokers.sh started, a private broker, and child processes
// such as mosquitto_sub and mosquitto_pub (ChildProcess.h). Free of the test
// framework, so that benchmarks and other folders' tests can include it too.

#include "data/sync/mqtt/MqttBrokerSettings.h"

#include "ChildProcess.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <thread>

namespace vqxtest
{

using namespace std::chrono_literals;

// Polls a condition on the steady clock until it holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s)
{
    const auto deadline = Clock::now() + timeout;
    while (!condition())
    {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// The broker that scripts/with-brokers.sh started for this run, if any.
inline std::optional<MqttBrokerSettings> BrokerFromEnvironment()
{
    const char* host = std::getenv("VQX_TEST_MQTT_HOST");
    const char* port = std::getenv("VQX_TEST_MQTT_PORT");
    if (host == nullptr || port == nullptr || *host == '\0' || *port == '\0')
        return std::nullopt;
    MqttBrokerSettings broker;
    broker.mHost = host;
    broker.mPort = static_cast<unsigned int>(std::strtoul(port, nullptr, 10));
    return broker;
}

// A mosquitto of the test's own on a free loopback port, started on demand and
// stopped by its PID.
class PrivateBroker
{
public:
    PrivateBroker()
    {
        char dir[] = "/tmp/vqx-plc-broker.XXXXXX";
        if (mkdtemp(dir) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        mDir = dir;
        mPort = FreePort();
    }

    ~PrivateBroker()
    {
        mProcess.reset();
        std::remove((mDir + "/mosquitto.conf").c_str());
        rmdir(mDir.c_str());
    }

    MqttBrokerSettings GetBroker() const
    {
        MqttBrokerSettings broker;
        broker.mPort = mPort;
        return broker;
    }

    bool Start()
    {
        const std::string conf = mDir + "/mosquitto.conf";
        FILE* file = std::fopen(conf.c_str(), "w");
        if (file == nullptr)
            return false;
        // Without the delay switched off, a small publication may wait for the
        // client's delayed acknowledgement.
        std::fprintf(file,
                     "listener %u 127.0.0.1\nallow_anonymous true\npersistence false\nset_tcp_nodelay true\n"
                     "user root\n",
                     mPort);
        std::fclose(file);
        mProcess = std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/sbin/mosquitto", "-c", conf});
        return WaitUntil([this] { return Accepts(); });
    }

private:
    static unsigned int FreePort()
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        close(fd);
        return ntohs(address.sin_port);
    }

    bool Accepts() const
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(mPort));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return ok;
    }

    std::string mDir;
    unsigned int mPort = 0;
    std::unique_ptr<ChildProcess> mProcess;
};

} // namespace vqxtest
