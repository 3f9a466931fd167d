#include "NSetupSystem.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "NFileReader.h"
#include "NLog.h"
#include "NParam.h"
#include "NParamGroup.h"
#include "NSemaphoreLock.h"
#include "NSetupAddress.h"
#include "NSetupFile.h"
#include "NXmlSetupParser.h"
#include "XMLNode.h"

NSetupSystem NSetupSystem::mSetupSys;

namespace
{
void SleepMs(long ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string CutAtColon(const std::string& name)
{
    return name.substr(0, name.find(':'));
}
} // namespace

NSetupSystem::NSetupSystem()
    : NThread(this, 2, "NSetupSystem"), mRootFolder(), mSavePeriod(0), mStop(false), mFinished(false), mFiles(),
      mGroups(), mUnsaved(), mLock(new NSemaphore("SetupSemaphore", 1, 1)), mLogSource("NSetupSystem")
{
    mSaveFailure.Init("", "SaveFailure");
}

NSetupSystem::~NSetupSystem()
{
    mStop = true;
    // A thread that was never resumed must still run its loop to see the flag;
    // resuming a running one again changes nothing.
    Resume();
    while (!mFinished)
        SleepMs(10);
    // Nothing is saved; only the store's own file objects and folders go.
    DismantleFiles();
    delete mLock;
}

void NSetupSystem::Add(NSetupAddress* address, NParam* param)
{
    NSemaphoreLock lock(*mSetupSys.mLock);
    mSetupSys.FindOrAddFile(address->GetFileName())->GetFolder(address)->AddParam(param);
}

void NSetupSystem::Remove(NSetupAddress* address, NParam* param)
{
    NSemaphoreLock lock(*mSetupSys.mLock);
    NSetupFile* file = mSetupSys.FindFile(address->GetFileName());
    if (file == nullptr)
        return;
    std::vector<NParam*>& params = file->GetFolder(address)->mParams;
    params.erase(std::remove(params.begin(), params.end(), param), params.end());
}

void NSetupSystem::Load(NSetupAddress* address)
{
    NSemaphoreLock lock(*mSetupSys.mLock);
    const std::string fileName = address->GetFileName();
    NSetupFile* file = mSetupSys.FindFile(fileName);
    if (file != nullptr)
        NXmlSetupParser().Read(mSetupSys.mRootFolder + fileName, file, address);
}

void NSetupSystem::AddParamGroup(const std::string& name, NUtils::NParamGroup* group)
{
    NSemaphoreLock lock(*mSetupSys.mLock);
    mSetupSys.mGroups[CutAtColon(name)] = group;
}

void NSetupSystem::LoadParamGroup(const std::string& name)
{
    NSemaphoreLock lock(*mSetupSys.mLock);
    const std::string fileName = CutAtColon(name);
    const auto entry = mSetupSys.mGroups.find(fileName);
    if (entry != mSetupSys.mGroups.end())
        NXmlSetupParser().Read(mSetupSys.mRootFolder + fileName, entry->second);
}

void NSetupSystem::LoadParamGroup(const std::string& name, const XMLNode& document)
{
    NSemaphoreLock lock(*mSetupSys.mLock);
    const auto entry = mSetupSys.mGroups.find(CutAtColon(name));
    if (entry == mSetupSys.mGroups.end())
        return;
    XMLNode root = document.getChildNode("root");
    NXmlSetupParser().ReadGroup(&root, entry->second);
    entry->second->mChanged = true;
}

void NSetupSystem::RemoveParamGroup(const std::string& name)
{
    NSemaphoreLock lock(*mSetupSys.mLock);
    // A group that goes is no longer waiting to be saved.
    if (mSetupSys.mGroups.erase(name) != 0)
        mSetupSys.ForgetFailure(mSetupSys.mRootFolder + name);
}

void NSetupSystem::SaveParamGroups()
{
    mSetupSys.SaveGroups(false);
}

void NSetupSystem::Save(bool onlyChanged)
{
    mSetupSys.SaveFiles(onlyChanged, false);
}

void NSetupSystem::SaveFiles(bool onlyChanged, bool fromThread)
{
    NSemaphoreLock lock(*mLock);
    if (fromThread && mStop)
        return;
    bool written = false;
    for (NSetupFile* file : mFiles)
    {
        const auto unsaved = std::find(mUnsaved.begin(), mUnsaved.end(), file);
        if (onlyChanged && unsaved == mUnsaved.end() && !file->HasChanged())
            continue;
        NXmlSetupParser parser;
        const std::string path = mRootFolder + file->GetFileName();
        const bool ok = parser.Write(path, file);
        // Writing cleared the set flags, so a failed file is remembered until it
        // has been written.
        if (ok && unsaved != mUnsaved.end())
            mUnsaved.erase(unsaved);
        else if (!ok && unsaved == mUnsaved.end())
            mUnsaved.push_back(file);
        NoteWrite(path, ok, parser.GetLastError());
        written = written || ok;
    }
    if (written)
        SyncFileSystem();
}

void NSetupSystem::SaveGroups(bool fromThread)
{
    // One entry per lock hold, found again by name each time, so that groups may be
    // registered and removed between two entries.
    std::string last;
    for (bool first = true;; first = false)
    {
        NSemaphoreLock lock(*mLock);
        if (fromThread && mStop)
            return;
        const auto entry = first ? mGroups.begin() : mGroups.upper_bound(last);
        if (entry == mGroups.end())
            return;
        last = entry->first;
        NUtils::NParamGroup* group = entry->second;
        const std::string path = mRootFolder + entry->first;
        if (group->mChanged || !NFileReader::FileExists(path.c_str()))
        {
            // Cleared before writing: a change made meanwhile raises it again. A
            // failed write raises it again too, so the group is written later.
            const bool changed = group->mChanged.exchange(false);
            NXmlSetupParser parser;
            const bool ok = parser.Write(path, group);
            if (!ok && changed)
                group->mChanged = true;
            NoteWrite(path, ok, parser.GetLastError());
        }
    }
}

void NSetupSystem::ShutDown()
{
    mSetupSys.mStop = true;
    SleepMs(100);
    mSetupSys.SaveFiles(true, false);
    mSetupSys.SaveGroups(false);
    NSemaphoreLock lock(*mSetupSys.mLock);
    mSetupSys.DismantleFiles();
}

void NSetupSystem::DismantleFiles()
{
    // Files that go are no longer waiting to be saved; groups stay registered.
    for (NSetupFile* file : mUnsaved)
        ForgetFailure(mRootFolder + file->GetFileName());
    mUnsaved.clear();
    for (NSetupFile* file : mFiles)
    {
        NSetupAddress address(file->GetFileName() + ":/");
        RemoveGroup(file, &address);
        delete file;
    }
    mFiles.clear();
}

NSetupFile* NSetupSystem::GetFile(std::string fileName)
{
    NSemaphoreLock lock(*mSetupSys.mLock);
    return mSetupSys.FindOrAddFile(fileName);
}

NSetupGroup* NSetupSystem::GetGroup(NSetupFile* file, NSetupAddress* address)
{
    NSemaphoreLock lock(*mSetupSys.mLock);
    return file->GetFolder(address);
}

void NSetupSystem::RemoveGroup(NSetupFile* file, NSetupAddress* address)
{
    NSetupGroup* folder = file->GetFolder(address);
    CleanUpGroup(file, folder, address);
    if (folder == file)
        return;
    NSetupGroup* parent = file;
    const uint32_t count = address->GetNumberOfFolder();
    for (uint32_t i = 0; i + 1 < count; ++i)
        parent = parent->GetGroup(address->GetFolder(i));
    parent->mGroups.erase(std::find(parent->mGroups.begin(), parent->mGroups.end(), folder));
    delete folder;
}

void NSetupSystem::CleanUpGroup(NSetupFile* file, NSetupGroup* group, NSetupAddress* address)
{
    group->mParams.clear();
    for (NSetupGroup* child : group->mGroups)
    {
        CleanUpGroup(file, child, address);
        delete child;
    }
    group->mGroups.clear();
}

void NSetupSystem::Execute()
{
    // The process end waits for the finished flag, so it is raised on every way
    // out, also when a save throws (the thread base keeps that error).
    struct FinishedOnExit
    {
        ~FinishedOnExit() { mFlag = true; }
        std::atomic<bool>& mFlag;
    } finished{mFinished};
    while (!mStop)
    {
        while (mSavePeriod != 0)
        {
            if (!Wait(static_cast<uint64_t>(mSavePeriod) * 1000, true))
                break;
            SaveFiles(true, true);
            SaveGroups(true);
            if (mStop)
                break;
        }
        Wait(10000, false);
    }
}

bool NSetupSystem::Wait(uint64_t ms, bool untilPeriodZero)
{
    const uint64_t deadline = GetTickMs() + ms;
    while (GetTickMs() < deadline)
    {
        if (mStop)
            return false;
        if (untilPeriodZero && mSavePeriod == 0)
            break;
        SleepMs(10);
    }
    return !mStop;
}

NSetupFile* NSetupSystem::FindFile(const std::string& fileName)
{
    for (NSetupFile* file : mFiles)
    {
        if (file->GetFileName() == fileName)
            return file;
    }
    return nullptr;
}

NSetupFile* NSetupSystem::FindOrAddFile(const std::string& fileName)
{
    NSetupFile* file = FindFile(fileName);
    if (file == nullptr)
    {
        file = new NSetupFile(fileName);
        mFiles.push_back(file);
    }
    return file;
}

void NSetupSystem::NoteWrite(const std::string& path, bool written, const std::string& error)
{
    if (written)
    {
        if (mFailedPaths.erase(path) != 0 && mFailedPaths.empty())
        {
            NLog::Log(&mLogSource, NLog::LOG_SYS, NLog::LOG_INFO, "Every setup file is saved again.");
            mSaveFailure.SetValue("");
        }
    }
    else if (mFailedPaths.insert(path).second && mFailedPaths.size() == 1)
        mSaveFailure.SetValue(error);
}

void NSetupSystem::ForgetFailure(const std::string& path)
{
    if (mFailedPaths.erase(path) != 0 && mFailedPaths.empty())
        mSaveFailure.SetValue("");
}

void NSetupSystem::SyncFileSystem()
{
    FILE* pipe = popen("/usr/bin/sync", "r");
    if (pipe == nullptr)
    {
        NLog::Log(&mLogSource, NLog::LOG_SYS, NLog::LOG_ERROR, "Unable to run /usr/bin/sync.");
        return;
    }
    if (pclose(pipe) != 0)
        NLog::Log(&mLogSource, NLog::LOG_SYS, NLog::LOG_ERROR, "/usr/bin/sync failed.");
}
