#include "NSetupFileCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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
} // namespace

bool NSetupFileCheck::SetAsideIfUnreadable(const std::string& path)
{
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) != 0)
    {
        // A missing file is no damage: its settings start from their defaults.
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        return SetAside(path, std::strerror(errno));
    }
    if (!S_ISREG(status.st_mode))
        return SetAside(path, "no regular file");
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        return SetAside(path, std::strerror(errno));
    ::close(file);
    if (XMLNode::openFileHelper(path.c_str()).getChildNode("root").isEmpty())
        return SetAside(path, "no complete setup file");
    return false;
}

bool NSetupFileCheck::SetAside(const std::string& path, const std::string& reason)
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
    NLog::Log(kLogSource, NLog::LOG_SYS, NLog::LOG_ERROR,
              "Setup file %s is unreadable (%s); kept as %s, its settings keep their defaults.", path.c_str(),
              reason.c_str(), aside.c_str());
    SetAsideList& list = SetAsidePaths();
    std::lock_guard<std::mutex> lock(list.mLock);
    list.mPaths.push_back(path);
    return true;
}

void NSetupFileCheck::LoadParamGroup(const std::string& fileName)
{
    SetAsideIfUnreadable(NSetupSystem::mSetupSys.mRootFolder + fileName);
    NSetupSystem::LoadParamGroup(fileName);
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
