// The production page under a whole host job of two 1,000-point traces. First the
// page message itself, encoded and published through the connector (its reference:
// the same page encoded by the plain generated code, the page's own write on the
// binary protocol over a memory buffer, and published the same way). Then a job
// change: the
// job's packet parsed into the tray, the page, its eye groups and the bindings
// reacting, and every resulting value leaving through the parameter-to-panel broker
// until the last one reaches a consumer of the panel's "setValue" queue (target:
// under 5 ms). The broker sends one value per 10 ms pass, so its floor is the number
// of values times 10 ms: pass_floor_ms shows it beside the figure, and the reference
// row sends the same number of values straight through the connector; page_side_ms is
// the part before the broker: the packet parsed and every observer's reaction.
// Run: bash scripts/with-brokers.sh build/ci/bench/bench_hmi_production_page

#include <benchmark/benchmark.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/transport/TBufferTransports.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "DcsBenchSupport.h"
#include "DcsHostJob.h"
#include "KestovaService.h"
#include "KestovaServiceMessageProducer.h"
#include "KestovaServiceTMessageConsumer.h"
#include "NDcsPacket.h"
#include "NInputStream.h"
#include "NStreamTransfer.h"
#include "NTray.h"
#include "NUIIntParam.h"
#include "NUxInteger.h"
#include "PageProduction.h"
#include "PageTestMachine.h"
#include "PageTestTray.h"
#include "PanelPeerProcess.h"
#include "ParamToHmiBroker.h"
#include "StreamPortLock.h"
#include "UxConnector.h"

using Clock = std::chrono::steady_clock;
using namespace Kestova::Services::Connector;

namespace
{
const int POINTS = 1000;

// Plays the panel's side of the "setValue" queue: counts values, waits for one.
class PanelSide : public KestovaServiceTMessageConsumer<UxGetSetValue>
{
public:
    PanelSide() : KestovaServiceTMessageConsumer<UxGetSetValue>("setValue") {}

    void ProcessTMessage(UxGetSetValue* message) override
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mLast = message->uri + "=" + message->valueString;
            ++mCount;
        }
        mChanged.notify_all();
    }

    // The number of values that came before it.
    int WaitFor(const std::string& value)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        if (!mChanged.wait_for(lock, std::chrono::seconds(60), [&] { return mLast == value; }))
            throw std::runtime_error("value never reached the panel side: " + value);
        const int count = mCount;
        mCount = 0;
        return count;
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::string mLast;
    int mCount = 0;
};

std::shared_ptr<NUtils::NInputStream> StreamOf(const std::string& bytes)
{
    auto stream = std::make_shared<NUtils::NInputStream>();
    NUtils::PutIntoStream(*stream, bytes.data(), bytes.size());
    return stream;
}

struct Setup
{
    Setup()
    {
        // The page streams on its fixed port: the page tests' machine-wide lock keeps
        // a test run beside the benchmark from finding the port taken.
        portLock.SetUp();
        const auto broker = vqxtest::AmqpBrokerFromEnvironment();
        if (!broker)
            throw std::runtime_error("VQX_TEST_AMQP_HOST/PORT not set: run through scripts/with-brokers.sh");
        setenv("UXWIRE_AMQP_URL", broker->Url().c_str(), 1);
        panel = std::make_unique<KestovaService>("ux", AMQP::Address(broker->Url()));
        panel->Connect();
        panel->RegisterMessageConsumer(&side);
        ParamToHmiBroker::GetInstance()->Resume();
        pagetest::MachineSide& machine = pagetest::Machine();
        pagetest::FillLensTypes(*machine.tray);
        page = std::make_unique<PageProduction>(machine.machine, machine.status, machine.interface);
        page->Resume();
        connector = std::make_unique<Kestova::Services::Pandri::UxConnector>();
        ParamToHmiBroker::GetInstance()->SetConnector(connector.get());
        sentinel.Init(0, 0, 1 << 30, "Sentinel");
        binding = std::make_unique<NUxInteger>(&sentinel, "amqp://bench");
        frame = DcsHostJob::Frame(POINTS);
    }

    ~Setup()
    {
        page->StopAndJoin();
        ParamToHmiBroker::GetInstance()->SetConnector(nullptr);
    }

    // Every value queued so far has left once the sentinel, queued last, arrives.
    int Drain()
    {
        sentinel.SetValue(++mark);
        return side.WaitFor("amqp://bench_Sentinel_Value=" + std::to_string(mark)) - 1;
    }

    vqxtest::StreamPortLock portLock;
    PanelSide side;
    std::unique_ptr<KestovaService> panel;
    std::unique_ptr<PageProduction> page;
    std::unique_ptr<Kestova::Services::Pandri::UxConnector> connector;
    NUIIntParam sentinel;
    std::unique_ptr<NUxInteger> binding;
    std::string frame;
    int mark = 0;
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

void PublishProductionPage(benchmark::State& state)
{
    Setup& setup = TheSetup();
    for (auto _ : state)
        setup.connector->PublishPage(setup.page.get());
}
BENCHMARK(PublishProductionPage)->Unit(benchmark::kMicrosecond);

void ReferencePublishProductionPagePlainly(benchmark::State& state)
{
    Setup& setup = TheSetup();
    for (auto _ : state)
    {
        auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
        apache::thrift::protocol::TBinaryProtocol protocol(buffer);
        setup.page->write(&protocol);
        KestovaServiceMessageProducer producer("publishPage", buffer->getBufferAsString(), false);
        setup.connector->mService.SendMessageToService(producer, true);
    }
}
BENCHMARK(ReferencePublishProductionPagePlainly)->Unit(benchmark::kMicrosecond);

void JobChangeToLastSetValue(benchmark::State& state)
{
    DcsBench::QuietStdout quiet;
    Setup& setup = TheSetup();
    NJob::NTray& tray = *pagetest::Machine().tray;
    setup.Drain();
    int values = 0;
    int job = 0;
    double pageSide = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        NDcsPacket received;
        received.RecvPacket(StreamOf(setup.frame));
        tray.ClearData(true);
        received.Parse(&tray, nullptr);
        // Two jobs in turn, so that every pass changes what the page shows.
        tray.Number.SetValue(std::to_string(1000 + (++job % 2)));
        pageSide += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        values = setup.Drain();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["values"] = values;
    state.counters["pass_floor_ms"] = values * 10.0;
    // Parsing the job and every observer's reaction, up to the last value queued.
    state.counters["page_side_ms"] = pageSide / static_cast<double>(state.iterations());
    state.SetLabel("target < 5 ms");
}
BENCHMARK(JobChangeToLastSetValue)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same number of values straight through the connector to the same consumer.
void ReferenceConnectorSendsTheSameValues(benchmark::State& state)
{
    Setup& setup = TheSetup();
    const int values = std::max(1, static_cast<int>(state.range(0)));
    int mark = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        for (int i = 0; i < values; ++i)
            setup.connector->SetValue("amqp://reference", std::to_string(++mark));
        setup.side.WaitFor("amqp://reference=" + std::to_string(mark));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["values"] = values;
}
BENCHMARK(ReferenceConnectorSendsTheSameValues)
    ->Arg(26)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
} // namespace
