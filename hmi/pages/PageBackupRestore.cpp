/*
 * Builds the backup page with its local and USB tabs and carries out what their buttons ask for. A
 * button writes a text into Command; UpdateObserver passes it to HandleCommand, which creates,
 * deletes, restores or copies archives. Backups run on detached threads, while a monitor thread
 * compares file and drive counts and sets Trigger, whose handling refreshes the lists. The list
 * contents are shared between these threads under mLock, and the number of running backups under
 * mBackupsLock. The destructor waits for the backups first, then stops the monitor, and frees the
 * bindings last.
 */
#include "PageBackupRestore.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>

#include "HmiCycleInterface.h"
#include "HmiTrace.h"
#include "NBackup.h"
#include "NCycleMessage.h"
#include "NDiskUtils.h"
#include "NFolder.h"
#include "NListItem.h"
#include "NMachine.h"
#include "NMachineParts.h"
#include "NProgram.h"
#include "NRestore.h"
#include "NUxBool.h"
#include "NUxDouble.h"
#include "NUxFields.h"
#include "NUxString.h"
#include "NWStringVar.h"
#include "PageFrame.h"

const char* const PageBackupRestore::kCommandBase = "amqp://pagebackuprestore";
const char* const PageBackupRestore::kProgressBase = "amqp://page_backuprestore_";
// The "_local_" here and the "_usb_" below are more than address parts: HandleCommand finds the
// tab a command came from by them, and ApplyBackupOptionsToGroup picks the list by "local" or
// "usb".
const char* const PageBackupRestore::kLocalBase = "amqp://pagebackuprestore_local_";
const char* const PageBackupRestore::kUsbBase = "amqp://pagebackuprestore_usb_";
// The closing slash is needed, since Transfer appends the file name directly.
const char* const PageBackupRestore::kLocalFolder = "./backups/";
const char* const PageBackupRestore::kDefaultArchiveName = "VQX_Backup.zip";

