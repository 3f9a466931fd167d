// Round trip of one value change over the MQTT broker: tree A writes a value,
// its client publishes it, tree B's client stores it; B answers with a value of
// its own that travels back to A. Next to it, the floor: two bare Paho clients
// (the library the value tree uses, with TCP_NODELAY as the tree sets it), one
// relaying each ping as a pong from its message handler; and for comparison
// mosquitto_pub and mosquitto_sub carrying the same two hops. All report the
// median round trip in microseconds.
//
// The broker comes from VQX_TEST_MQTT_HOST / VQX_TEST_MQTT_PORT, as in the tests:
//   bash scripts/with-brokers.sh build-plc/bench/bench_plc_mqtt_roundtrip
//
// The clients run with the pass periods of the two programs (50 ms in the I/O
// controller, 100 ms in the application): a written value starts a pass at once,
// so the figure shows the transport, not the periods. Each round starts after a
// pause longer than the I/O controller's 10 ms publication pacing.

#include "data/DataGroup.h"
#include "data/DataValueString.h"
#include "data/sync/mqtt/MqttBrokerSettings.h"
#include "data/sync/mqtt/MqttClient.h"

#include "MqttPeers.h"

#include <MQTTAsync.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using vqxtest::BrokerFromEnvironment;
using vqxtest::ChildProcess;
using vqxtest::Clock;
using namespace std::chrono_literals;

constexpr int kRounds = 300;
constexpr auto kGap = 12ms;
constexpr std::chrono::milliseconds kRoundTimeout = 5s;
// Connecting and the first pass's subscriptions take their time on a loaded machine.
constexpr std::chrono::milliseconds kWarmUpTimeout = 30s;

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

    MqttClient clientA(broker->GetConnectionString(), group + "_a", &rootA, 100);
    MqttClient clientB(broker->GetConnectionString(), group + "_b", &rootB, 50);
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

// A Paho client as plain as it comes: connects, subscribes to one topic and
// keeps the last text received on it; with a relay topic it publishes every text
// it receives there at once. Publications are retained with QoS 1, as the tree's.
class BarePaho
{
public:
    BarePaho(const std::string& uri, const std::string& id, std::string topic, std::string relayTo)
        : mTopic(std::move(topic)), mRelayTo(std::move(relayTo))
    {
        if (MQTTAsync_create(&mHandle, uri.c_str(), id.c_str(), MQTTCLIENT_PERSISTENCE_NONE, nullptr) !=
            MQTTASYNC_SUCCESS)
            mHandle = nullptr;
        else
            MQTTAsync_setCallbacks(mHandle, this, nullptr, &BarePaho::Arrived, nullptr);
    }
    ~BarePaho()
    {
        if (mHandle == nullptr)
            return;
        MQTTAsync_disconnectOptions options = MQTTAsync_disconnectOptions_initializer;
        options.timeout = 1000;
        MQTTAsync_disconnect(mHandle, &options);
        SpinUntil([this] { return MQTTAsync_isConnected(mHandle) == 0; }, 2s);
        MQTTAsync_destroy(&mHandle);
    }

    // Connected and subscribed within the time.
    bool Start(std::chrono::milliseconds timeout)
    {
        if (mHandle == nullptr)
            return false;
        MQTTAsync_connectOptions connect = MQTTAsync_connectOptions_initializer;
        connect.cleansession = 1;
        connect.keepAliveInterval = 20;
        connect.context = this;
        connect.onSuccess = [](void* context, MQTTAsync_successData*) {
            static_cast<BarePaho*>(context)->mConnected = true;
        };
        if (MQTTAsync_connect(mHandle, &connect) != MQTTASYNC_SUCCESS ||
            !SpinUntil([this] { return mConnected.load(); }, timeout))
            return false;
        MQTTAsync_responseOptions subscribe = MQTTAsync_responseOptions_initializer;
        subscribe.context = this;
        subscribe.onSuccess = [](void* context, MQTTAsync_successData*) {
            static_cast<BarePaho*>(context)->mSubscribed = true;
        };
        return MQTTAsync_subscribe(mHandle, mTopic.c_str(), 1, &subscribe) == MQTTASYNC_SUCCESS &&
               SpinUntil([this] { return mSubscribed.load(); }, timeout);
    }

    void Publish(const std::string& topic, const std::string& text)
    {
        MQTTAsync_message message = MQTTAsync_message_initializer;
        message.payload = const_cast<char*>(text.data());
        message.payloadlen = static_cast<int>(text.size());
        message.qos = 1;
        message.retained = 1;
        MQTTAsync_responseOptions options = MQTTAsync_responseOptions_initializer;
        MQTTAsync_sendMessage(mHandle, topic.c_str(), &message, &options);
    }

    bool Received(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mLast == text;
    }

private:
    static int Arrived(void* context, char* topic, int, MQTTAsync_message* message)
    {
        auto* self = static_cast<BarePaho*>(context);
        const std::string text(static_cast<const char*>(message->payload),
                               static_cast<std::size_t>(message->payloadlen));
        MQTTAsync_freeMessage(&message);
        MQTTAsync_free(topic);
        if (!self->mRelayTo.empty())
            self->Publish(self->mRelayTo, text);
        std::lock_guard<std::mutex> lock(self->mLock);
        self->mLast = text;
        return 1;
    }

