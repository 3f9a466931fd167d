// Start-up of the machine application in simulation: from the start of the process
// to the ready state of the cycle (the machine start-up state deletes the start-up
// counter file when it has finished), with the panel published on the run's RabbitMQ
// node. The start-up holds three fixed sleeps on its way: 3 s before anything is
// built (it waits for the services of the board), the 1 s pause of the first call
// of the parameter-to-panel broker while the panel is built, and the machine
// start-up state's 2 s pause before it deletes the counter file. A start that takes
// the daily backup (the first one in a folder without a backup of the last day)
// holds a fourth: the backup's 1 s wait after it has closed its archive. They are
// reported apart, and the target (under 1 s) is for the rest, for the first start
// after the factory restore (first_minus_fixed_sleeps_ms) and for the later starts
// (later_minus_fixed_sleeps_ms).
// Beside it the references: starting and reaping /bin/true, and a program that ends
// at once but links every shared library Velquo links (their loading and set-up
// before main, which every start of Velquo pays: the floor beside the fixed sleeps). Peak memory (VmHWM) of
// Velquo in that run, and of the I/O controller's whole assembly on the simulated
// bus (vqx_plc_sim: nuvrel-plc itself needs the machine's I2C bus) connected to the
// run's mosquitto.
// Run: bash scripts/with-brokers.sh build/ci/bench/bench_cycle_startup

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "ProcessMemory.h"
#include "StreamPortLock.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace
{
const double kFixedSleepMs = 3000.0 + 1000.0 + 2000.0;
const double kBackupWaitMs = 1000.0;

// A program started in the folder with its output thrown away.
pid_t Spawn(const std::vector<std::string>& argv, const fs::path& folder, int input = -1)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (input >= 0)
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    fs::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    return pid;
}

int Reap(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    return status;
}

