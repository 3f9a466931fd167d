// A backup of a working folder of 1,000 setup, log and job files, beside the
// "zip -r" command archiving the same folders. The backup's fixed one-second
// pause after writing is left out of its figure.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "NBackup.h"

namespace
{
// Setup files of a few kB, logs of tens of kB, job files of a few kB; text with
// the repetition real ones have, so that it compresses as they do.
struct WorkingFolder
{
    WorkingFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vqx-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        mPath = pattern;
        std::filesystem::current_path(mPath);
        for (const char* folder : {"setup", "logs", "jobs", "backups"})
            std::filesystem::create_directory(folder);
        std::mt19937 random(7);
        const auto write = [&random](const std::string& name, int lines, const char* form) {
            std::ofstream out(name);
            for (int i = 0; i < lines; ++i)
                out << form << i << "=" << random() % 100000 << "\n";
        };
        for (int i = 0; i < 300; ++i)
            write("setup/settings" + std::to_string(i) + ".xml", 60, "\t<Value valid=\"yes\" empty=\"no\">");
        for (int i = 0; i < 200; ++i)
            write("logs/category" + std::to_string(i) + ".log", 400, "12/17/2024 06:52:44.123 [SWD] Cycle: state ");
        for (int i = 0; i < 500; ++i)
            write("jobs/" + std::to_string(1000 + i) + ".job", 80, "R=");
    }
    ~WorkingFolder()
    {
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(mPath);
    }

    std::string mPath;
};

using Clock = std::chrono::steady_clock;

void BM_Backup(benchmark::State& state)
{
    WorkingFolder folder;
    NBackup backup(nullptr);
    for (auto _ : state)
    {
        const auto start = Clock::now();
        backup.Execute(0, "./backups/", "", nullptr);
        const std::chrono::duration<double> elapsed = Clock::now() - start - std::chrono::seconds(1);
        state.SetIterationTime(elapsed.count());
        std::filesystem::remove(backup.GetLastArchive());
    }
}
BENCHMARK(BM_Backup)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The reference: the zip command on the same three folders.
void BM_ZipCommand(benchmark::State& state)
{
    WorkingFolder folder;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        if (std::system("zip -r -q reference.zip setup logs jobs") != 0)
            state.SkipWithError("zip failed");
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        state.SetIterationTime(elapsed.count());
        std::filesystem::remove("reference.zip");
    }
}
BENCHMARK(BM_ZipCommand)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
} // namespace