namespace
{
using NUxFields::Flag;
using NUxFields::Text;
const char* const kBackupText = "VQX";
const char* const kProgressText = "Progress";
const char* const kBackupSuffix = ".zip";
// Each word serves as the key of the button's text and as the command that HandleCommand looks
// for, so a new button needs an entry in DefineText and a branch there.
const char* const kButtons[] = {"CreateBackup", "DeleteBackup", "RestoreBackup", "DeleteAllBackups", "TransferBackup"};

// Gives the part after the last slash, or the whole path when it has none. A path that ends in a
// slash gives an empty name, which Transfer replaces with the default one.
std::string FileNameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool EndsWith(const std::string& text, const std::string& suffix)
{
    // The size is compared first because the subtraction is unsigned and would wrap for a text
    // shorter than the suffix.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The backups directly in a folder, newest first. A folder that is not there (a
// stick pulled or not yet mounted) has none and is not created; a folder that goes
// while it is read gives none either.
std::vector<std::string> ValidBackupFiles(const std::string& folder)
{
    // With an error code, a path that cannot be examined counts as no directory instead of
    // throwing.
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return {};
    try
    {
        NFolder scan(folder);
        std::vector<std::string> files = scan.GetFileList(true);
        PageBackupRestore::FilterListForValidFiles(files, kBackupText, kBackupSuffix);
        return files;
    }
    catch (const std::exception& e)
    {
        HmiTrace("Unable to list %s: %s", folder.c_str(), e.what());
        return {};
    }
}
} // namespace

PageBackupRestore_Language::PageBackupRestore_Language()
    : NWLanguageDefinition(PageFrame::kTextModule, "PageBackupRestore")
{
}

void PageBackupRestore_Language::DefineText()
{
    SetText("Backup", "Backup");
    SetText("Restore", "Restore");
    SetText("Local", "Local");
    SetText("USB", "USB");
    SetText("Online", "Online");
    SetText("Backups", "Backups");
    SetText("Frames", "Frames");
    SetText("Drills", "Drills");
    SetText("Chemistries", "Chemistries");
    SetText("TakeBackup", "Take Backup");
    SetText("CreateBackup", "Create Backup");
    SetText("DeleteBackup", "Delete Backup");
    SetText("RestoreBackup", "Restore Backup");
    SetText("DeleteAllBackups", "Delete All Backups");
    SetText("TransferBackup", "Transfer Backup");
    SetText("MFR_Filter", "Manufacturer Filter");
    SetText("Model_Filter", "Model Filter");
    SetText("Eye_Filter", "Eye Filter");
    SetText("Export", "Export");
    SetText("Import", "Import");
    // BackupThread puts the exception's message in place of %STRING_A%, so a translation has to
    // keep that mark.
    SetText("BackupFailed", "Backup failed: %STRING_A%");
}

PageBackupRestore::PageBackupRestore(NMachine* machine, HmiCycleInterface* cycleInterface)
    : NWLanguage(PageFrame::LoadTexts<PageBackupRestore_Language>("PageBackupRestore")), mMachine(machine),
      mCycleInterface(cycleInterface)
{
    __set_id("backup");
    Command.Init("", "Command");
    LastBackupName.Init("", "LastBackupName");
    LastBackupName.SetUILabel("Latest Backup");
    LastRemoteBackupName.Init("", "LastRemoteBackupName");
    LastRemoteBackupName.SetUILabel("Latest Backup");
    // The two flags are opposites and start as "no stick"; GetRemoveableDriveLetter sets them to
    // the real state, for the first time when the USB tab is filled below.
    HaveRemoveableDrive.Init(false, "HaveRemoveableDrive");
    DoesntHaveRemoveableDrive.Init(true, "DoesntHaveRemoveableDrive");
    // Zero means no request; 1 asks for a refresh of the local list, 2 and 3 for one of the USB
    // list.
    Trigger.Init(0, 0, 2147483647, "Trigger");
    ProgressBarText.Init(kProgressText, "ProgressBarText");
    ProgressBarValue.Init(0.0, 0.0, 100.0, "ProgressBarValue");
    ProgressBarVisible.Init(false, "ProgressBarVisible");

    // The bindings are made before the tabs, because the progress bars, the buttons and the USB
    // group take their values from them.
    mCommandBinding = new NUxString(&Command, kCommandBase);
    Command.AddObserver(this);
    mHaveDriveBinding = new NUxBool(&HaveRemoveableDrive, "amqp://pagebackuprestore_EnableNonLocal");
    mNoDriveBinding = new NUxBool(&DoesntHaveRemoveableDrive, "amqp://pagebackuprestore_DisableNonLocal");
    mProgressTextBinding = new NUxString(&ProgressBarText, kProgressBase);
    mProgressValueBinding = new NUxDouble(&ProgressBarValue, kProgressBase);
    mProgressVisibleBinding = new NUxBool(&ProgressBarVisible, kProgressBase);
    // Shown only: the drive state and the progress of the page's own work.
    for (const NParam* shown : std::initializer_list<const NParam*>{
             &HaveRemoveableDrive, &DoesntHaveRemoveableDrive, &ProgressBarText, &ProgressBarValue, &ProgressBarVisible,
             &LastBackupName, &LastRemoteBackupName})
        HmiToParamBroker::GetInstance()->KeepFromPanel(shown);

    UxPageDataTree tree;
    tree.__set_selectedItemUid(Text("1"));
    tree.selectedItemUid.__set_value_URI("amqp://pagebackuprestore_selectedItemUid");

    UxDataTreeListItem item;
    item.__set_itemEnabled(Flag(true));
    item.__set_itemVisible(Flag(true));
    item.__set_itemLabel(Text(GetTranslatedText("Backup").GetText()));
    item.__set_itemIndex(1);
    item.itemUid = "1";
    item.__set_selectedTabUid(Text(""));
    item.selectedTabUid.__set_value_URI("amqp://pagebackuprestore_backups_selectedTabUid");

    // The base address given to each tab decides which list, which latest name and which commands
    // its group gets.
    const struct
    {
        const char* uid;
        const char* label;
        const char* groupUid;
        const char* base;
    } tabs[] = {{"1", "Local", "local", kLocalBase}, {"2", "USB", "usb", kUsbBase}};
    for (const auto& layout : tabs)
    {
        const std::string label = GetTranslatedText(layout.label).GetText();
        UxDataTreeTab tab;
        // Counted from the tabs already added, which gives 1 for the local tab and 2 for the USB
        // tab.
        tab.__set_tabIndex(static_cast<int16_t>(item.tabs.size() + 1));
        tab.tabUid = layout.uid;
        tab.__set_tabLabel(Text(label));
        tab.__set_tabEnabled(Flag(true));
        tab.__set_tabVisible(Flag(true));
        UxWidgetGroup group;
        group.__set_col(widgetGroupUseCol::FIRST_COL);
        group.__set_groupEnabled(Flag(true));
        group.__set_groupVisible(Flag(true));
        group.__set_groupLabel(Text(label));
        group.groupUid = layout.groupUid;
        ApplyBackupOptionsToGroup(group, layout.base);
        // The stick's controls show only while a stick is present.
        if (std::string(layout.groupUid) == "usb")
            group.groupVisible = mHaveDriveBinding->currentValue;
        // The vector takes a copy, so the group has to be complete by now; the same holds for the
        // tab and the item that follow.
        tab.groups.push_back(group);
        item.tabs.push_back(tab);
    }
    tree.listItems.push_back(item);
    __set_pageDataTree(tree);
    // Observed last, when the lists and the page tree that a refresh works on are in place.
    Trigger.AddObserver(this);
}

// Kept apart from the constructor, which lists the local backups first: MonitorSystemThread takes
// that count as its starting point. The thread uses the page through this, and the destructor ends
// it before the members go.
void PageBackupRestore::StartMonitor()
{
    mMonitor.Start([this](std::atomic<bool>& stop) { MonitorSystemThread(stop, Trigger); });
}

PageBackupRestore::~PageBackupRestore()
{
    HmiTrace("\n\n Delet PageBackupRestore");
    Command.RemoveObserver(this);
    // No backup starts any more; the running ones still move the bar.
    {
        // The backup threads are detached and cannot be joined, so the count stands in for a join.
        // Without this wait they would go on using a destroyed page.
        std::unique_lock<std::mutex> lock(mBackupsLock);
        mBackupEnded.wait(lock, [this] { return mBackupsRunning == 0; });
    }
    // The monitor notifies through "Trigger": it ends before the page stops
    // listening, so the observer list never changes under a notification.
    mMonitor.Stop();
    Trigger.RemoveObserver(this);
    // Freed after both kinds of threads have ended, since these still change the bound values
    // while they run.
    delete mCommandBinding;
    delete mHaveDriveBinding;
    delete mNoDriveBinding;
    delete mProgressTextBinding;
    delete mProgressValueBinding;
    delete mProgressVisibleBinding;
}

// Keeps the paths whose file name contains the text and ends with the suffix, in their old order.
// The folder part does not count: with "VQX" and ".zip", "./backups/VQX_1.zip" stays and
// "./VQX/notes.zip" goes.
void PageBackupRestore::FilterListForValidFiles(std::vector<std::string>& list, const std::string& text,
                                                const std::string& suffix)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::string& path) {
                                  const std::string name = FileNameOf(path);
                                  return name.find(text) == std::string::npos || !EndsWith(name, suffix);
                              }),
               list.end());
}

