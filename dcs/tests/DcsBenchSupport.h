#pragma once

#include "QuietStdout.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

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

// Each line of a frame's records (the text between FS and RS) cut plainly at
// its line end and its first '=': line(label, values, whether there is a '=').
template <class Line>
void ForEachRecordLine(std::string_view records, Line line)
{
    for (std::size_t at = 0; at < records.size();)
    {
        std::size_t stop = records.find("\r\n", at);
        if (stop == std::string_view::npos)
            stop = records.size();
        const std::string_view text = records.substr(at, stop - at);
        at = stop + 2;
        const std::size_t equals = text.find('=');
        const bool valued = equals != std::string_view::npos;
        line(text.substr(0, equals), valued ? text.substr(equals + 1) : std::string_view(), valued);
    }
}
} // namespace DcsBench
