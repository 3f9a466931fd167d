#include "NSetupFile.h"

#include "NSetupAddress.h"
#include "NXmlSetupParser.h"

NSetupFile::NSetupFile(std::string fileName) : NSetupGroup("root"), mFileName(std::move(fileName)) {}

NSetupFile::~NSetupFile() = default;

void NSetupFile::Read(const std::string& path)
{
    NXmlSetupParser parser;
    NSetupAddress address(path + ":/");
    parser.Read(path, this, &address);
}

NSetupGroup* NSetupFile::GetFolder(NSetupAddress* address)
{
    NSetupGroup* folder = this;
    const uint32_t count = address->GetNumberOfFolder();
    for (uint32_t i = 0; i < count; ++i)
    {
        const std::string name = address->GetFolder(i);
        NSetupGroup* child = folder->GetGroup(name);
        if (child == nullptr)
        {
            child = new NSetupGroup(name);
            folder->mGroups.push_back(child);
        }
        folder = child;
    }
    return folder;
}

std::string NSetupFile::GetFileName() const
{
    return mFileName;
}
