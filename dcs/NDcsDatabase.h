#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "NFolder.h"
#include "NLogSource.h"
#include "NSemaphore.h"
#include "NThread.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class NDcsDBEyeSize;
class NDcsDBMfr;
class NDcsPacket;

// Texts of the job stores.
class NDcsDatabase_Language : public NUtils::NWLanguageDefinition
{
public:
    NDcsDatabase_Language();
    void DefineText() override;
};

// A store of frame data that the lab prepares as DCS job files: a folder per frame
// manufacturer, a file per model and eye size. Its thread lists the manufacturers
// once; models and eye sizes are read from the files when a merge first needs them,
// and read again when a merge finds nothing: a file the lab adds while the machine
// runs serves the next job that names it.
class NDcsDatabase : public NUtils::NWLanguage, public NThread
{
public:
    NDcsDatabase(const std::string& folder, unsigned fileLimit, std::string extension);
    ~NDcsDatabase() override;

    // Ends the thread and waits for its end. Each store calls it from its own
    // destructor: the thread runs the store's Execute until then.
    void Stop();

    void Execute() override;

    // Callers hold the store's lock.
    NDcsDBMfr* GetManufacturer(std::string name, bool create);
    // Field 0 of the packet's first record of the label; empty when there is none.
    static std::string GetDcsRecord(const NDcsPacket& packet, const char* label);
    // Merges the stored records of the packet's frame (FMFR, FRAM, EYESIZ) into the
    // packet: true when it did. Throws "ERR_FRAME_INFO_MISSING" and "ERR_TOO_MANY_FILES".
    bool LoadInfo(NDcsPacket* packet, std::set<std::string>& labels);
    // Rebuilds every manufacturer's models and eye sizes, under the lock.
    void RebuildTree();

    std::set<std::string>& GetLabels() { return mLabels; }
    bool IsLoaded() const { return mLoaded; }
    NSemaphore& GetLock() { return mLock; }
    const std::vector<NDcsDBMfr*>& GetManufacturers() const { return mManufacturers; }

protected:
    std::set<std::string> mLabels;

private:
    void DeleteManufacturers();
    // Adds the manufacturer folders not listed yet; callers hold the lock.
    void ListManufacturers();
    // The eye size the packet's frame names; with fresh, after reading the folders and
    // the manufacturer's files again, and a miss is logged.
    NDcsDBEyeSize* FindEyeSize(const std::string& manufacturerName, const std::string& modelName,
                               const std::string& eyeSizeName, bool fresh);
    std::string CopyPath() const;

    unsigned mFileLimit;
    std::atomic<bool> mTooManyFiles;
    std::atomic<bool> mLoaded;
    NFolder mFolder;
    NSemaphore mLock;
    std::vector<NDcsDBMfr*> mManufacturers;
    std::atomic<bool> mTerminate;
    std::string mExtension;
    NLogSource mLogSource;
    std::mutex mWakeLock;
    std::condition_variable mWake;
};
