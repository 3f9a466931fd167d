#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

// Helpers of the DCS benchmarks (no test framework).
namespace DcsBench
{
// The working folder, and so the log folder, is a fresh temporary one.
class LogFolder
{
public:
    LogFolder() : mPrevious(std::filesystem::current_path())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vqx-bench-dcs-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            mFolder = pattern;
        std::filesystem::current_path(mFolder.empty() ? mPrevious : std::filesystem::path(mFolder));
    }
    ~LogFolder()
    {
        std::filesystem::current_path(mPrevious);
        // The log writer may still append; what it leaves goes with the folder.
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }
    LogFolder(const LogFolder&) = delete;
    LogFolder& operator=(const LogFolder&) = delete;

private:
    std::filesystem::path mPrevious;
    std::string mFolder;
};

// Standard output (the trace coder's progress lines) goes to /dev/null while measuring.
class QuietStdout
{
public:
    QuietStdout()
    {
        std::fflush(stdout);
        mSaved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        dup2(mSaved, 1);
        close(mSaved);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int mSaved;
};
} // namespace DcsBench