// Fills one tab's group: the list with its slots, the progress bar, the latest name and the
// buttons. A base address with neither "local" nor "usb" in it leaves the group as it is.
void PageBackupRestore::ApplyBackupOptionsToGroup(UxWidgetGroup& group, const std::string& base)
{
    const bool local = Contains(base, "local");
    if (!local && !Contains(base, "usb"))
        return;
    NUIListParam& list = local ? LocalBackups : RemoteBackups;
    const char* name = local ? "LocalBackups" : "RemoteBackups";
    list.SetName(name);
    list.SetUILabel(name);
    // The slots are made once: a refresh changes only labels and visibility, so the
    // published page keeps its shape.
    for (int slot = 0; slot < kSlots; ++slot)
        list.AddItem(new NListItem("", "", local ? slot : slot + 1, false, nullptr));
    // The slots are filled before the list becomes a widget, so the page starts with the files
    // already there. The local refresh also records the count the monitor starts from.
    if (local)
        UpdateLocalLists();
    else
        UpdateUSBLists();

    PageFrame::AddWidget(group, &list, base);

    UxProgressBar bar;
    bar.label = mProgressTextBinding->currentValue;
    bar.visible = mProgressVisibleBinding->currentValue;
    bar.currentValue = mProgressValueBinding->currentValue;
    UxWidget progress;
    progress.__set_progressBarWidget(bar);
    PageFrame::AddWidget(group, progress);

    UxWidget& latest = PageFrame::AddWidget(group, local ? &LastBackupName : &LastRemoteBackupName, base);
    latest.stringWidget.readonly.value = true;

    // On the USB tab every button depends on the stick; on the local tab just the transfer does,
    // because it writes to the stick.
    for (const char* command : kButtons)
        AddButton(group, base, command, !local || std::string(command) == "TransferBackup");
}

