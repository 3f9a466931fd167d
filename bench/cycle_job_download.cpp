// From the operator's job number to the ready state with the tray filled: the
// panel hands the cycle a download command, the job-download state fetches a
// 2 x 400-point job from the scripted lab host over TCP on loopback, prepares it
// for blocking and returns to READY (target: under 50 ms beside the fixed waits).
// The fixed waits are counted apart: the engine polls a waiting state every 25 ms,
// and a new host connection keeps 3000 ms before its first request (taken once,
// before measuring). The reference row is the library's floor: the same job
// fetched over the same kind of connection straight into a tray.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "../dcs/tests/DcsBenchSupport.h"
#include "../dcs/tests/DcsHostJob.h"
#include "../dcs/tests/peer/DcsPeer.h"
#include "CyclePanel.h"
#include "NBlockerCycle.h"
#include "NBlockerCycleStatus.h"
#include "NCommPreferences.h"
#include "NCycleCommand.h"
#include "NDcsConnectionToHost.h"
#include "NDcsOptions.h"
#include "NMachine.h"
#include "NPreferences.h"
#include "NSetupSystem.h"
#include "NTray.h"
#include "READY.h"

namespace
{
const int POINTS = 400;
const char* const JOB = "4711";

// A working folder with the factory set and a machine in simulation.
class Workshop
{
public:
    Workshop() : mHost(nullptr)
    {
        setenv("LIBCAMERA_LOG_LEVELS", "*:ERROR", 0);
        std::filesystem::copy(std::filesystem::path(VQX_SOURCE_DIR) / "install", ".",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
        std::filesystem::create_directories("setup");
        std::filesystem::create_directories("logs");
        std::filesystem::create_directories("hostjobs");
        {
            std::FILE* file = std::fopen("setup/machine.xml", "wb");
            std::fputs("<?xml version=\"1.0\"?>\n<root><hardware><SimulationMode valid=\"yes\" "
                       "empty=\"no\">true</SimulationMode></hardware></root>\n",
                       file);
            std::fclose(file);
        }
        NSetupSystem::mSetupSys.mRootFolder = "setup/";
        DcsHostJob::Packet(POINTS)->WritePacket("hostjobs/" + std::string(JOB) + ".job", false);
        mHost = std::make_unique<DcsPeer::Peer>(
            "host", std::vector<std::string>{"--listen", "0", "--jobs", "hostjobs", "--sessions", "2"});
        mPort = mHost->ListeningPort();
        // The host prints every packet it exchanges; unread, its output pipe fills
        // after a few jobs and the host stops answering in the middle of one.
        mDrain = std::thread([this] {
            while (mHost->WaitFor("DONE", 3600 * 1000))
            {
            }
        });
        mMachine = std::make_unique<NMachine>(false);
    }

    ~Workshop()
    {
        mHost->Process().Kill(SIGKILL);
        mDrain.join();
        mMachine.reset();
        NSetupSystem::ShutDown();
        NSetupSystem::mSetupSys.mStop = false;
    }

    // The Ethernet settings of a device of the scripted host.
    NDcsOptions* Ethernet()
    {
        NDcsOptions* ethernet = mMachine->mPreferences->mCommPreferences->mEthernetOptions;
        ethernet->DcsRoleType.GoToID(NDcsOptions::ROLE_DEVICE, NListParam::CHANGE_SELECTED);
        ethernet->Connection.GoToID(NDcsOptions::CONNECTION_REMOTE, NListParam::CHANGE_SELECTED);
        ethernet->IpAddress.SetValue("127.0.0.1");
        ethernet->Port.SetValue(mPort);
        ethernet->PortEnabled.SetValue(true);
        return ethernet;
    }

    std::unique_ptr<DcsPeer::Peer> mHost;
    std::thread mDrain;
    unsigned short mPort = 0;
    std::unique_ptr<NMachine> mMachine;
};

bool Ready(NBlockerCycleStatus* status, NJob::NTray& tray)
{
    return status->CycleState.GetValue() == "READY" && tray.JobDataReady.GetValue();
}

} // namespace

void JobNumberToReadyWithTrayFilled(benchmark::State& state)
{
    DcsBench::LogFolder folder;
    DcsBench::QuietStdout quiet;
    Workshop shop;
    shop.Ethernet();
    NJob::NTray tray;
    auto* status = new NBlockerCycleStatus(shop.mMachine->mPreferences);
    status->mTray = &tray;
    NMachine* machine = shop.mMachine.get();
    {
        NBlockerCycle cycle(new NBlockerCycleStates::READY(status, machine, false), status, machine);
        CyclePanel panel(cycle.GetMessage());
        cycle.Resume();
        NCycleCommand* command = cycle.GetCommand();
        auto download = [&] {
            tray.JobDataReady.SetValue(false);
            command->stringParameterA.SetValue(JOB);
            cycle.SendCommand(DownloadJob, true);
            const bool done = Eventually([&] { return !command->newCommand.GetValue() && Ready(status, tray); },
                                         std::chrono::seconds(60));
            if (!done || !panel.Questions().empty())
                state.SkipWithError("job not downloaded");
            return done;
        };
        // The first download makes the connection and keeps its gap before the request.
        const auto first = std::chrono::steady_clock::now();
        if (!Eventually([&] { return status->CycleState.GetValue() == "READY"; }) || !download())
            return;
        const double firstMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first).count();
        for (auto _ : state)
            if (!download())
                break;
        state.counters["first_download_ms"] = firstMs;
        state.counters["fixed_request_gap_ms"] = 3000;
        state.counters["fixed_poll_wait_max_ms"] = 25;
        state.SetLabel("target < 50 ms + fixed waits");
    }
}
BENCHMARK(JobNumberToReadyWithTrayFilled)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

void ReferenceHostExchangeIntoTray(benchmark::State& state)
{
    DcsBench::LogFolder folder;
    DcsBench::QuietStdout quiet;
    Workshop shop;
    NDcsOptions* ethernet = shop.Ethernet();
    NDcsEnvironment env;
    env.mConnectionType = NDcsOptions::CONNECTION_REMOTE;
    env.mAddress = "127.0.0.1";
    env.mPort = std::to_string(shop.mPort);
    env.mRequestGapMs = 0;
    NDcsConnectionToHost connection(env, ethernet);
    connection.InitIOForConnectionToHost();
    connection.InitializeIfNeeded();
    NJob::NTray tray;
    for (auto _ : state)
        connection.DownloadJob(JOB, &tray, nullptr, nullptr, nullptr, false, "");
    if (tray.RightLens.EdgeShape.NumPoints.GetValue() != POINTS)
        state.SkipWithError("job not downloaded");
    state.SetLabel("floor: the host exchange and the parse alone");
}
BENCHMARK(ReferenceHostExchangeIntoTray)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
