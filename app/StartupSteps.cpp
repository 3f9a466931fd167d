/*
 * Settles the working folder, counts unfinished start-ups and sets a failing setup aside. main
 * applies WorkingFolderFor first, because the log and setup paths used afterwards are relative to
 * the current folder. CountStartup then gives the count that decides whether main calls
 * RecoverSetup, which has to happen before the machine is built. These steps share no state in
 * memory; what passes from one run to the next lies in files.
 */
#include "StartupSteps.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace VelquoStartup
{
const char* const kStartupLog = "logs//StartupLog.log";
const char* const kInstallFolder = "/opt/kestova/velquo/";

namespace
{
const char* const kSetup = "setup";
const char* const kSetupError = "setup_Error";
const char* const kMachineFile = "machine.xml";

// Writes the text through a temporary file that replaces the target once it is on
// disk, so that a crash leaves either the old or the new content.
bool WriteWhole(const fs::path& target, const std::string& content)
{
    // The temporary file sits beside its target so that the rename stays within one file system;
    // it would fail across two.
    const fs::path temporary = target.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t written = 0;
    // write may take only part of the data: if it takes 4096 of 5000 bytes, the next round starts
    // at offset 4096 with 904 left. Empty content skips the loop and gives an empty file.
    while (written < content.size())
    {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    // The fsync has to precede the rename, or a power cut could leave the target's name on data
    // that never reached the disk.
    const bool ok = written == content.size() && ::fsync(fd) == 0;
    ::close(fd);
    std::error_code error;
    if (ok)
        fs::rename(temporary, target, error);
    if (!ok || error)
    {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}
} // namespace

std::optional<std::string> WorkingFolderFor(const std::string& currentFolder)
{
    if (currentFolder.find("opt/kestova/velquo") == std::string::npos)
        return std::nullopt;
    return std::string(kInstallFolder);
}

// The first unfinished start writes 0, the second 1, and the fifth in a row reaches 4, which is
// kRecoveryCount. An empty file reads as 0 and so gives 1.
long CountStartup()
{
    long value = 0;
    std::ifstream in(kStartupLog, std::ios::binary);
    if (in)
    {
        const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        value = std::strtol(content.c_str(), nullptr, 10) + 1;
    }
    in.close();
    std::ofstream out(kStartupLog, std::ios::binary | std::ios::trunc);
    out << value;
    return value;
}

bool RecoverSetup()
{
    std::error_code error;
    if (fs::exists(kSetupError, error))
    {
        // The older error folder stays for whoever looks into the failures; only its
        // name changes, so that the rename below cannot fail on it.
        int n = 1;
        // With "setup_Error_1" and "setup_Error_2" present, the loop stops at 3.
        while (fs::exists(std::string(kSetupError) + "_" + std::to_string(n), error))
            ++n;
        const std::string keptAs = std::string(kSetupError) + "_" + std::to_string(n);
        fs::rename(kSetupError, keptAs, error);
        if (error)
        {
            std::printf("Recovery: cannot keep %s as %s: %s; the setup stays in place\n", kSetupError, keptAs.c_str(),
                        error.message().c_str());
            return false;
        }
    }
    if (fs::exists(kSetup, error))
    {
        fs::rename(kSetup, kSetupError, error);
        if (error)
        {
            std::printf("Recovery: cannot move %s to %s: %s; the setup stays in place\n", kSetup, kSetupError,
                        error.message().c_str());
            return false;
        }
    }
    // The old setup is already aside here, so a later failure leaves the new folder without its
    // machine file and moves nothing back.
    fs::create_directories(kSetup, error);
    if (error)
    {
        std::printf("Recovery: cannot create %s: %s\n", kSetup, error.message().c_str());
        return false;
    }
    const fs::path source = fs::path(kSetupError) / kMachineFile;
    std::ifstream in(source, std::ios::binary);
    if (!in)
    {
        // Without the old machine file the machine starts from its factory values.
        std::printf("Recovery: no %s to keep\n", source.c_str());
        return false;
    }
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || !WriteWhole(fs::path(kSetup) / kMachineFile, content))
    {
        std::printf("Recovery: cannot copy %s to %s\n", source.c_str(), kSetup);
        return false;
    }
    return true;
}

std::optional<long> ParseWholeNumber(const std::string& line)
{
    const char* start = line.c_str();
    while (*start == ' ' || *start == '\t' || *start == '\r')
        ++start;
    if (*start == '\0')
        return std::nullopt;
    // strtol leaves errno alone on success, so an old ERANGE would otherwise reject a valid
    // number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(start, &end, 10);
    if (end == start || errno == ERANGE)
        return std::nullopt;
    // strtol skips leading blanks itself, but takes none in the middle ("- 3").
    if (start[0] == '+' || start[0] == '-')
        if (start[1] < '0' || start[1] > '9')
            return std::nullopt;
    // A '\r' may remain from a line ending in "\r\n", so "42\r" gives 42, while "12 3" stops at
    // the '3' and is refused.
    while (*end == ' ' || *end == '\t' || *end == '\r')
        ++end;
    if (*end != '\0')
        return std::nullopt;
    return value;
}
} // namespace VelquoStartup

void DebugPrint(int n)
{
    std::printf("%d\n", n);
}