size_t CountBackups(const fs::path& folder)
{
    std::error_code ignored;
    size_t count = 0;
    for (fs::directory_iterator entry(folder / "backups", ignored), end; !ignored && entry != end;
         entry.increment(ignored))
        count += entry->path().extension() == ".zip" ? 1 : 0;
    return count;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit)
{
    const auto end = Clock::now() + limit;
    while (!condition())
    {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct Folder
{
    Folder()
    {
        const char* host = std::getenv("VQX_TEST_AMQP_HOST");
        const char* port = std::getenv("VQX_TEST_AMQP_PORT");
        if (host == nullptr || port == nullptr)
            throw std::runtime_error("VQX_TEST_AMQP_HOST/PORT not set: run through scripts/with-brokers.sh");
        setenv("UXWIRE_AMQP_URL", (std::string("amqp://") + host + ":" + port + "/").c_str(), 1);
        setenv("LIBCAMERA_LOG_LEVELS", "*:ERROR", 0);
        std::string pattern = (fs::temp_directory_path() / "vqx-bench-startup-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder");
        path = pattern;
        fs::copy(fs::path(VQX_SOURCE_DIR) / "install", path, fs::copy_options::recursive);
        fs::create_directories(path / "logs");
        std::ofstream(path / "setup/machine.xml", std::ios::binary)
            << "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<root><hardware><SimulationMode valid=\"yes\" "
               "empty=\"no\">true</SimulationMode></hardware></root>\n";
        // A first start in the command-line mode restores the factory process data,
        // so that the measured starts do not stop on the question about it.
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("pipe failed");
        const pid_t pid = Spawn({velquo, "--cmd"}, path, fds[0]);
        close(fds[0]);
        (void)!write(fds[1], "0\n", 2);
        close(fds[1]);
        Reap(pid);
    }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    const std::string velquo = VQX_BINARY_DIR "/app/Velquo";
    fs::path path;
};

void BM_VelquoStartupToReady(benchmark::State& state)
{
    // Velquo streams on the pages' fixed ports: the tests' machine-wide lock keeps a
    // test run beside the benchmark from finding them taken.
    vqxtest::StreamPortLock portLock;
    portLock.SetUp();
    Folder folder;
    const fs::path counter = folder.path / "logs/StartupLog.log";
    std::vector<double> starts;
    std::vector<double> sleeps;
    long peak = 0;
    for (auto _ : state)
    {
        const size_t backups = CountBackups(folder.path);
        const auto start = Clock::now();
        const pid_t pid = Spawn({folder.velquo}, folder.path);
        // The counter file is written at the start of the run and deleted once the
        // machine start-up has finished.
        const bool ready = WaitUntil([&] { return fs::exists(counter); }, std::chrono::seconds(60)) &&
                           WaitUntil([&] { return !fs::exists(counter); }, std::chrono::seconds(120));
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.SetIterationTime(ms / 1000.0);
        peak = std::max(peak, vqxtest::PeakKb(pid));
        kill(pid, SIGTERM);
        Reap(pid);
        if (!ready)
        {
            state.SkipWithError("Velquo did not reach the ready state");
            return;
        }
        starts.push_back(ms);
        sleeps.push_back(kFixedSleepMs + (CountBackups(folder.path) > backups ? kBackupWaitMs : 0.0));
    }
    // The first start in the folder takes the daily backup and finds no stored
    // hashes of the factory codes; the later ones find what the first left.
    double later = 0;
    double laterSleeps = 0;
    for (size_t i = 1; i < starts.size(); ++i)
    {
        later += starts[i];
        laterSleeps += sleeps[i];
    }
    const double laterCount = static_cast<double>(std::max<size_t>(1, starts.size() - 1));
    later /= laterCount;
    laterSleeps /= laterCount;
    state.counters["first_ready_ms"] = starts.front();
    state.counters["later_ready_ms"] = later;
    state.counters["first_fixed_sleeps_ms"] = sleeps.front();
    state.counters["later_fixed_sleeps_ms"] = laterSleeps;
    state.counters["first_minus_fixed_sleeps_ms"] = starts.front() - sleeps.front();
    state.counters["later_minus_fixed_sleeps_ms"] = later - laterSleeps;
    state.counters["target_ms"] = 1000;
    state.counters["velquo_vmhwm_kb"] = static_cast<double>(peak);
}
BENCHMARK(BM_VelquoStartupToReady)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

// The I/O controller's assembly on the simulated bus, connected to the run's
// mosquitto: its peak memory once it is up and has run a while.
void BM_PlcAssemblyPeakMemory(benchmark::State& state)
{
    const char* port = std::getenv("VQX_TEST_MQTT_PORT");
    if (port == nullptr)
    {
        state.SkipWithError("VQX_TEST_MQTT_PORT not set: run through scripts/with-brokers.sh");
        return;
    }
    long peak = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        vqxtest::ChildProcess plc({VQX_BINARY_DIR "/plc/vqx_plc_sim", "--mqtt-port", port}, true);
        std::optional<std::string> line;
        while ((line = plc.ReadLine(std::chrono::seconds(60))) && *line != "ready")
        {
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (!line)
        {
            state.SkipWithError("the controller's assembly did not start");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        peak = std::max(peak, vqxtest::PeakKb(plc.Pid()));
    }
    state.counters["plc_vmhwm_kb"] = static_cast<double>(peak);
}
BENCHMARK(BM_PlcAssemblyPeakMemory)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Reference: a trivial process started and reaped.
void BM_ReferenceStartTrue(benchmark::State& state)
{
    for (auto _ : state)
    {
        const auto start = Clock::now();
        const pid_t pid = Spawn({"/bin/true"}, fs::current_path());
        Reap(pid);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_ReferenceStartTrue)->UseManualTime()->Unit(benchmark::kMillisecond);

// Floor: a process with Velquo's shared libraries that ends at once, started and reaped.
void BM_FloorVelquoLibraries(benchmark::State& state)
{
    for (auto _ : state)
    {
        const auto start = Clock::now();
        const pid_t pid = Spawn({VQX_BINARY_DIR "/bench/bench_velquo_libraries"}, fs::current_path());
        Reap(pid);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_FloorVelquoLibraries)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);
} // namespace
