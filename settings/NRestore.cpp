/*
 * Restores files from a zip archive through libzip and checks archives by the same name rules.
 * RestoreBackup stops the setup stores, walks the entries in index order and gives those that pass
 * the name, folder and link checks to WriteEntry, which streams each into a temporary copy and
 * then commits it. Three parameters carry the progress: the total is set before the walk, the
 * count and the last name after each entry handled. A refused or failed entry is logged and the
 * walk goes on, whereas an archive that cannot be opened throws.
 */
#include "NRestore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "NArchiveError.h"
#include "NDynamicSetupSystem.h"
#include "NFolder.h"
#include "NLog.h"
#include "NPathText.h"
#include "NSetupFileReplace.h"
#include "NSetupSystem.h"

namespace fs = std::filesystem;

namespace
{
const NLogSource gLogSource("NRestore");

// Entry names come from outside: they reach the log only in printable form.
void LogEntry(const char* what, const std::string& name, const std::string& why)
{
    NLog::Log(&gLogSource, NLog::LOG_SYS, NLog::LOG_ERROR, "Restore %s %s: %s", what,
              NLog::GetCStyleSafeString(name).c_str(), why.c_str());
}

bool IsRestoredFolder(const std::string& name)
{
    // Only the first path part decides: "setup/a.xml" gives "setup", and a name without a slash is
    // compared whole.
    const std::string first = name.substr(0, name.find('/'));
    return first == "setup" || first == "logs" || first == "jobs" || first == "frames";
}

bool HasParentStep(const std::string& name)
{
    std::size_t start = 0;
    while (start <= name.size())
    {
        // Without a further slash find returns npos, which min turns into the end of the name, so
        // the last part is tested too.
        const std::size_t end = std::min(name.find('/', start), name.size());
        // Only a part that is exactly ".." counts: "a/../b" is caught at its second part, while
        // "a..b" and "..a" pass.
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}

bool LeavesFolder(const std::string& file)
{
    return (!file.empty() && file.front() == '/') || HasParentStep(file);
}

bool IsLinkEntry(zip_t* archive, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // An entry whose attributes cannot be read is treated as an ordinary file.
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
        return false;
    // For entries made on Unix the upper 16 bits of the attributes hold the file mode, whose type
    // bits tell a link.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// The folder the entry lands in, as the file system resolves it, must lie inside
// the working folder; a folder that is a link to elsewhere does not.
bool ResolvesInside(const std::string& name)
{
    std::error_code error;
    const fs::path base = fs::canonical(fs::current_path(error), error);
    if (error)
        return false;
    // canonical needs an existing path, so an entry whose folder is missing is refused here;
    // restoring creates no folders.
    const fs::path folder = fs::canonical((base / name).parent_path(), error);
    if (error)
        return false;
    // The closing slash keeps a sibling from matching by prefix: "/work2/" does not start with
    // "/work/".
    const std::string inside = NFolder::AddSlash(base.string());
    return NFolder::AddSlash(folder.string()).compare(0, inside.size(), inside) == 0;
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        // write may take only part of the data, so the loop moves on by what was accepted; a call
        // interrupted by a signal is simply repeated.
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}
} // namespace

NRestore::NRestore()
{
    TotalRestoreFiles.Init(0, 0, 2147483647, "TotalRestoreFiles");
    NumFilesRestored.Init(0, 0, 2147483647, "NumFilesRestored");
    FileProcessed.Init("", "FileProcessed");
}

NRestore::~NRestore() = default;

void NRestore::StopSetupStores()
{
    // The shutdown is skipped when the periodic store has already been stopped.
    if (!NSetupSystem::mSetupSys.mStop)
        NSetupSystem::ShutDown();
    NDynamicSetupSystem::StopAndDelete();
}

bool NRestore::EntriesStayInside(const std::string& path)
{
    int code = ZIP_ER_OK;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr)
        return false;
    bool inside = true;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    // The first refused entry ends the loop, so at most one is logged per archive.
    for (zip_int64_t i = 0; i < count && inside; ++i)
    {
        const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        const std::string name = raw == nullptr ? std::string() : raw;
        if (LeavesFolder(NToForwardSlashes(name)))
            LogEntry("refused", name, "the name leaves the unpacking folder");
        else if (IsLinkEntry(archive, static_cast<zip_uint64_t>(i)))
            LogEntry("refused", name, "links are not unpacked");
        else
            continue;
        inside = false;
    }
    // Discarding closes the archive without writing anything to it.
    zip_discard(archive);
    return inside;
}

void NRestore::RestoreBackup(unsigned int, std::string path, std::string, bool, bool)
{
    // Has to come before the first file is written, or a store could save its old values over it.
    // The stores stay stopped even if opening the archive then fails.
    StopSetupStores();
    int code = ZIP_ER_OK;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr)
        throw std::runtime_error(NArchiveOpenFailure(path, NZipErrorText(code)));

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    // The parameter is an int, so a larger entry count is capped at its maximum.
    if (count > 0)
        TotalRestoreFiles.SetValue(static_cast<int>(std::min<zip_int64_t>(count, 2147483647)));
    for (zip_int64_t i = 0; i < count; ++i)
    {
        const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        const std::string name = raw == nullptr ? std::string() : raw;
        // These entries leave the pass before the progress update below, so they are not counted;
        // refused entries are.
        if (name.find(".counters") != std::string::npos || name.find("toolstore") != std::string::npos)
            continue;
        // Archives made elsewhere may separate folders with backslashes.
        const std::string file = NToForwardSlashes(name);
        // The checks run on the converted name, so "..\x" is refused just as "../x" is; the log
        // shows the name as stored.
        if (LeavesFolder(file))
            LogEntry("refused", name, "the name leaves the working folder");
        else if (!file.empty() && file.back() != '/' && file.find(".csv") == std::string::npos &&
                 IsRestoredFolder(file))
        {
            if (IsLinkEntry(archive, static_cast<zip_uint64_t>(i)))
                LogEntry("refused", name, "links are not restored");
            else if (!ResolvesInside(file))
                LogEntry("refused", name, "its folder is missing or lies outside the working folder");
            else
                WriteEntry(archive, static_cast<zip_uint64_t>(i), file);
        }
        NumFilesRestored.SetValue(NumFilesRestored.GetValue() + 1);
        FileProcessed.SetValue(name);
    }
    // A failed zip_close leaves the archive open, so it still has to be discarded to free it.
    if (zip_close(archive) != 0)
    {
        NLog::Log(&gLogSource, NLog::LOG_SYS, NLog::LOG_ERROR, "Closing %s failed: %s", path.c_str(),
                  zip_strerror(archive));
        zip_discard(archive);
    }
}

