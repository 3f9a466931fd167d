// Round trip of one value change over the MQTT broker: tree A writes a value,
// its client publishes it, tree B's client stores it; B answers with a value of
// its own that travels back to A. Next to it, mosquitto_pub and mosquitto_sub
// carry the same two hops. Both report the median round trip in microseconds.
//
// The broker comes from VQX_TEST_MQTT_HOST / VQX_TEST_MQTT_PORT, as in the tests:
//   bash scripts/with-brokers.sh build-plc/bench/bench_plc_mqtt_roundtrip
//
// The clients run with a pass period of 0 so that the figure shows the transport,
// not the pass period the programs choose (50 ms in the I/O controller, 100 ms in
// the application), which adds up to one period per hop by design. Each round
// starts after a pause longer than the I/O controller's 10 ms publication pacing.

#include "data/DataGroup.h"
#include "data/DataValueString.h"
#include "data/sync/mqtt/MqttBrokerSettings.h"
#include "data/sync/mqtt/MqttClient.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRounds = 300;
constexpr auto kGap = 12ms;
constexpr std::chrono::milliseconds kRoundTimeout = 5s;
// Connecting and the first pass's subscriptions take their time on a loaded machine.
constexpr std::chrono::milliseconds kWarmUpTimeout = 30s;

std::optional<MqttBrokerSettings> BrokerFromEnvironment()
{
    const char* host = std::getenv("VQX_TEST_MQTT_HOST");
    const char* port = std::getenv("VQX_TEST_MQTT_PORT");
    if (host == nullptr || port == nullptr)
        return std::nullopt;
    MqttBrokerSettings settings;
    settings.mHost = host;
    settings.mPort = static_cast<unsigned int>(std::strtoul(port, nullptr, 10));
    return settings;
}

const char* kNoBroker = "VQX_TEST_MQTT_HOST / VQX_TEST_MQTT_PORT not set: run through scripts/with-brokers.sh";

void ReportRounds(benchmark::State& state, std::vector<double>& roundsUs)
{
    if (roundsUs.empty())
        return;
    std::sort(roundsUs.begin(), roundsUs.end());
    state.counters["median_us"] = roundsUs[roundsUs.size() / 2];
    state.counters["min_us"] = roundsUs.front();
    state.counters["p90_us"] = roundsUs[roundsUs.size() * 9 / 10];
}

bool SpinUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kRoundTimeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!condition())
    {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// One hop: writes the text into one tree's value and waits until the other tree
// has received it.
bool Hop(DataValueString& from, const DataValueString& to, const std::string& text,
         std::chrono::milliseconds timeout = kRoundTimeout)
{
    from.Set(text);
    return SpinUntil([&] { return to.EqualTo(text); }, timeout);
}

void BM_ValueTreeRoundTrip(benchmark::State& state)
{
    const auto broker = BrokerFromEnvironment();
    if (!broker)
    {
        state.SkipWithError(kNoBroker);
        return;
    }
    const std::string group = "bench_" + std::to_string(getpid());

    // Tree A publishes "ping" and listens to "pong"; tree B the other way round.
    DataGroup rootA("vqx"), groupA(group), rootB("vqx"), groupB(group);
    DataValueString pingA("ping", "0"), pongA("pong", "0"), pingB("ping", "0"), pongB("pong", "0");
    pongA.SetNotMaster();
    pongA.ListenToRemoteChanges(true);
    pingB.SetNotMaster();
    pingB.ListenToRemoteChanges(true);
    groupA.AddValue(&pingA);
    groupA.AddValue(&pongA);
    groupB.AddValue(&pingB);
    groupB.AddValue(&pongB);
    rootA.AddGroup(&groupA);
    rootB.AddGroup(&groupB);

    MqttClient clientA(broker->GetConnectionString(), group + "_a", &rootA, 0);
    MqttClient clientB(broker->GetConnectionString(), group + "_b", &rootB, 0);
    clientA.Start();
    clientB.Start();

    // One untimed round once both are connected: it also waits for the
    // subscriptions of the first passes.
    const bool warm = SpinUntil([&] { return clientA.IsConnected() && clientB.IsConnected(); }, kWarmUpTimeout) &&
                      Hop(pingA, pingB, "warm-up", kWarmUpTimeout) && Hop(pongB, pongA, "warm-up", kWarmUpTimeout);
    if (!warm)
        state.SkipWithError("the two trees did not connect and exchange a first value");

    std::vector<double> roundsUs;
    int token = 0;
    for (auto _ : state)
    {
        if (!warm)
            break;
        std::this_thread::sleep_for(kGap);
        const std::string text = std::to_string(++token);
        const auto start = Clock::now();
        if (!Hop(pingA, pingB, text))
        {
            state.SkipWithError("tree B did not see tree A's value");
            break;
        }
        if (!Hop(pongB, pongA, text))
        {
            state.SkipWithError("tree A did not see tree B's answer");
            break;
        }
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        state.SetIterationTime(elapsed.count());
        roundsUs.push_back(elapsed.count() * 1e6);
    }
    clientA.Stop();
    clientB.Stop();
    ReportRounds(state, roundsUs);
}
BENCHMARK(BM_ValueTreeRoundTrip)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMicrosecond);

