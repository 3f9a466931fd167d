// Cost of one NLog::Log call on the caller's thread: formatting and queueing a line.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "NLog.h"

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
BENCHMARK(BM_QueueOneLogLine);
} // namespace
