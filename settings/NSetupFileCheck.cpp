/*
 * Puts a check in front of the setup store's loads: a file without a usable "root" element is
 * renamed before the store reads the folder. The load functions build the path from the store's
 * root folder, run the check and then call the store's own load whatever the check found.
 */
#include "NSetupFileCheck.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "NLog.h"
#include "NSetupAddress.h"
#include "NSetupSystem.h"
#include "XMLNode.h"

namespace
{
const NLogSource gLogSource("NSetupFileCheck");
}

bool NSetupFileCheck::SetAsideIfUnreadable(const std::string& path)
{
    // With an error code exists does not throw; a path that cannot be examined counts as absent
    // and is left in place.
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return false;
    if (!XMLNode::openFileHelper(path.c_str()).getChildNode("root").isEmpty())
        return false;
    return SetAside(path);
}

bool NSetupFileCheck::SetAside(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return false;
    const std::string aside = path + ".bad";
    if (std::rename(path.c_str(), aside.c_str()) != 0)
    {
        NLog::Log(&gLogSource, NLog::LOG_SYS, NLog::LOG_ERROR,
                  "Setup file %s is unreadable and could not be set aside (%s); its settings keep their defaults.",
                  path.c_str(), std::strerror(errno));
        return false;
    }
    NLog::Log(&gLogSource, NLog::LOG_SYS, NLog::LOG_ERROR,
              "Setup file %s is unreadable; kept as %s, its settings keep their defaults.", path.c_str(),
              aside.c_str());
    return true;
}

void NSetupFileCheck::LoadParamGroup(const std::string& fileName)
{
    SetAsideIfUnreadable(NSetupSystem::mSetupSys.mRootFolder + fileName);
    NSetupSystem::LoadParamGroup(fileName);
}

void NSetupFileCheck::LoadParamGroup(const std::string& fileName, bool (*mend)(std::string& text))
{
    const std::string path = NSetupSystem::mSetupSys.mRootFolder + fileName;
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The mended text is parsed only if the file could be read and mend changed something;
    // otherwise the document stays empty.
    const XMLNode document = !file.fail() && mend(text) ? XMLNode::openText(text) : XMLNode();
    // Covers a missing file, one that needed no mending and one still unreadable after it; all
    // take the normal checked load.
    if (document.getChildNode("root").isEmpty())
    {
        LoadParamGroup(fileName);
        return;
    }
    NLog::Log(&gLogSource, NLog::LOG_SYS, NLog::LOG_WARNING,
              "Setup file %s holds element names of another form: read as ours and written back so.", path.c_str());
    // The parsed document is handed over because the file on disk still holds the unmended names.
    NSetupSystem::LoadParamGroup(fileName, document);
}

void NSetupFileCheck::Load(NSetupAddress* address)
{
    SetAsideIfUnreadable(NSetupSystem::mSetupSys.mRootFolder + address->GetFileName());
    NSetupSystem::Load(address);
}
