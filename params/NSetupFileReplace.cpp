#include "NSetupFileReplace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "XMLNode.h"

namespace
{
std::string Failure(const char* what, const std::string& path)
{
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// Flushes an open file or folder to the disk; the descriptor is closed in every case.
bool SyncAndClose(int fd)
{
    const bool synced = fsync(fd) == 0;
    const int savedErrno = errno;
    const bool closed = close(fd) == 0;
    if (!synced)
        errno = savedErrno;
    return synced && closed;
}

// Writes all bytes to a new file at path, replacing one that is there.
bool WriteAll(const std::string& path, const std::string& bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += static_cast<std::size_t>(written);
    }
    const int savedErrno = errno;
    const bool closed = close(fd) == 0;
    if (done < bytes.size())
        errno = savedErrno;
    return closed && done == bytes.size();
}

// True when the file holds exactly the bytes.
bool HoldsExactly(const std::string& path, const std::string& bytes)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // One byte more than expected, so that a longer file shows.
    std::string back(bytes.size() + 1, '\0');
    std::size_t done = 0;
    for (;;)
    {
        const ssize_t count = read(fd, back.data() + done, back.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        done += static_cast<std::size_t>(count);
        if (done == back.size())
            break;
    }
    close(fd);
    return done == bytes.size() && std::memcmp(back.data(), bytes.data(), done) == 0;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
} // namespace

bool NSetupFileReplace::Write(const XMLNode& document, const std::string& path, std::string& error)
{
    const std::string copy = path + ".tmp";
    const std::string bytes = document.toFileText();
    // Most saves at start-up write what the file already holds: rewriting it would
    // cost two flushes to the disk each for nothing. A copy left by an interrupted
    // save goes, so that no later load prefers it to the file.
    if (!bytes.empty() && document.hasValidNames() && HoldsExactly(path, bytes))
    {
        unlink(copy.c_str());
        return true;
    }
    if (bytes.empty() || !WriteAll(copy, bytes))
    {
        error = Failure("Unable to write", copy);
        unlink(copy.c_str());
        return false;
    }
    // A copy that does not read back (cut short, or holding a name that is no XML
    // name) would make the next start lose the whole file: it never replaces it.
    // The bytes on disk are compared with those written, and the names checked,
    // which is what a reader of the copy would find wrong.
    if (!HoldsExactly(copy, bytes) || !document.hasValidNames())
    {
        error = "Unable to read back " + copy;
        unlink(copy.c_str());
        return false;
    }
    if (!Commit(path, error))
    {
        unlink(copy.c_str());
        return false;
    }
    return true;
}

bool NSetupFileReplace::Commit(const std::string& path, std::string& error)
{
    const std::string copy = path + ".tmp";
    const int fd = open(copy.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 || !SyncAndClose(fd))
    {
        error = Failure("Unable to flush", copy);
        return false;
    }
    if (std::rename(copy.c_str(), path.c_str()) != 0)
    {
        error = Failure("Unable to rename", copy);
        return false;
    }
    // The rename itself only lasts a power cut once the folder is on the disk.
    const std::string folder = FolderOf(path);
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0 || !SyncAndClose(folderFd))
    {
        error = Failure("Unable to flush folder", folder);
        return false;
    }
    return true;
}