void PageBackupRestore::AddButton(UxWidgetGroup& group, const std::string& base, const std::string& command,
                                  bool disabledByDrive)
{
    UxCommand button;
    button.commandType = UxCommandType::SET_VALUE;
    button.__set_valueData(Text(base + command));
    button.__set_value_URI(mCommandBinding->currentValue.value_URI);
    button.__set_label(Text(GetTranslatedText(command.c_str()).GetText()));
    if (disabledByDrive)
        button.__set_disable(mNoDriveBinding->currentValue);
    else
        button.__set_disable(Flag(false));
    UxWidget widget;
    widget.__set_actionWidget(button);
    PageFrame::AddWidget(group, widget);
}

// Serves two subjects: Trigger, set by the monitor thread, and Command, set by the buttons. Either
// value is put back to its idle state after handling, and a notification that brings the idle
// value returns at once, so the reset cannot start a second round.
void PageBackupRestore::UpdateObserver(NObservable* subject, void*)
{
    if (subject == &Trigger)
    {
        const int request = Trigger.GetValue();
        if (request == 0)
            return;
        HmiTrace("Handling Update for Trigger");
        if (request == 1)
            UpdateLocalLists();
        else if (request == 2 || request == 3)
            UpdateUSBLists();
        Trigger.SetValue(0);
        return;
    }
    if (subject != &Command)
        return;
    const std::string command = Command.GetValue();
    if (command.empty())
        return;
    HmiTrace("Command string received %s", command.c_str());
    try
    {
        HandleCommand(command);
    }
    catch (const std::exception& e)
    {
        // An archive that cannot be read or a stick pulled mid-copy: said, and the
        // page stays ready for the next command.
        HmiTrace("Command %s failed: %s", command.c_str(), e.what());
    }
    // Reached after a failure and after each early return in HandleCommand as well, so no handled
    // command stays behind in the value.
    Command.SetValue("");
}

