// Loading and saving a checksummed setup file of 2,000 and 4,000 parameters: groups
// of 20 integer parameters, linked as the material and tool owners link theirs.
// The floor is parsing the same file with pugixml alone.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "NDynamicSetupFile.h"
#include "NIntParam.h"
#include "NParamGroup.h"

namespace
{
constexpr int kParamsPerGroup = 20;

// glibc hands the top of the heap back to the system once more than 128 KiB of it
// is free, and serves blocks above a threshold that moves with what was freed last
// from fresh mappings, so whether a loop pays for fresh pages depends on what ran
// before it in the process. Both are kept out of reach before the first row runs:
// every row works on memory the process already holds, the store's rows and the
// pugixml floor alike, as the program does once it has read its stores.
const bool kHeapKept = mallopt(M_TRIM_THRESHOLD, 1 << 30) == 1 && mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1;

// The CPU time of this thread, as the benchmark's own CPU column counts it.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The parameters' names, made once: owners name theirs with literals.
const std::vector<std::string>& ParamNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> made;
        for (int i = 0; i < kParamsPerGroup; ++i)
            made.push_back("Value" + std::to_string(i));
        return made;
    }();
    return names;
}

class Entry : public NUtils::NParamGroup
{
public:
    explicit Entry(NUtils::NParamGroup* parent) : NParamGroup("Entry", parent, 0), mParams(kParamsPerGroup)
    {
        for (int i = 0; i < kParamsPerGroup; ++i)
        {
            mParams[i].Init(i, 0, 100000, ParamNames()[i]);
            Add(&mParams[i]);
        }
    }

    std::vector<NIntParam> mParams;
};

struct Library
{
    explicit Library(int params)
    {
        for (int i = 0; i < params / kParamsPerGroup; ++i)
            mEntries.push_back(std::make_unique<Entry>(&mRoot));
    }

    NUtils::NParamGroup mRoot{"root", nullptr, 0};
    std::vector<std::unique_ptr<Entry>> mEntries;
};

// A fresh folder that is also the working folder, so that the store's log lines
// ("logs/" below the working folder) stay out of the caller's folder.
std::string TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vqx-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        return std::string();
    std::filesystem::current_path(pattern);
    return pattern;
}

// Writes the file once so that loading has something to read.
void WriteFile(const std::string& path, int params)
{
    Library library(params);
    NDynamicSetupFile file(path, "");
    for (auto& entry : library.mEntries)
        file.Add(entry.get());
    file.Save(false);
}

void BM_LoadAndMerge(benchmark::State& state)
{
    const std::string folder = TempFolder();
    const std::string path = folder + "/store.xml";
    WriteFile(path, static_cast<int>(state.range(0)));
    // The owners' groups are built once: building them is not the store's work. Each
    // file unlinks its items from them when it goes.
    Library library(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        NDynamicSetupFile file(path, "");
        file.Load();
        for (auto& entry : library.mEntries)
            file.Merge(entry.get());
        benchmark::DoNotOptimize(file.IsFileLoaded());
    }
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadAndMerge)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The floor: the same file read into a document by pugixml, the plainest way.
pugi::xml_parse_status ParseWithPugixml(const std::string& path)
{
    pugi::xml_document document;
    return document.load_file(path.c_str(), pugi::parse_default | pugi::parse_declaration | pugi::parse_fragment)
        .status;
}

// The same as the program loads a store it has not read before, in the owners'
// order: the file loaded, then each group built (its parameters made, initialised
// and linked to the root) and merged. Store and groups stay for the program's
// life, so taking them down is left out of the timing.
//
// Each pass also parses the file with pugixml, outside the timing, and the row
// prints that floor ("parse_ms") and the ratio to it ("x_parse") from the same
// passes: on the shared machine this row took 0.38 ms in one run and 0.53 ms in the
// next, and the parse row alone 0.054 to 0.095 ms, so a ratio of rows measured
// apart swung with the load. The first parse after the take-down meets caches the
// take-down filled and is not counted; the next ones are the parse's warm steady
// state, as in the parse row's own loop.
constexpr int kWarmParses = 3;
void BM_BuildLoadAndMerge(benchmark::State& state)
{
    const std::string folder = TempFolder();
    const std::string path = folder + "/store.xml";
    const int params = static_cast<int>(state.range(0));
    WriteFile(path, params);
    double buildSeconds = 0;
    double parseSeconds = 0;
    for (auto _ : state)
    {
        const double built = ThreadSeconds();
        auto library = std::make_unique<Library>(0);
        auto file = std::make_unique<NDynamicSetupFile>(path, "");
        file->Load();
        for (int i = 0; i < params / kParamsPerGroup; ++i)
        {
            library->mEntries.push_back(std::make_unique<Entry>(&library->mRoot));
            file->Merge(library->mEntries.back().get());
        }
        benchmark::DoNotOptimize(file->IsFileLoaded());
        buildSeconds += ThreadSeconds() - built;
        state.PauseTiming();
        // The file's items leave the parameters' lists before the parameters go.
        file.reset();
        library.reset();
        benchmark::DoNotOptimize(ParseWithPugixml(path));
        const double parsed = ThreadSeconds();
        for (int i = 0; i < kWarmParses; ++i)
            benchmark::DoNotOptimize(ParseWithPugixml(path));
        parseSeconds += (ThreadSeconds() - parsed) / kWarmParses;
        state.ResumeTiming();
    }
    state.counters["parse_ms"] = parseSeconds * 1e3 / static_cast<double>(state.iterations());
    state.counters["x_parse"] = buildSeconds / parseSeconds;
    state.SetLabel(kHeapKept ? "target x_parse <= 4" : "target x_parse <= 4; heap thresholds not set");
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_BuildLoadAndMerge)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_ParseWithPugixmlOnly(benchmark::State& state)
{
    const std::string folder = TempFolder();
    const std::string path = folder + "/store.xml";
    WriteFile(path, static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseWithPugixml(path));
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ParseWithPugixmlOnly)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_SaveAfterOneChange(benchmark::State& state)
{
    const std::string folder = TempFolder();
    const std::string path = folder + "/store.xml";
    Library library(2000);
    NDynamicSetupFile file(path, "");
    for (auto& entry : library.mEntries)
        file.Add(entry.get());
    int value = 0;
    for (auto _ : state)
    {
        library.mEntries[50]->mParams[7].SetValue(++value % 1000);
        file.Save(true);
    }
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveAfterOneChange)->Unit(benchmark::kMillisecond);
} // namespace
