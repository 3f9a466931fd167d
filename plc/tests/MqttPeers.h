#pragma once

// Peers that the MQTT client tests and the round-trip benchmark share: the broker
// that scripts/with-brokers.sh started, a private broker, and child processes
// such as mosquitto_sub and mosquitto_pub with their output read line by line.
// Free of the test framework, so that benchmarks and other folders' tests can
// include it too.

#include "data/sync/mqtt/MqttBrokerSettings.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vqxtest
{

using Clock = std::chrono::steady_clock;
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

// A program started directly, never through a shell. Its standard input is the
// given descriptor, or ours with -1; with captureOutput its standard output goes
// to a pipe that ReadLine and ReadAll read. Killed and reaped by its destructor
// if it still runs.
class ChildProcess
{
public:
    explicit ChildProcess(const std::vector<std::string>& argv, bool captureOutput = false, int input = -1)
    {
        int pipeFds[2] = {-1, -1};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (input >= 0)
            posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
        if (captureOutput)
        {
            if (pipe2(pipeFds, O_CLOEXEC) != 0)
                throw std::runtime_error("pipe failed");
            posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        }
        std::vector<char*> args;
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        const int rc = posix_spawnp(&mPid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (captureOutput)
        {
            close(pipeFds[1]);
            mOutput = pipeFds[0];
        }
        if (rc != 0)
            throw std::runtime_error("cannot start " + argv[0]);
    }

    ~ChildProcess()
    {
        if (mPid > 0)
        {
            kill(mPid, SIGKILL);
            Wait();
        }
        if (mOutput >= 0)
            close(mOutput);
    }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void Kill(int signal) { kill(mPid, signal); }

    // The exit status as waitpid gives it.
    int Wait()
    {
        int status = 0;
        while (waitpid(mPid, &status, 0) < 0 && errno == EINTR)
        {
        }
        mPid = -1;
        return status;
    }

    // The exit status once the child has ended within the time, as waitpid gives
    // it; nothing when it still runs.
    std::optional<int> WaitFor(std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        for (;;)
        {
            int status = 0;
            const pid_t pid = waitpid(mPid, &status, WNOHANG);
            if (pid == mPid)
            {
                mPid = -1;
                return status;
            }
            if (pid < 0 && errno != EINTR)
                return std::nullopt;
            if (Clock::now() >= deadline)
                return std::nullopt;
            std::this_thread::sleep_for(5ms);
        }
    }

    // The read end of the captured output, for another child to take as its input.
    int Output() const { return mOutput; }

    // The next line of the child's output without its line end; nothing when the
    // time is up or the output has ended.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        for (;;)
        {
            const size_t end = mBuffer.find('\n');
            if (end != std::string::npos)
            {
                std::string line = mBuffer.substr(0, end);
                mBuffer.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd fd{mOutput, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char chunk[4096];
            const ssize_t n = read(mOutput, chunk, sizeof chunk);
            if (n <= 0)
                return std::nullopt;
            mBuffer.append(chunk, static_cast<size_t>(n));
        }
    }

    // Everything the child writes until it ends.
    std::string ReadAll()
    {
        std::string all = mBuffer;
        mBuffer.clear();
        char chunk[4096];
        ssize_t n;
        while ((n = read(mOutput, chunk, sizeof chunk)) > 0)
            all.append(chunk, static_cast<size_t>(n));
        return all;
    }

private:
    pid_t mPid = -1;
    int mOutput = -1;
    std::string mBuffer;
};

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
        std::fprintf(file, "listener %u 127.0.0.1\nallow_anonymous true\npersistence false\nuser root\n", mPort);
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