// Finds the action by a case-sensitive search in the text, so the lower-case "backuprestore" of
// the address does not match "RestoreBackup". "DeleteAllBackups" does not contain "DeleteBackup"
// either, which keeps those two branches apart. A new command word must not contain one that is
// tested before it.
void PageBackupRestore::HandleCommand(const std::string& command)
{
    const bool local = Contains(command, "_local_");
    const bool usb = !local && Contains(command, "_usb_");
    NUIListParam& list = local ? LocalBackups : RemoteBackups;

    if (Contains(command, "CreateBackup"))
    {
        ProgressBarVisible.SetValue(true);
        ProgressBarValue.SetValue(0.0);
        // A failure shown before is gone with the next try.
        if (ProgressBarText.GetValue() != kProgressText)
            ProgressBarText.SetValue(kProgressText);
        // Raised before the thread starts, because a failing backup takes it down again; raised
        // later, it could undo that. While it is up, the next refresh that can open a newest
        // archive sets the bar to 100.
        mBackupPending = true;
        if (local)
            StartBackup(std::string());
        else if (usb)
        {
            const std::string drive = GetRemoveableDriveLetter();
            if (!drive.empty())
                StartBackup(drive);
        }
    }
    else if (Contains(command, "DeleteBackup"))
    {
        if (!local && !usb)
            return;
        // The label is the file's path as ShowFiles stored it in the slot, so it can be used
        // directly to delete, restore or copy the file.
        const std::string label = CurrentLabel(list);
        if (!label.empty())
            std::remove(label.c_str());
    }
    else if (Contains(command, "DeleteAllBackups"))
    {
        if (local)
            NFolder("backups").ClearFolder();
        else if (usb)
        {
            const std::string drive = GetRemoveableDriveLetter();
            // Only the backups themselves: whatever else the operator keeps on the
            // stick stays.
            if (!drive.empty())
                for (const std::string& file : ValidBackupFiles(drive))
                    std::remove(file.c_str());
        }
    }
    else if (Contains(command, "RestoreBackup"))
    {
        if (!local && !usb)
            return;
        const std::string label = CurrentLabel(list);
        if (label.empty())
            return;
        NRestore restore;
        // Runs to its end on the notifying thread. If it throws, UpdateObserver catches the
        // exception and no restart is requested.
        restore.RestoreBackup(0, label, kLocalFolder, false, false);
        // Sent from a thread of its own, so this handler need not wait for the call. The thread
        // gets the interface pointer and nothing of the page, so it may outlast the page but not
        // the interface.
        std::thread(IssueRestartCommand, mCycleInterface).detach();
    }
    else if (Contains(command, "TransferBackup"))
    {
        if (!local && !usb)
            return;
        const std::string label = CurrentLabel(list);
        if (!label.empty())
            Transfer(label, local);
    }
    else if (Contains(command, "Export") || Contains(command, "Import"))
    {
        // Exports and imports act on jobs alone; a command for anything else ends here without
        // effect.
        if (!Contains(command, "jobs"))
            return;
        const std::string drive = GetRemoveableDriveLetter();
        if (drive.empty())
            return;
        if (Contains(command, "Export"))
        {
            // The export reads the frame store afresh: files added since the first
            // look-up join its tree.
            if (mMachine != nullptr)
                mMachine->mFrameDatabase.RebuildTree();
            std::string report;
            ExportFolder("./jobs/", drive + "/jobs/", ".job", report);
        }
        else
            ImportJobs(drive);
    }
}

std::string PageBackupRestore::CurrentLabel(NUIListParam& list)
{
    // The monitor's refresh rewrites the labels under the same lock, so the text is copied out
    // while it is held.
    std::lock_guard<std::mutex> lock(mLock);
    return list.GetLabel();
}

// Copies one archive between the local folder and the stick under the same file name, replacing a
// file of that name. Without a stick, or with a source that cannot be opened, nothing is written.
void PageBackupRestore::Transfer(const std::string& source, bool toStick)
{
    std::string name = FileNameOf(source);
    if (name.empty())
        name = kDefaultArchiveName;
    std::string target;
    if (toStick)
    {
        const std::string drive = GetRemoveableDriveLetter();
        if (drive.empty())
            return;
        target = drive + "/" + name;
    }
    else
        target = kLocalFolder + name;
    HmiTrace("Transferring %s to %s", source.c_str(), target.c_str());
    // Opened before the target: opening the target empties it, so a missing source must be noticed
    // while an older copy there is still whole.
    std::ifstream in(source, std::ios::binary);
    if (!in)
        return;
    // The whole archive is held in memory between reading and writing.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing writes out what is still buffered, so a full disk may show up no earlier than here;
    // the stream is tested after that.
    out.close();
    if (!out)
        HmiTrace("Unable to write %s", target.c_str());
}

void PageBackupRestore::ImportJobs(const std::string& drive)
{
    ProgressBarVisible.SetValue(true);
    ProgressBarValue.SetValue(0.0);
    NFolder stick(drive + "/jobs/");
    NFolder jobs("./jobs/");
    // Copies the ".job" files from the stick's folder to the local one and hands over the bar's
    // value for the progress.
    stick.CopyToAndReturnList(jobs.GetPath(), true, ".job", &ProgressBarValue, true);
}

void PageBackupRestore::ExportFolder(const std::string& source, const std::string& destination,
                                     const std::string& extension, std::string& report)
{
    ProgressBarVisible.SetValue(true);
    ProgressBarValue.SetValue(0.0);
    NFolder from(source);
    NFolder to(destination);
    const std::vector<std::string> copied =
        from.CopyToAndReturnList(to.GetPath(), true, extension, &ProgressBarValue, true);
    // Appends to the report and keeps what it already held. Two copied files add three lines: the
    // count with the destination, then one line for each file.
    report += "Exported " + std::to_string(copied.size()) + " files to " + destination + "\n";
    for (const std::string& file : copied)
        report += file + "\n";
}

