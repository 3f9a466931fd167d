// The job history's look at a "savedJobs" folder of 10,000 job files: the scan
// and the rebuild of both lists (done at start-up and after a deletion), beside
// the floor of the same listing with one status call per file.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "NFolder.h"
#include "NJobStoragePreferences.h"

namespace
{
constexpr int kJobs = 10000;

// A working folder holding "savedJobs" with the job files, a tenth of them protected.
struct JobFolder
{
    JobFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vqx-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        mPath = pattern;
        std::filesystem::current_path(mPath);
        std::filesystem::create_directory("savedJobs");
        for (int i = 0; i < kJobs; ++i)
        {
            const std::string name =
                "savedJobs/" + std::to_string(100000 + (i * 7919) % kJobs) + (i % 10 == 0 ? "_p.job" : ".job");
            std::ofstream(name) << "REQ=JOB\r\nJOB=" << i << "\r\n";
        }
    }
    ~JobFolder()
    {
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(mPath);
    }

    std::string mPath;
};

// The history prints a line per rebuild; the benchmark's table stays readable.
class QuietStandardOutput
{
public:
    QuietStandardOutput() : mSaved(dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietStandardOutput()
    {
        std::fflush(stdout);
        dup2(mSaved, STDOUT_FILENO);
        close(mSaved);
    }

private:
    int mSaved;
};

void BM_JobHistoryScanAndLists(benchmark::State& state)
{
    JobFolder jobs;
    NJobStoragePreferences history(nullptr);
    NFolder folder("savedJobs");
    {
        QuietStandardOutput quiet;
        for (auto _ : state)
        {
            folder.ScanForFiles();
            const std::map<std::string, int64_t>& ages = folder.GetFileAges();
            history.UpdateLists(std::map<std::string, long>(ages.begin(), ages.end()));
            benchmark::DoNotOptimize(history.mNumberList.data());
        }
    }
    state.counters["jobs"] = static_cast<double>(history.mDateList.size());
}
BENCHMARK(BM_JobHistoryScanAndLists)->Unit(benchmark::kMillisecond);

// The reference: the same folder listed with one status call per file.
void BM_BareListingWithStatus(benchmark::State& state)
{
    JobFolder jobs;
    for (auto _ : state)
    {
        int count = 0;
        DIR* dir = opendir("savedJobs");
        while (const dirent* entry = readdir(dir))
        {
            struct stat info
            {
            };
            const std::string path = std::string("savedJobs/") + entry->d_name;
            if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                ++count;
        }
        closedir(dir);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_BareListingWithStatus)->Unit(benchmark::kMillisecond);
} // namespace