    MQTTAsync mHandle = nullptr;
    std::string mTopic;
    std::string mRelayTo;
    std::atomic<bool> mConnected{false};
    std::atomic<bool> mSubscribed{false};
    std::mutex mLock;
    std::string mLast;
};

void BM_BarePahoRoundTrip(benchmark::State& state)
{
    const auto broker = BrokerFromEnvironment();
    if (!broker)
    {
        state.SkipWithError(kNoBroker);
        return;
    }
    const std::string prefix = "vqx/benchpaho_" + std::to_string(getpid()) + "/";
    std::vector<double> roundsUs;
    {
        BarePaho sender(broker->GetConnectionString(), "benchpaho_a_" + std::to_string(getpid()), prefix + "pong", "");
        BarePaho relay(broker->GetConnectionString(), "benchpaho_b_" + std::to_string(getpid()), prefix + "ping",
                       prefix + "pong");
        const bool warm = sender.Start(kWarmUpTimeout) && relay.Start(kWarmUpTimeout);
        MqttClient::SendWithoutDelay(broker->mPort);
        if (warm)
            sender.Publish(prefix + "ping", "warm-up");
        if (!warm || !SpinUntil([&] { return sender.Received("warm-up"); }, kWarmUpTimeout))
            state.SkipWithError("the two Paho clients did not connect and exchange a first value");
        int token = 0;
        for (auto _ : state)
        {
            if (!warm)
                break;
            std::this_thread::sleep_for(kGap);
            const std::string text = std::to_string(++token);
            const auto start = Clock::now();
            sender.Publish(prefix + "ping", text);
            if (!SpinUntil([&] { return sender.Received(text); }))
            {
                state.SkipWithError("no answer through the Paho relay");
                break;
            }
            const std::chrono::duration<double> elapsed = Clock::now() - start;
            state.SetIterationTime(elapsed.count());
            roundsUs.push_back(elapsed.count() * 1e6);
        }
        // Leave no retained copies behind.
        sender.Publish(prefix + "ping", "");
        sender.Publish(prefix + "pong", "");
    }
    ReportRounds(state, roundsUs);
}
BENCHMARK(BM_BarePahoRoundTrip)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMicrosecond);

// sender -> ping -> relay (sub | pub) -> pong -> receiver. The sender reads its
// lines from `senderInput`; the rounds write them to `toSender`.
void RelayRounds(benchmark::State& state, const MqttBrokerSettings& broker, const std::string& prefix, int senderInput,
                 int toSender)
{
    const std::string port = std::to_string(broker.mPort);
    auto sub = [&](const std::string& topic) {
        return std::vector<std::string>{"stdbuf", "-oL", "mosquitto_sub", "-h", broker.mHost, "-p", port, "-q", "1",
                                        "-t",     topic};
    };
    auto pub = [&](const std::string& topic) {
        return std::vector<std::string>{
            "mosquitto_pub", "-h", broker.mHost, "-p", port, "-q", "1", "-r", "-l", "-t", topic};
    };
    ChildProcess receiver(sub(prefix + "pong"), true);
    ChildProcess relaySub(sub(prefix + "ping"), true);
    ChildProcess relayPub(pub(prefix + "pong"), false, relaySub.Output());
    ChildProcess sender(pub(prefix + "ping"), false, senderInput);
    auto send = [&](const std::string& line) {
        const std::string text = line + "\n";
        return write(toSender, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    };

    // Until both subscriptions are in place nothing comes back; retry, then
    // drop whatever the warm-up left in the pipe.
    bool answered = false;
    for (int attempt = 0; !answered && attempt < 50; ++attempt)
    {
        send("warm-up");
        answered = receiver.ReadLine(200ms).has_value();
    }
    while (answered && receiver.ReadLine(300ms))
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
        while ((line = receiver.ReadLine(kRoundTimeout)) && *line != text)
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
    ReportRounds(state, roundsUs);
}

void BM_MosquittoClientsRoundTrip(benchmark::State& state)
{
    const auto broker = BrokerFromEnvironment();
    if (!broker)
    {
        state.SkipWithError(kNoBroker);
        return;
    }
    const std::string prefix = "vqx/benchref_" + std::to_string(getpid()) + "/";
    int toSender[2];
    if (pipe2(toSender, O_CLOEXEC) != 0)
    {
        state.SkipWithError("pipe failed");
        return;
    }
    try
    {
        RelayRounds(state, *broker, prefix, toSender[0], toSender[1]);
    }
    catch (const std::exception& error)
    {
        state.SkipWithError(error.what());
    }
    close(toSender[0]);
    close(toSender[1]);
    // Leave no retained copies behind.
    for (const char* topic : {"ping", "pong"})
        ChildProcess({"mosquitto_pub", "-h", broker->mHost, "-p", std::to_string(broker->mPort), "-q", "1", "-r", "-n",
                      "-t", prefix + topic})
            .Wait();
}
BENCHMARK(BM_MosquittoClientsRoundTrip)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMicrosecond);

} // namespace
