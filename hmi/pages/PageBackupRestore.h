#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "NBoolParam.h"
#include "NDoubleParam.h"
#include "NIntParam.h"
#include "NObserver.h"
#include "NStringParam.h"
#include "NUIListParam.h"
#include "NUIStringParam.h"
#include "NUsbMonitor.h"
#include "NUxString.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"
#include "Pages_types.h"

class HmiCycleInterface;
class NMachine;
class NUxBool;
class NUxDouble;

class PageBackupRestore_Language : public NUtils::NWLanguageDefinition
{
public:
    PageBackupRestore_Language();
    void DefineText() override;
};

// The panel page "backup": backups of the machine's data made, listed, deleted,
// restored and moved between the local disk and a USB stick, and job files copied
// to and from the stick. A monitor thread watches the stick and both backup folders
// once a second and asks the page, through "Trigger", to refresh its lists. It
// runs from StartMonitor, once the page is built and published, to the page's end.
class PageBackupRestore : public UxPage, public NUtils::NWLanguage, public NObserver
{
public:
    static const char* const kCommandBase;
    static const char* const kProgressBase;
    static const char* const kLocalBase;
    static const char* const kUsbBase;
    static const char* const kLocalFolder;
    static const char* const kDefaultArchiveName;
    static constexpr int kSlots = 40;

    // Neither is owned; both must outlive the page.
    PageBackupRestore(NMachine* machine, HmiCycleInterface* cycleInterface);
    ~PageBackupRestore() override;

    PageBackupRestore(const PageBackupRestore&) = delete;
    PageBackupRestore& operator=(const PageBackupRestore&) = delete;

    void UpdateObserver(NObservable* subject, void* data) override;
    // Starts the monitor thread; a second call does nothing.
    void StartMonitor();

    // The binding of "Command", which the page set publishes among the command values.
    const NUxString& GetCommandBinding() const { return *mCommandBinding; }

    // Fills one tab group: the group's list ("local" or "usb" in the base URI), the
    // progress bar, the latest backup name and the five buttons.
    void ApplyBackupOptionsToGroup(UxWidgetGroup& group, const std::string& base);
    void UpdateLocalLists();
    void UpdateUSBLists();

    // Keeps the paths whose file name (the part after the last "/") contains
    // `text` and ends with `suffix`; an empty text or suffix imposes no condition.
    // Only the name counts, so a folder called "VQX" does not make its files valid.
    static void FilterListForValidFiles(std::vector<std::string>& list, const std::string& text,
                                        const std::string& suffix);

    // The stick's mount path, or "" without one; the two drive flags follow.
    std::string GetRemoveableDriveLetter();

    // Writes one archive into "./backups/" (pruning older ones) or, with a drive
    // path, onto the stick, moving the page's bar. A failure shows in the bar's
    // label with its reason, the bar back at 0. It runs on a thread of its own,
    // which the page waits for before it goes.
    void BackupThread(std::string drive);
    void MonitorSystemThread(std::atomic<bool>& stop, NIntParam& trigger);
    // Copies the job files of the source tree into the destination and appends a
    // summary of what was copied to the report.
    void ExportFolder(const std::string& source, const std::string& destination, const std::string& extension,
                      std::string& report);

    NUIListParam LocalBackups;
    NUIListParam RemoteBackups;
    NUIStringParam Command;
    NUIStringParam LastBackupName;
    NUIStringParam LastRemoteBackupName;
    NBoolParam HaveRemoveableDrive;
    NBoolParam DoesntHaveRemoveableDrive;
    // 1 refresh the local list, 2 the sticks changed, 3 the stick's backups changed.
    NIntParam Trigger;
    NStringParam ProgressBarText;
    NDoubleParam ProgressBarValue;
    NBoolParam ProgressBarVisible;

private:
    void HandleCommand(const std::string& command);
    void StartBackup(const std::string& drive);
    // The label of the tab's current list item, read under the page lock.
    std::string CurrentLabel(NUIListParam& list);
    void Transfer(const std::string& source, bool toStick);
    void ImportJobs(const std::string& drive);
    // Shows the refreshed files in the 40 slots and the newest one's name.
    void ShowFiles(NUIListParam& list, NUIStringParam& latest, const std::vector<std::string>& files,
                   const char* flushFailure);
    void AddButton(UxWidgetGroup& group, const std::string& base, const std::string& command, bool disabledByDrive);

    NMachine* mMachine;
    HmiCycleInterface* mCycleInterface;
    std::mutex mLock;
    std::atomic<bool> mBackupPending{false};
    // The backups report into the page's bar. Each one's thread is detached, so
    // that a finished one holds nothing for the rest of the run; the page counts the
    // running ones and waits for them to end.
    std::mutex mBackupsLock;
    std::condition_variable mBackupEnded;
    int mBackupsRunning = 0;
    // Archives in the local list's last refresh.
    std::atomic<size_t> mLocalListed{0};
    NUsbMonitor mMonitor;
    NUxString* mCommandBinding = nullptr;
    NUxBool* mHaveDriveBinding = nullptr;
    NUxBool* mNoDriveBinding = nullptr;
    NUxString* mProgressTextBinding = nullptr;
    NUxDouble* mProgressValueBinding = nullptr;
    NUxBool* mProgressVisibleBinding = nullptr;
};

// Asks the operator through the cycle message page to confirm a reboot and reboots
// only on OK.
void IssueRestartCommand(HmiCycleInterface* cycleInterface);
