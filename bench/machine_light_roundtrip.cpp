// A light command from the application to the I/O controller and back to "done":
// Do(true) of the real light's turn-on or turn-off. The request goes out with the
// application's MQTT pass (100 ms period), the controller takes it in its 10 ms
// loop and reports the new state with its own pass (50 ms period), the light's
// state parameter follows, and the part update loop (10 ms) turns it into the end
// state the command waits for. Until the benchmark starts the controller program
// itself, a stand-in with the controller's light values, loop and pass answers
// (machine/tests/helpers/light_standin.cpp).
//
// Beside it, the reference: the same request and answer through the same two
// trees without the part's command and update (the requested state written, the
// reported state waited for). Both report median and p99 in ms next to the floor
// the target counts with (the two 10 ms loops), the two pass periods and the
// target itself.
//
//   bash scripts/with-brokers.sh build/ci/bench/bench_machine_light_roundtrip

#include "ApplicationTree.h"
#include "MqttPeers.h"
#include "PartUpdateLoop.h"

#include "NBoolParam.h"
#include "NLight_RevA.h"
#include "NPartCommand.h"
#include "NSetupSystem.h"

#include "data/SyncVariant.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using vqxtest::Clock;
using namespace std::chrono_literals;

constexpr int kRounds = 100;
constexpr double kFloorMs = 20;
constexpr double kTargetMedianMs = 30;
// The application's and the controller's pass periods; a round waits for part of
// each, on average half.
constexpr double kPassPeriodsMs = 150;
constexpr auto kWarmUpTimeout = 30s;

// The application's client prints every value it sends and receives: keep it off
// the report.
class QuietStdout
{
public:
    QuietStdout()
    {
        std::fflush(stdout);
        mSaved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(mSaved, STDOUT_FILENO);
        close(mSaved);
    }

private:
    int mSaved;
};

// The real light of the application in its tree, the part update loop, and the
// stand-in controller, on the broker of the run.
class LightRig
{
public:
    explicit LightRig(const MqttBrokerSettings& broker)
        : mRootName("vqx_bench_light_" + std::to_string(getpid())),
          mSetupFolder(std::filesystem::temp_directory_path() / ("vqx-bench-light-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(mSetupFolder);
        NSetupSystem::mSetupSys.mRootFolder = mSetupFolder.string() + "/";
        SetSyncVariant(SyncVariant::Application);
        mInactive.Init(false, "InactivityStatus");
        mController = std::make_unique<vqxtest::ChildProcess>(std::vector<std::string>{
            VQX_BINARY_DIR "/machine/vqx_machine_light_standin", broker.mHost, std::to_string(broker.mPort), mRootName});
        mLight = std::make_unique<NLight_RevA>(&mInactive, nullptr);
        mTree = std::make_unique<vqxtest::ApplicationTree>(broker, mRootName, std::vector<DataGroup*>{mLight.get()});
        mUpdates = std::make_unique<vqxtest::PartUpdateLoop>(std::vector<NPart*>{mLight.get()});
        mReady = mTree->Start();
    }

    ~LightRig()
    {
        mUpdates.reset();
        mTree.reset();
        mController->Kill(SIGTERM);
        mController->Wait();
        NSetupSystem::ShutDown();
        mLight.reset();
        std::error_code ignored;
        std::filesystem::remove_all(mSetupFolder, ignored);
    }

    bool Ready() const { return mReady; }
    NLight_RevA& Light() { return *mLight; }

private:
    std::string mRootName;
    std::filesystem::path mSetupFolder;
    NBoolParam mInactive;
    std::unique_ptr<vqxtest::ChildProcess> mController;
    std::unique_ptr<NLight_RevA> mLight;
    std::unique_ptr<vqxtest::ApplicationTree> mTree;
    std::unique_ptr<vqxtest::PartUpdateLoop> mUpdates;
    bool mReady = false;
};

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    while (!condition())
    {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(200us);
    }
    return true;
}

void Report(benchmark::State& state, std::vector<double>& roundsMs)
{
    if (roundsMs.empty())
        return;
    std::sort(roundsMs.begin(), roundsMs.end());
    state.counters["median_ms"] = roundsMs[roundsMs.size() / 2];
    state.counters["p99_ms"] = roundsMs[std::min(roundsMs.size() - 1, roundsMs.size() * 99 / 100)];
    state.counters["floor_ms"] = kFloorMs;
    state.counters["pass_periods_ms"] = kPassPeriodsMs;
    state.counters["target_median_ms"] = kTargetMedianMs;
}

// Runs the rounds, each started at a random phase of the loops and passes. A
// round switches the light to `on` and returns once it is seen there.
void RunRounds(benchmark::State& state, const std::function<bool(LightRig&, bool on)>& round)
{
    const auto broker = vqxtest::BrokerFromEnvironment();
    if (!broker)
    {
        state.SkipWithError("VQX_TEST_MQTT_HOST / VQX_TEST_MQTT_PORT not set: run through scripts/with-brokers.sh");
        return;
    }
    std::vector<double> roundsMs;
    {
        QuietStdout quiet;
        LightRig rig(*broker);
        // The first round also waits for both sides to connect and subscribe.
        bool on = true;
        const bool warm = rig.Ready() && WaitUntil([&] { return round(rig, on); }, kWarmUpTimeout);
        std::mt19937 random(19);
        std::uniform_int_distribution<int> phaseMs(0, 100);
        for (auto _ : state)
        {
            if (!warm)
            {
                state.SkipWithError("the light and the stand-in controller did not exchange a first request");
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(phaseMs(random)));
            on = !on;
            const auto start = Clock::now();
            if (!round(rig, on))
            {
                state.SkipWithError("a round failed");
                break;
            }
            const std::chrono::duration<double> elapsed = Clock::now() - start;
            state.SetIterationTime(elapsed.count());
            roundsMs.push_back(elapsed.count() * 1e3);
        }
    }
    Report(state, roundsMs);
}

void BM_LightCommandRoundTrip(benchmark::State& state)
{
    RunRounds(state, [](LightRig& rig, bool on) {
        NPartCommand* command = on ? rig.Light().GetTurnOnCommand() : rig.Light().GetTurnOffCommand();
        try
        {
            command->Do(true);
            return true;
        }
        catch (const NUtils::NWException&)
        {
            return false;
        }
    });
}
BENCHMARK(BM_LightCommandRoundTrip)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);

void BM_ValueTreesRoundTrip(benchmark::State& state)
{
    RunRounds(state, [](LightRig& rig, bool on) {
        const std::string wanted = on ? "ON" : "OFF";
        rig.Light().mRequestedState.SetValue(wanted);
        return WaitUntil([&] { return rig.Light().mCurrentState.GetValue() == wanted; }, 5s);
    });
}
BENCHMARK(BM_ValueTreesRoundTrip)->UseManualTime()->Iterations(kRounds)->Unit(benchmark::kMillisecond);

} // namespace
