#include "NSetupFileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "NLog.h"
#include "NSetupAddress.h"
#include "NSetupSystem.h"
#include "XMLNode.h"

namespace
{
const char* const kLogSource = "NSetupFileCheck";

struct SetAsideList
{
    std::mutex mLock;
    std::vector<std::string> mPaths;
};

SetAsideList& SetAsidePaths()
{
    static SetAsideList list;
    return list;
}

enum class FileState
{
    Missing,
    Readable,
    // The reason says why.
    Unreadable
};

FileState Examine(const std::string& path, std::string& reason)
{
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) != 0)
    {
        if (errno == ENOENT || errno == ENOTDIR)
            return FileState::Missing;
        reason = std::strerror(errno);
        return FileState::Unreadable;
    }
    if (!S_ISREG(status.st_mode))
    {
        reason = "no regular file";
        return FileState::Unreadable;
    }
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
    {
        reason = std::strerror(errno);
        return FileState::Unreadable;
    }
    ::close(file);
    if (!XMLNode::openFileHelper(path.c_str()).getChildNode("root").isEmpty())
        return FileState::Readable;
    reason = "no complete setup file";
    return FileState::Unreadable;
}

// Renames a whole ".tmp" copy over a file set aside, logging why and where the
// file was kept. True when the copy took the file's place.
bool TakeCopy(const std::string& path, const std::string& reason, const std::string& aside)
{
    const std::string copy = path + ".tmp";
    std::string ignored;
    if (Examine(copy, ignored) != FileState::Readable)
        return false;
    if (std::rename(copy.c_str(), path.c_str()) != 0)
    {
        NLog::Log(kLogSource, NLog::LOG_SYS, NLog::LOG_ERROR,
                  "Setup file %s is unreadable (%s); kept as %s, its copy %s could not take its place (%s).",
                  path.c_str(), reason.c_str(), aside.c_str(), copy.c_str(), std::strerror(errno));
        return false;
    }
    NLog::Log(kLogSource, NLog::LOG_SYS, NLog::LOG_WARNING,
              "Setup file %s is unreadable (%s); kept as %s, its settings come from %s, the last copy written.",
              path.c_str(), reason.c_str(), aside.c_str(), copy.c_str());
    return true;
}

bool MoveAside(const std::string& path, const std::string& reason, bool takeCopy)
{
    const std::string aside = path + ".bad";
    if (std::rename(path.c_str(), aside.c_str()) != 0)
    {
        // A load that failed for a missing file has nothing to keep.
        if (errno == ENOENT)
            return false;
        NLog::Log(kLogSource, NLog::LOG_SYS, NLog::LOG_ERROR,
                  "Setup file %s is unreadable (%s) and could not be set aside (%s); its settings keep their defaults.",
                  path.c_str(), reason.c_str(), std::strerror(errno));
        return false;
    }
    if (takeCopy && TakeCopy(path, reason, aside))
        return true;
    NLog::Log(kLogSource, NLog::LOG_SYS, NLog::LOG_ERROR,
              "Setup file %s is unreadable (%s); kept as %s, its settings keep their defaults.", path.c_str(),
              reason.c_str(), aside.c_str());
    SetAsideList& list = SetAsidePaths();
    std::lock_guard<std::mutex> lock(list.mLock);
    list.mPaths.push_back(path);
    return true;
}
} // namespace

bool NSetupFileCheck::SetAsideIfUnreadable(const std::string& path)
{
    std::string reason;
    return Examine(path, reason) == FileState::Unreadable && MoveAside(path, reason, true);
}

bool NSetupFileCheck::SetAside(const std::string& path, const std::string& reason)
{
    return MoveAside(path, reason, false);
}

void NSetupFileCheck::LoadParamGroup(const std::string& fileName)
{
    SetAsideIfUnreadable(NSetupSystem::mSetupSys.mRootFolder + fileName);
    NSetupSystem::LoadParamGroup(fileName);
}

void NSetupFileCheck::LoadParamGroup(const std::string& fileName, bool (*mend)(std::string& text))
{
    const std::string path = NSetupSystem::mSetupSys.mRootFolder + fileName;
    // Only a regular file is read here: anything else is the plain load's to refuse.
    struct stat status
    {
    };
    std::string text;
    bool read = false;
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
    {
        std::ifstream file(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        read = !file.bad() && file.is_open();
    }
    const XMLNode document = read && mend(text) ? XMLNode::openText(text) : XMLNode();
    if (document.getChildNode("root").isEmpty())
    {
        LoadParamGroup(fileName);
        return;
    }
    NLog::Log(kLogSource, NLog::LOG_SYS, NLog::LOG_WARNING,
              "Setup file %s holds element names of another form: read as ours and written back so.", path.c_str());
    NSetupSystem::LoadParamGroup(fileName, document);
}

void NSetupFileCheck::Load(NSetupAddress* address)
{
    SetAsideIfUnreadable(NSetupSystem::mSetupSys.mRootFolder + address->GetFileName());
    NSetupSystem::Load(address);
}

std::vector<std::string> NSetupFileCheck::TakeSetAside()
{
    SetAsideList& list = SetAsidePaths();
    std::lock_guard<std::mutex> lock(list.mLock);
    std::vector<std::string> paths;
    paths.swap(list.mPaths);
    return paths;
}
