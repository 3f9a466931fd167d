// A light command from the application to the I/O controller and back to "done":
// Do(true) of the real light's turn-on or turn-off against the controller's
// program on its simulated motion board (vqx_plc_sim), over a mosquitto of the
// benchmark's own. The request goes out with the pass it starts in the
// application's MQTT client, the controller takes it in its 10 ms loop and sets
// the lamp's PWM, its client publishes the new state (pacing its publications
// 10 ms apart), the light's state parameter follows, and the part update loop
// (10 ms) turns it into the end state the command waits for.
//
// Beside it, the reference: the same request and answer through the same two
// trees without the part's command and update (the requested state written, the
// reported state waited for). Both report median and p99 in ms next to the floor
// the target counts with (the two 10 ms loops) and the target itself.
//
//   build/ci/bench/bench_machine_light_roundtrip

#include "ApplicationTree.h"
#include "MqttPeers.h"
#include "PartUpdateLoop.h"
#include "PlcSimPeer.h"

#include "NBoolParam.h"
#include "NLight_RevA.h"
#include "NPartCommand.h"
#include "NSetupSystem.h"

#include "data/SyncVariant.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
constexpr auto kWarmUpTimeout = 30s;

// The application's client prints every value it sends and receives, the
// controller's chip drivers what they write: keep both off the report.
class QuietOutput
{
public:
    QuietOutput()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        mSavedOut = dup(STDOUT_FILENO);
        mSavedErr = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        close(null);
    }
    ~QuietOutput()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(mSavedOut, STDOUT_FILENO);
        dup2(mSavedErr, STDERR_FILENO);
        close(mSavedOut);
        close(mSavedErr);
    }

private:
    int mSavedOut;
    int mSavedErr;
};

// The controller on its simulated board, the real light of the application in
// its tree and the part update loop, on a broker of their own.
class LightRig
{
public:
    LightRig() : mSetupFolder(std::filesystem::temp_directory_path() / ("vqx-bench-light-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(mSetupFolder);
        NSetupSystem::mSetupSys.mRootFolder = mSetupFolder.string() + "/";
        SetSyncVariant(SyncVariant::Application);
        mInactive.Init(false, "InactivityStatus");
        if (!mBroker.Start())
            return;
        vqxtest::PlcSim::Options options;
        options.broker = mBroker.GetBroker();
        mController = std::make_unique<vqxtest::PlcSim>(VQX_BINARY_DIR "/plc/vqx_plc_sim", options);
        if (!mController->WaitReady() || !vqxtest::WaitForControllerTree(mBroker.GetBroker()))
            return;
        mLight = std::make_unique<NLight_RevA>(&mInactive, nullptr);
        mTree = std::make_unique<vqxtest::ApplicationTree>(mBroker.GetBroker(), std::vector<DataGroup*>{mLight.get()});
        mUpdates = std::make_unique<vqxtest::PartUpdateLoop>(std::vector<NPart*>{mLight.get()});
        mReady = mTree->Start();
    }

    ~LightRig()
    {
        mUpdates.reset();
        mTree.reset();
        mController.reset();
        NSetupSystem::ShutDown();
        mLight.reset();
        std::error_code ignored;
        std::filesystem::remove_all(mSetupFolder, ignored);
    }

    bool Ready() const { return mReady; }
    NLight_RevA& Light() { return *mLight; }

private:
    std::filesystem::path mSetupFolder;
    NBoolParam mInactive;
    vqxtest::PrivateBroker mBroker;
    std::unique_ptr<vqxtest::PlcSim> mController;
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
    state.counters["target_median_ms"] = kTargetMedianMs;
}

// Runs the rounds, each started at a random phase of the loops and passes. A
// round switches the light to `on` and returns once it is seen there.
void RunRounds(benchmark::State& state, const std::function<bool(LightRig&, bool on)>& round)
{
    std::vector<double> roundsMs;
    {
        QuietOutput quiet;
        LightRig rig;
        // The first round also waits for the application's subscriptions.
        bool on = true;
        const bool warm = rig.Ready() && WaitUntil([&] { return round(rig, on); }, kWarmUpTimeout);
        std::mt19937 random(19);
        std::uniform_int_distribution<int> phaseMs(0, 100);
        for (auto _ : state)
        {
            if (!warm)
            {
                state.SkipWithError("the light and the controller did not exchange a first request");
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
