#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "NLogSource.h"
#include "NSemaphore.h"
#include "NStringParam.h"
#include "NThread.h"

class NParam;
class NSetupAddress;
class NSetupFile;
class NSetupGroup;
class XMLNode;

namespace NUtils
{
class NParamGroup;
}

// The periodic setup store: the machine's settings in XML files below the root
// folder. Single parameters are registered under setup addresses (file and folder
// path), whole parameter groups under file names. Once the owner has set the root
// folder and the save period and resumed the thread, every period the thread writes
// each file that holds a changed setting. Loading is explicit.
//
// Every file and folder operation holds the store lock "SetupSemaphore", which is
// not re-entrant: no operation that holds it calls another that takes it.
class NSetupSystem : public NThread
{
public:
    // Stops the thread (resuming it first when it never ran), waits for its loop to
    // end and destroys the file objects. Nothing is saved.
    ~NSetupSystem() override;

    // Registers the parameter in the folder the address names (file object and
    // folders are created when missing); a parameter is listed once per folder.
    static void Add(NSetupAddress* address, NParam* param);
    // Takes the parameter out of the folder the address names, so that an owner
    // destroyed before the store is shut down leaves nothing the store would read.
    static void Remove(NSetupAddress* address, NParam* param);
    // Reads the folder the address names, with everything below it, into the
    // registered parameters. Nothing is read when the file has no file object.
    static void Load(NSetupAddress* address);
    // Registers the group as the content of the file name (cut at its first ":");
    // an earlier group of that name is replaced.
    static void AddParamGroup(const std::string& name, NUtils::NParamGroup* group);
    static void LoadParamGroup(const std::string& name);
    // Reads the registered group from a document already read (a file's text that had
    // to be mended first) and marks it changed, so that the next save writes the file
    // in the store's own form.
    static void LoadParamGroup(const std::string& name, const XMLNode& document);
    // Removes the registration with exactly this name; nothing is saved.
    static void RemoveParamGroup(const std::string& name);
    // Writes each registered group whose changed flag is set or whose file is missing.
    static void SaveParamGroups();
    // Writes every file object, or with onlyChanged only those with a changed
    // parameter; then flushes the file system when a file was written.
    static void Save(bool onlyChanged);
    // Stops the thread's saving, saves what changed and dismantles the file objects.
    static void ShutDown();
    static NSetupFile* GetFile(std::string fileName);
    static NSetupGroup* GetGroup(NSetupFile* file, NSetupAddress* address);
    // Tear-down steps of ShutDown, called with the store lock held. RemoveGroup
    // empties the folder the address names and destroys the folders below it, then
    // unlinks and destroys the folder itself unless it is the file's root folder;
    // CleanUpGroup does the emptying and destroying below one folder, bottom-up.
    // Registered parameters are only taken out of the folders, never touched.
    static void RemoveGroup(NSetupFile* file, NSetupAddress* address);
    static void CleanUpGroup(NSetupFile* file, NSetupGroup* group, NSetupAddress* address);

    // The save loop; its period and deadlines run on the monotonic tick.
    void Execute() override;

    static NSetupSystem mSetupSys;

    // Set by the machine object ("./setup/") before the thread is resumed.
    std::string mRootFolder;
    // Seconds between two saves of the thread; 0 = idle.
    std::atomic<int32_t> mSavePeriod;
    std::atomic<bool> mStop;
    // Set by the thread once its loop has ended.
    std::atomic<bool> mFinished;
    // Why a save failed ("Unable to write ./setup/userpreferences.xml.tmp: No space
    // left on device"), from the first failure until every file is saved again,
    // else empty. It changes only when saving starts to fail and when it has
    // recovered, so that a save failing every period is heard of once. Observers
    // are called with the store lock held and must not call the store.
    NStringParam mSaveFailure;

private:
    NSetupSystem();

    // The thread's saves skip everything once a shut-down has begun, so that
    // nothing is written over files a restore is about to replace.
    void SaveFiles(bool onlyChanged, bool fromThread);
    void SaveGroups(bool fromThread);
    // Takes the registered parameters out of their folders and destroys the file
    // objects with their folders; called with the store lock held or once the
    // thread has ended.
    void DismantleFiles();
    NSetupFile* FindFile(const std::string& fileName);
    NSetupFile* FindOrAddFile(const std::string& fileName);
    void SyncFileSystem();
    // Keeps the outcome of one file's write, by its path, in mFailedPaths and moves
    // mSaveFailure with it; ForgetFailure for a file that is no longer saved at all.
    // Both are called with the store lock held.
    void NoteWrite(const std::string& path, bool written, const std::string& error);
    void ForgetFailure(const std::string& path);
    // Sleeps ms milliseconds in 10 ms steps on the monotonic tick, ending early when
    // asked to and the period drops to 0; false when the stop flag was raised.
    bool Wait(uint64_t ms, bool untilPeriodZero);

    std::vector<NSetupFile*> mFiles;
    std::map<std::string, NUtils::NParamGroup*> mGroups;
    // Files whose last write failed; written again at the next save.
    std::vector<NSetupFile*> mUnsaved;
    // Paths of the files and group files whose last write failed.
    std::set<std::string> mFailedPaths;
    NSemaphore* mLock;
    NLogSource mLogSource;
};
