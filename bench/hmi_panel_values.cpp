// A parameter change on its way to the panel: from the parameter's setter through its
// binding, the parameter-to-panel broker (one value per 10 ms pass) and the connector
// to a consumer of the panel's "setValue" queue on the run's RabbitMQ node (target:
// median under 15 ms). Changes come at random moments of the broker's 10 ms pass, as
// a machine's do; the pass is the floor (pass_ms). Beside it, the same value sent
// straight through the connector to the same consumer: the broker node's own hop.
// Run: bash scripts/with-brokers.sh build/ci/bench/bench_hmi_panel_values

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "KestovaService.h"
#include "KestovaServiceTMessageConsumer.h"
#include "NUIIntParam.h"
#include "NUxInteger.h"
#include "PanelPeerProcess.h"
#include "ParamToHmiBroker.h"
#include "UxConnector.h"

using Clock = std::chrono::steady_clock;
using namespace Kestova::Services::Connector;

namespace
{
// Plays the panel's side of the "setValue" queue.
class PanelSide : public KestovaServiceTMessageConsumer<UxGetSetValue>
{
public:
    PanelSide() : KestovaServiceTMessageConsumer<UxGetSetValue>("setValue") {}

    void ProcessTMessage(UxGetSetValue* message) override
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mLast = message->uri + "=" + message->valueString;
        }
        mChanged.notify_all();
    }

    void WaitFor(const std::string& value)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        if (!mChanged.wait_for(lock, std::chrono::seconds(30), [&] { return mLast == value; }))
            throw std::runtime_error("value never reached the panel side: " + value);
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::string mLast;
};

struct Setup
{
    Setup()
    {
        const auto broker = vqxtest::AmqpBrokerFromEnvironment();
        if (!broker)
            throw std::runtime_error("VQX_TEST_AMQP_HOST/PORT not set: run through scripts/with-brokers.sh");
        setenv("UXWIRE_AMQP_URL", broker->Url().c_str(), 1);
        panel = std::make_unique<KestovaService>("ux", AMQP::Address(broker->Url()));
        panel->Connect();
        panel->RegisterMessageConsumer(&side);
        connector = std::make_unique<Kestova::Services::Pandri::UxConnector>();
        ParamToHmiBroker::GetInstance()->Resume();
        ParamToHmiBroker::GetInstance()->SetConnector(connector.get());
        speed.Init(0, 0, 1 << 30, "Speed");
        binding = std::make_unique<NUxInteger>(&speed, "amqp://bench");
    }

    ~Setup() { ParamToHmiBroker::GetInstance()->SetConnector(nullptr); }

    PanelSide side;
    std::unique_ptr<KestovaService> panel;
    std::unique_ptr<Kestova::Services::Pandri::UxConnector> connector;
    NUIIntParam speed;
    std::unique_ptr<NUxInteger> binding;
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

void Report(benchmark::State& state, std::vector<double>& millis)
{
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["p90_ms"] = millis[millis.size() * 9 / 10];
}

void BM_ParameterChangeToPanel(benchmark::State& state)
{
    Setup& setup = TheSetup();
    std::vector<double> millis;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> phase(0, 9999);
    int value = 1;
    for (auto _ : state)
    {
        ++value;
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::microseconds(phase(random)));
        state.ResumeTiming();
        const auto start = Clock::now();
        setup.speed.SetValue(value);
        setup.side.WaitFor("amqp://bench_Speed_Value=" + std::to_string(value));
        const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        millis.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000);
    }
    Report(state, millis);
    state.counters["pass_ms"] = 10;
}
BENCHMARK(BM_ParameterChangeToPanel)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

// Reference: the connector's own send to the same consumer.
void BM_ConnectorSetValueToPanel(benchmark::State& state)
{
    Setup& setup = TheSetup();
    std::vector<double> millis;
    int value = 1;
    for (auto _ : state)
    {
        ++value;
        const std::string text = std::to_string(value);
        const auto start = Clock::now();
        setup.connector->SetValue("amqp://reference", text);
        setup.side.WaitFor("amqp://reference=" + text);
        const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        millis.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000);
    }
    Report(state, millis);
}
BENCHMARK(BM_ConnectorSetValueToPanel)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