void NRestore::WriteEntry(zip_t* archive, uint64_t index, const std::string& name)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size is fetched first for the comparison after unpacking; a failure of either call ends
    // in the same null check.
    zip_file_t* entry = zip_stat_index(archive, index, 0, &stat) == 0 ? zip_fopen_index(archive, index, 0) : nullptr;
    if (entry == nullptr)
    {
        LogEntry("could not read", name, zip_strerror(archive));
        return;
    }
    // Written beside the file and renamed over it only once complete, so a
    // damaged entry never leaves a cut-off file; the copy is never a link.
    const std::string copy = name + ".tmp";
    // O_TRUNC empties a copy left by an earlier run, and O_NOFOLLOW makes the open fail if the
    // copy's name is a link.
    const int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        LogEntry("could not write", name, std::strerror(errno));
        zip_fclose(entry);
        return;
    }
    // Read in pieces: the size an entry announces is not trusted with memory.
    std::vector<char> buffer(1 << 16);
    uint64_t total = 0;
    bool ok = true;
    for (;;)
    {
        const zip_int64_t read = zip_fread(entry, buffer.data(), buffer.size());
        if (read == 0)
            break;
        if (read < 0 || !WriteAll(fd, buffer.data(), static_cast<std::size_t>(read)))
        {
            ok = false;
            break;
        }
        total += static_cast<uint64_t>(read);
    }
    // The error text belongs to the entry and has to be copied before zip_fclose frees it.
    std::string error = ok ? "" : zip_file_strerror(entry);
    // The call stands before "&& ok" so that the entry and the descriptor are closed even after a
    // failure.
    ok = zip_fclose(entry) == 0 && ok;
    ok = close(fd) == 0 && ok;
    // Catches an entry that ended early without a read error; the size is compared only if the
    // archive states one.
    if (ok && (stat.valid & ZIP_STAT_SIZE) != 0 && total != stat.size)
    {
        ok = false;
        error = "its size differs from the one announced";
    }
    if (ok && !NSetupFileReplace::Commit(name, error))
        ok = false;
    if (!ok)
    {
        // Up to here only the copy was written, so removing it is all the clean-up needed.
        unlink(copy.c_str());
        LogEntry("could not write", name, error.empty() ? "damaged entry" : error);
    }
}
