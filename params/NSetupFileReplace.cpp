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
    if (!document.writeToFile(copy.c_str()))
    {
        error = Failure("Unable to write", copy);
        unlink(copy.c_str());
        return false;
    }
    // A copy that does not read back (cut short, or holding a name that is no XML
    // name) would make the next start lose the whole file: it never replaces it.
    if (XMLNode::openFileHelper(copy.c_str()).isEmpty())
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