// A child process with optional pipes on its standard input and output.
class Child
{
public:
    Child(const std::vector<std::string>& argv, int stdinFd, int stdoutFd)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (stdinFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
        if (stdoutFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
        std::vector<char*> args;
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        if (posix_spawnp(&mPid, args[0], &actions, nullptr, args.data(), environ) != 0)
            mPid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child()
    {
        if (mPid > 0)
        {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
        }
    }
    bool Started() const { return mPid > 0; }

private:
    pid_t mPid = -1;
};

void RunToEnd(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) == 0)
        waitpid(pid, nullptr, 0);
}

// Reads lines from a pipe with a time limit.
class LineReader
{
public:
    explicit LineReader(int fd) : mFd(fd) {}
    std::optional<std::string> Next(std::chrono::milliseconds timeout)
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
            pollfd fd{mFd, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char chunk[512];
            const ssize_t n = read(mFd, chunk, sizeof chunk);
            if (n <= 0)
                return std::nullopt;
            mBuffer.append(chunk, static_cast<size_t>(n));
        }
    }

private:
    int mFd;
    std::string mBuffer;
};

void BM_MosquittoClientsRoundTrip(benchmark::State& state)
{
    const auto broker = BrokerFromEnvironment();
    if (!broker)
    {
        state.SkipWithError(kNoBroker);
        return;
    }
    const std::string prefix = "vqx/benchref_" + std::to_string(getpid()) + "/";
    const std::string host = broker->mHost, port = std::to_string(broker->mPort);
    auto sub = [&](const std::string& topic) {
        return std::vector<std::string>{"stdbuf", "-oL", "mosquitto_sub", "-h", host, "-p", port, "-q", "1", "-t",
                                        topic};
    };
    auto pub = [&](const std::string& topic) {
        return std::vector<std::string>{"mosquitto_pub", "-h", host, "-p", port, "-q", "1", "-r", "-l", "-t", topic};
    };

    // sender -> ping -> relay (sub | pub) -> pong -> receiver
    int toSender[2], relayPipe[2], fromReceiver[2];
    if (pipe2(toSender, O_CLOEXEC) != 0 || pipe2(relayPipe, O_CLOEXEC) != 0 || pipe2(fromReceiver, O_CLOEXEC) != 0)
    {
        state.SkipWithError("pipe failed");
        return;
    }
    {
        Child receiver(sub(prefix + "pong"), -1, fromReceiver[1]);
        Child relaySub(sub(prefix + "ping"), -1, relayPipe[1]);
        Child relayPub(pub(prefix + "pong"), relayPipe[0], -1);
        Child sender(pub(prefix + "ping"), toSender[0], -1);
        close(fromReceiver[1]);
        close(relayPipe[0]);
        close(relayPipe[1]);
        close(toSender[0]);
        LineReader replies(fromReceiver[0]);
        auto send = [&](const std::string& line) {
            const std::string text = line + "\n";
            return write(toSender[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        };

        // Until both subscriptions are in place nothing comes back; retry, then
        // drop whatever the warm-up left in the pipe.
        bool ready = receiver.Started() && relaySub.Started() && relayPub.Started() && sender.Started();
        bool answered = false;
        for (int attempt = 0; ready && !answered && attempt < 50; ++attempt)
        {
            send("warm-up");
            answered = replies.Next(200ms).has_value();
        }
        while (answered && replies.Next(300ms))
        {
        }
        if (!answered)
            state.SkipWithError("mosquitto_pub/mosquitto_sub relay did not answer");

        std::vector<double> roundsUs;
        int token = 0;
        for (auto _ : state)
        {
            if (!answered)
                break;
            std::this_thread::sleep_for(kGap);
            const std::string text = std::to_string(++token);
            const auto start = Clock::now();
            send(text);
            std::optional<std::string> line;
            while ((line = replies.Next(kRoundTimeout)) && *line != text)
            {
            }
            if (!line)
            {
                state.SkipWithError("no answer through mosquitto_pub/mosquitto_sub");
                break;
            }
            const std::chrono::duration<double> elapsed = Clock::now() - start;
            state.SetIterationTime(elapsed.count());
            roundsUs.push_back(elapsed.count() * 1e6);
        }
        close(toSender[1]);
        ReportRounds(state, roundsUs);
    }
    close(fromReceiver[0]);
    // Leave no retained copies behind.
    for (const char* topic : {"ping", "pong"})
        RunToEnd({"mosquitto_pub", "-h", host, "-p", port, "-q", "1", "-r", "-n", "-t", prefix + topic});
}
BENCHMARK(BM_MosquittoClientsRoundTrip)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMicrosecond);

} // namespace
