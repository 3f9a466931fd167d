#pragma once

#include "QuietStdout.h"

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

using QuietStdout = ::QuietStdout;
} // namespace DcsBench
