/*
 * Turns the files of one folder into chucks and keeps their Installed flags in step with panel
 * lists. Load creates a chuck per accepted file, registers it with the setup system under an
 * address built from the file name, and lets that system fill it in. UpdateObserver later matches
 * the data pointer of the selected list item against the owned objects, so list items must carry
 * those very pointers.
 */
#include "NChuckStore.h"

#include "NListItem.h"
#include "NLog.h"
#include "NProcessFiles.h"
#include "NSetupSystem.h"
#include "NUIListParam.h"
#include "XMLNode.h"

NChuckStore::NChuckStore(std::string folder)
    : mChuckList(nullptr), mClampList(nullptr), mFolder(std::move(folder)), mLogSource("Chuck Store")
{
}

NChuckStore::~NChuckStore()
{
    for (const std::string& address : mRegistered)
        NSetupSystem::RemoveParamGroup(address);
    while (!mChucks.empty())
        mChucks.pop_back();
    while (!mTopSideClamps.empty())
        mTopSideClamps.pop_back();
}

void NChuckStore::Load()
{
    for (const std::string& path : NProcessFiles::ScanFolder(mFolder, &mLogSource))
    {
        const std::string fileName = NProcessFiles::FileName(path);
        if (fileName.find(".counters.xml") != std::string::npos || !NProcessFiles::EndsWithOnlyXml(fileName) ||
            NProcessFiles::IsCopy(path))
        {
            NLog::Log(&mLogSource, NLog::LOG_TOOLS, NLog::LOG_WARNING, "Ignoring file <%s>", path.c_str());
            continue;
        }
        NLog::Log(&mLogSource, NLog::LOG_TOOLS, NLog::LOG_INFO, "Loading file <%s>", path.c_str());
        // This opening only tests for a "root" group. A file without one is reported, yet its
        // chuck is still created and registered below.
        if (XMLNode::openFileHelper(path.c_str()).getChildNode("root").isEmpty())
            NLog::Log(&mLogSource, NLog::LOG_TOOLS, NLog::LOG_ERROR,
                      "File <%s> could not be read; the chuck keeps its defaults", path.c_str());
        NChuck* chuck = new NChuck();
        mChucks.emplace_back(chuck);
        const std::string address = "ChuckStore/" + fileName;
        NSetupSystem::AddParamGroup(address, chuck);
        // Remembered so that the destructor can withdraw exactly the addresses added here.
        mRegistered.push_back(address);
        NSetupSystem::LoadParamGroup(address);
        // Reading is no change: the file is only written again when the operator
        // changes the chuck, so values it holds out of range are not replaced.
        chuck->mChanged = false;
    }
    mTopSideClamps.emplace_back(new NTopSideClamp("19x19", 1, 19, 19));
    mTopSideClamps.emplace_back(new NTopSideClamp("17x17", 2, 17, 17));
}

void NChuckStore::UpdateObserver(NObservable* subject, void* change)
{
    // The change arrives as a kind encoded in a pointer, so it is compared and not dereferenced.
    if (change != NListParam::ChangeData(NListParam::CHANGE_SELECTED))
        return;
    if (mChuckList != nullptr && subject == mChuckList)
    {
        // Index -1 asks for the selected item. Without one, data is null, equals no chuck's
        // address, and all chucks end up uninstalled.
        const NListItem* selected = mChuckList->GetListItem(-1);
        void* data = selected != nullptr ? selected->GetData() : nullptr;
        for (const std::unique_ptr<NChuck>& chuck : mChucks)
            chuck->Installed.SetValue(chuck.get() == data);
    }
    if (mClampList != nullptr && subject == mClampList)
    {
        const NListItem* selected = mClampList->GetListItem(-1);
        void* data = selected != nullptr ? selected->GetData() : nullptr;
        for (const std::unique_ptr<NTopSideClamp>& clamp : mTopSideClamps)
            clamp->Installed.SetValue(clamp.get() == data);
    }
}

const std::vector<std::unique_ptr<NChuck>>& NChuckStore::GetChucks() const
{
    return mChucks;
}

const std::vector<std::unique_ptr<NTopSideClamp>>& NChuckStore::GetTopSideClamps() const
{
    return mTopSideClamps;
}
