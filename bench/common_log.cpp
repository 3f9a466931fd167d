// Cost of one NLog::Log call on the caller's thread (formatting and queueing a line)
// beside the floor of formatting the same line alone, and a 10-second flood from
// several threads that shows the queue's bound holding resident memory.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "NLog.h"
#include "ProcessMemory.h"

namespace
{
std::string gFolder;

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
}

// The writer appends to "logs/" below the working folder: keep that out of the caller's folder.
void EnterTemporaryFolder()
{
    if (!gFolder.empty())
        return;
    char pattern[] = "/tmp/vqx_bench_log_XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0)
        std::abort();
    gFolder = pattern;
    std::atexit(RemoveFolder);
}

void BM_QueueOneLogLine(benchmark::State& state)
{
    EnterTemporaryFolder();
    const NLogSource source("Bench");
    int value = 0;
    for (auto _ : state)
        NLog::Log(&source, NLog::LOG_CYCLE, NLog::LOG_INFO, "value=%d state=%s", ++value, "ready");
}
BENCHMARK(BM_QueueOneLogLine)->Repetitions(5)->ReportAggregatesOnly(true);

// The floor: the same text formatted into a buffer, time stamp included, nothing queued.
void BM_FormatLineOnly(benchmark::State& state)
{
    char line[2048];
    int value = 0;
    for (auto _ : state)
    {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        const int size = std::snprintf(line, sizeof line, "%ld.%03ld [USR] Bench: value=%d state=%s\n",
                                       static_cast<long>(now.tv_sec), now.tv_nsec / 1000000, ++value, "ready");
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_FormatLineOnly)->Repetitions(5)->ReportAggregatesOnly(true);

// Four threads log as fast as they can for 10 s; the counters give the resident
// memory before and after and the lines offered per second.
void BM_TenSecondFlood(benchmark::State& state)
{
    EnterTemporaryFolder();
    const NLogSource warmUp("Flood");
    NLog::Log(&warmUp, NLog::LOG_THROUGHPUT, NLog::LOG_INFO, "start");
    const double before = vqxtest::ResidentKb() / 1024.0;
    std::atomic<long> lines{0};
    for (auto _ : state)
    {
        std::atomic<bool> stop{false};
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t)
            writers.emplace_back([&stop, &lines, t] {
                const NLogSource source("Flood" + std::to_string(t));
                long count = 0;
                while (!stop)
                {
                    NLog::Log(&source, NLog::LOG_THROUGHPUT, NLog::LOG_DEBUG, "flood line %ld of writer %d", ++count,
                              t);
                }
                lines += count;
            });
        std::this_thread::sleep_for(std::chrono::seconds(10));
        stop = true;
        for (auto& writer : writers)
            writer.join();
    }
    state.counters["rss_before_MiB"] = before;
    state.counters["rss_after_MiB"] = vqxtest::ResidentKb() / 1024.0;
    state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(lines.load()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TenSecondFlood)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
} // namespace