void PageBackupRestore::UpdateLocalLists()
{
    // The folder is read before the lock is taken, so a slow disk does not hold up CurrentLabel.
    const std::vector<std::string> files = ValidBackupFiles(kLocalFolder);
    std::lock_guard<std::mutex> lock(mLock);
    mLocalListed = files.size();
    ShowFiles(LocalBackups, LastBackupName, files, "unable to fsync last local backup");
    LocalBackups.SetChanged();
    LocalBackups.NotifyObservers();
}

void PageBackupRestore::UpdateUSBLists()
{
    const std::string drive = GetRemoveableDriveLetter();
    // Without a stick the slots keep their last contents; the call above has already set the flag
    // that hides the group.
    if (drive.empty())
        return;
    HmiTrace("UpdateUSBLists for %s", drive.c_str());
    const std::vector<std::string> files = ValidBackupFiles(drive);
    std::lock_guard<std::mutex> lock(mLock);
    ShowFiles(RemoteBackups, LastRemoteBackupName, files, "unable to fsync last local backup");
}

// Puts the files, newest first, into the fixed slots. The callers hold mLock. With three files,
// slots 0 to 2 get their paths and are enabled and the rest are disabled; files beyond kSlots are
// not listed. An empty list disables every slot but leaves the latest name as it was.
void PageBackupRestore::ShowFiles(NUIListParam& list, NUIStringParam& latest, const std::vector<std::string>& files,
                                  const char* flushFailure)
{
    if (!files.empty())
    {
        // The newest archive may have just been written by a backup thread: it is
        // flushed to the medium before the bar says the backup is done.
        const std::string& newest = files.front();
        // Opened without O_CREAT, so an archive deleted since the listing is not made again as an
        // empty file. O_CLOEXEC keeps the descriptor out of programs started meanwhile, such as
        // the monitor's sync.
        const int fd = open(newest.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd >= 0)
        {
            if (fsync(fd) != 0)
                HmiTrace("%s", flushFailure);
            // The exchange reads and clears the flag in one step, so a single refresh fills the
            // bar for a backup even when two threads get here together.
            if (mBackupPending.exchange(false))
                ProgressBarValue.SetValue(100.0);
            close(fd);
        }
        else
            HmiTrace("%s", flushFailure);
        latest.SetValue(FileNameOf(newest));
    }
    for (int slot = 0; slot < kSlots; ++slot)
    {
        NListItem* item = list.GetListItem(slot);
        if (item == nullptr)
            continue;
        if (static_cast<size_t>(slot) < files.size())
        {
            item->SetLabel(files[static_cast<size_t>(slot)]);
            item->SetEnabled(true);
        }
        else
            item->SetEnabled(false);
    }
}

// Looks for the stick anew on each call and gives an empty text when there is none. Each call also
// updates the two drive flags, and with them the USB group and the buttons that need a stick, so
// callers use it rather than ask NDiskUtils themselves.
std::string PageBackupRestore::GetRemoveableDriveLetter()
{
    const std::string drive = NDiskUtils::FindRemovableDisk();
    HaveRemoveableDrive.SetValue(!drive.empty());
    DoesntHaveRemoveableDrive.SetValue(drive.empty());
    return drive;
}

void PageBackupRestore::StartBackup(const std::string& drive)
{
    {
        std::lock_guard<std::mutex> lock(mBackupsLock);
        // Counted before the thread exists; if the thread counted itself, the destructor could see
        // zero and finish in between.
        ++mBackupsRunning;
    }
    std::thread([this, drive] {
        BackupThread(drive);
        // Told under the lock, which is the last the thread touches of the page.
        std::lock_guard<std::mutex> lock(mBackupsLock);
        --mBackupsRunning;
        mBackupEnded.notify_all();
    }).detach();
}

