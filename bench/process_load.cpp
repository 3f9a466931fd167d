// The process data's load sequence on the shipped factory set (target: under
// 50 ms): a first start in a fresh working folder, which copies the process file
// and makes the tool store's assembly, and a later start. The reference reads
// and parses the same files with the XML reader alone, the floor of any load.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "NLogSource.h"
#include "NProcessData.h"
#include "NSetupSystem.h"
#include "QuietStdout.h"
#include "XMLNode.h"

namespace
{
namespace fs = std::filesystem;

// A fresh working folder holding a copy of the install tree; the process data
// reads fixed paths below the working folder.
fs::path FreshWorkingFolder()
{
    std::string pattern = (fs::temp_directory_path() / "vqx-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return fs::path();
    fs::copy(fs::path(VQX_SOURCE_DIR) / "install", pattern, fs::copy_options::recursive);
    fs::create_directory(fs::path(pattern) / "logs");
    fs::current_path(pattern);
    NSetupSystem::mSetupSys.mRootFolder = "./setup/";
    return pattern;
}

void Leave(const fs::path& folder)
{
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(folder);
}

void BM_LoadSequenceFirstStart(benchmark::State& state)
{
    const NLogSource log("Machine");
    QuietStdout quiet;
    for (auto _ : state)
    {
        state.PauseTiming();
        const fs::path folder = FreshWorkingFolder();
        state.ResumeTiming();
        {
            NProcessData data;
            data.Load(&log);
            benchmark::DoNotOptimize(data.GetToolStore());
        }
        state.PauseTiming();
        Leave(folder);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadSequenceFirstStart)->Unit(benchmark::kMillisecond);

void BM_LoadSequenceLaterStart(benchmark::State& state)
{
    const NLogSource log("Machine");
    QuietStdout quiet;
    const fs::path folder = FreshWorkingFolder();
    {
        NProcessData first;
        first.Load(&log);
    }
    for (auto _ : state)
    {
        NProcessData data;
        data.Load(&log);
        benchmark::DoNotOptimize(data.GetToolStore());
    }
    Leave(folder);
}
BENCHMARK(BM_LoadSequenceLaterStart)->Unit(benchmark::kMillisecond);

// Reference: parsing every file a later start reads, nothing else.
void BM_ParseSameFilesReference(benchmark::State& state)
{
    const NLogSource log("Machine");
    QuietStdout quiet;
    const fs::path folder = FreshWorkingFolder();
    {
        NProcessData first;
        first.Load(&log);
    }
    std::vector<std::string> files;
    for (const char* dir : {"setup", "defaults"})
    {
        for (const auto& entry : fs::recursive_directory_iterator(dir))
        {
            if (entry.is_regular_file() && entry.path().extension() == ".xml")
                files.push_back(entry.path().string());
        }
    }
    for (auto _ : state)
    {
        for (const std::string& file : files)
            benchmark::DoNotOptimize(XMLNode::openFileHelper(file.c_str()).nChildNode());
    }
    state.counters["files"] = static_cast<double>(files.size());
    Leave(folder);
}
BENCHMARK(BM_ParseSameFilesReference)->Unit(benchmark::kMillisecond);
} // namespace