// Writes one archive, to the local folder when drive is empty and to the stick otherwise. The page
// learns of success through the monitor, which sees the number of archives change; a failure is
// shown from here.
void PageBackupRestore::BackupThread(std::string drive)
{
    HmiTrace("Detactched backup thread starting ");
    try
    {
        // The backup gets a null pointer for the serial number when the machine or its parts are
        // not there.
        NStringParam* serial = mMachine != nullptr && mMachine->mMachineParts != nullptr
                                   ? &mMachine->mMachineParts->mSerialNumber
                                   : nullptr;
        NBackup backup(serial);
        const std::string root = NFolder::GetCurrentWorkingDirectory() + "/";
        if (drive.empty())
        {
            backup.Execute(0, kLocalFolder, root, &ProgressBarValue);
            // Applied after a local backup alone; this thread does not thin out the archives on a
            // stick.
            backup.LimitNumOfBackups();
        }
        else
            backup.Execute(0, drive + "/", root, &ProgressBarValue);
    }
    catch (const std::exception& e)
    {
        // No archive was written (a full disk, a stick pulled): the operator reads
        // why where the bar would have reached 100, and no later refresh fills it.
        HmiTrace("Backup failed: %s", e.what());
        // Taken down before the bar goes to 0; in the other order, a refresh between the two steps
        // could still set it to 100.
        mBackupPending = false;
        ProgressBarValue.SetValue(0.0);
        // A message "disk full" reads "Backup failed: disk full" in the default text. It stays
        // until the next CreateBackup puts the usual text back.
        ProgressBarText.SetValue(
            NUtils::NWStringVar("STRING_A", e.what()).ReplaceVariables(GetTranslatedText("BackupFailed").GetText()));
    }
    HmiTrace("Detached backup thread ending");
}

// Compares counts about once a second and sets the trigger on a change; the lists themselves are
// refreshed by UpdateObserver.
void PageBackupRestore::MonitorSystemThread(std::atomic<bool>& stop, NIntParam& trigger)
{
    // Counted from what the construction listed, so an archive that arrives before
    // this thread's first look is still a change.
    size_t localCount = mLocalListed;
    // Starting from zero makes a stick that is already plugged in count as a change at the first
    // look.
    size_t stickCount = 0;
    size_t stickBackups = 0;
    while (NUsbMonitor::WaitForNextLook(stop))
    {
        // Caught inside the loop, so an exception ends this look and not the watching.
        try
        {
            if (NUsbMonitor::DrivesChanged(stickCount))
            {
                HmiTrace("MonitorSystemThread detected change in USB devices");
                // Set when a stick goes as well: the refresh then finds no drive and turns the
                // flags, which hides the USB group.
                trigger.SetValue(2);
            }
            if (stickCount >= 1)
            {
                const std::string drive = GetRemoveableDriveLetter();
                if (drive.empty())
                {
                    // Pulled between the count and now: forget it, so that the next
                    // stick is seen as a change, and keep watching.
                    stickCount = 0;
                }
                else
                {
                    const size_t backups = ValidBackupFiles(drive).size();
                    if (backups != stickBackups)
                    {
                        stickBackups = backups;
                        // Flushes pending writes before the list is refreshed. When a transfer
                        // brings the stick from two archives to three, the counts differ, sync
                        // runs, and then request 3 shows the new file.
                        NUtils::RunProgram({"/usr/bin/sync"});
                        trigger.SetValue(3);
                    }
                }
            }
            // The same folder as kLocalFolder, relative to the working directory, so the count
            // compares with the one taken at construction.
            const size_t local = ValidBackupFiles("backups").size();
            if (local != localCount)
            {
                HmiTrace("MonitorSystemThread detected change in local backups");
                trigger.SetValue(1);
                // Stored after the trigger, so if the notification throws, the next look sees the
                // change again.
                localCount = local;
            }
        }
        catch (const std::exception& e)
        {
            HmiTrace("MonitorSystemThread: %s", e.what());
        }
    }
}

// Asks for the restart after a restore with a message that has an OK button. It is a free function
// because its thread may outlast the page; a null interface makes it do nothing.
void IssueRestartCommand(HmiCycleInterface* cycleInterface)
{
    if (cycleInterface == nullptr)
        return;
    NCycleMessage message;
    message.type.SetValue(NCycleMessage::MSG_TYPE_INPUT);
    message.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK);
    message.text.SetValue("Press OK to reboot");
    cycleInterface->SendRestartMessage(message);
}
