// The backup and restore page against the panel peer: its published tabs, the local
// and stick lists the monitor keeps, the commands on archives and job files, and the
// reboot question after a restore. The stick is a temporary folder below "/media"
// that a stand-in "lsblk" reports or hides.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CycleMessagePeers.h"
#include "NBlockerCycle.h"
#include "NBlockerCycleStatus.h"
#include "NDcsDBMfr.h"
#include "NDcsDBModel.h"
#include "NDcsFrameDatabase.h"
#include "NListItem.h"
#include "NMachine.h"
#include "NProgram.h"
#include "NSemaphoreLock.h"
#include "PageBackupRestore.h"
#include "PageTestMachine.h"
#include "PanelTest.h"

namespace fs = std::filesystem;
using hmitest::WaitUntil;

namespace
{
const char* const kBackupCommandUri = "amqp://pagebackuprestore_Command_Value";
const auto kMonitorWait = std::chrono::seconds(20);

void WriteFile(const fs::path& path, const std::string& content, int ageSeconds = 0)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stand-in block-device lister: first on PATH for the whole program (set before
// any thread runs). It prints "output"; while "pulse" holds a count above 0 it
// prints "pulse_output" instead and counts down, so a stick can vanish between two
// calls of one monitor pass.
struct Lister
{
    Lister()
    {
        char pattern[] = "/tmp/vqx-lister.XXXXXX";
        folder = mkdtemp(pattern);
        const std::string script = "#!/bin/sh\nd=" + folder +
                                   "\nif [ -s $d/pulse ]; then n=$(/bin/cat $d/pulse); if [ \"$n\" -gt 0 ]; then "
                                   "echo $((n-1)) > $d/pulse; exec /bin/cat $d/pulse_output; fi; fi\n"
                                   "exec /bin/cat $d/output\n";
        std::ofstream(folder + "/lsblk") << script;
        chmod((folder + "/lsblk").c_str(), 0755);
        Report("");
        const char* path = std::getenv("PATH");
        setenv("PATH", (folder + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
    }

    static std::string Line(const std::string& mount) { return "sdz1 8:1 1 7.5G 0 part " + mount + "\n"; }

    // Replaced in one step, so the lister never reads half a file.
    void Put(const std::string& name, const std::string& text) const
    {
        std::ofstream(folder + "/" + name + ".new") << text;
        fs::rename(folder + "/" + name + ".new", folder + "/" + name);
    }
    void Report(const std::string& mount) const { Put("output", mount.empty() ? "" : Line(mount)); }
    void Pulse(const std::string& mount, int calls) const
    {
        Put("pulse_output", Line(mount));
        Put("pulse", std::to_string(calls) + "\n");
    }
    bool PulseSpent() const { return ReadFile(folder + "/pulse").rfind("0", 0) == 0; }

    std::string folder;
};

// A stick is a folder below "/media", where the lister's mount points lie; its
// path is empty when this run may not make one (the stick's tests skip then). Its
// name holds "VQX", so a rule that looked at whole paths would take every file on
// it for a backup.
struct Stick
{
    Stick()
    {
        char pattern[] = "/media/vqx-VQX-stick.XXXXXX";
        const char* made = mkdtemp(pattern);
        path = made != nullptr ? made : "";
    }
    ~Stick()
    {
        std::error_code ignored;
        if (!path.empty())
            fs::remove_all(path, ignored);
    }
    std::string path;
};

struct PageSide
{
    PageSide()
    {
        pagetest::MachineSide& side = pagetest::Machine();
        status = new NBlockerCycleStatus(nullptr);
        cycle = new NBlockerCycle(new hmitest::IdleState(status), status, nullptr);
        interface = new HmiCycleInterface(cycle);
        // Never the machine's own reboot.
        interface->mRestartPrograms = {{"true"}};
        page = new PageBackupRestore(side.machine, interface);
        page->StartMonitor();
        // The page's monitor refreshes its lists, which publish through the panel
        // bridge, and runs the lister until the page goes.
        side.BeforeEnd([this] {
            delete page;
            std::error_code ignored;
            fs::remove_all(lister.folder, ignored);
        });
    }
    Lister lister; // before the page, whose monitor runs the lister
    NBlockerCycleStatus* status;
    NBlockerCycle* cycle;
    HmiCycleInterface* interface;
    PageBackupRestore* page;
};

PageSide& ThePageSide()
{
    static PageSide* setup = new PageSide();
    return *setup;
}

class BackupPageTest : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (IsSkipped())
            return;
        mSetup = &ThePageSide();
        mPage = mSetup->page;
    }

    // The operator's press: the panel writes the text and the page has handled it
    // once the emptied command goes back to the panel. The broker drops a second
    // write of one value within 250 ms, so presses keep that distance.
    void Press(const std::string& text)
    {
        static auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
        std::this_thread::sleep_until(last + std::chrono::milliseconds(300));
        mPanel->peer->Send(kBackupCommandUri, text);
        last = std::chrono::steady_clock::now();
        for (;;)
        {
            auto sent = mPanel->NextValue(kBackupCommandUri, 30);
            ASSERT_FALSE(sent.empty()) << "no answer to " << text;
            if (sent["valueString"].empty())
                break;
        }
    }

    static std::vector<std::string> Shown(NUIListParam& list)
    {
        std::vector<std::string> shown;
        for (int slot = 0; slot < PageBackupRestore::kSlots; ++slot)
            if (list.GetListItem(slot)->IsEnabled())
                shown.push_back(list.GetListItem(slot)->GetLabel());
        return shown;
    }

    bool WaitShown(NUIListParam& list, const std::vector<std::string>& expected)
    {
        return WaitUntil([&] { return Shown(list) == expected; }, kMonitorWait);
    }

    PageSide* mSetup = nullptr;
    PageBackupRestore* mPage = nullptr;
};

const std::string kTree = "pageDataTree.listItems.0.";
const std::string kLocal = kTree + "tabs.0.groups.0.";
const std::string kUsb = kTree + "tabs.1.groups.0.";
} // namespace

TEST_F(BackupPageTest, PublishedTabsHoldListProgressLatestNameAndFiveButtonsEach)
{
    mPanel->connector->PublishPage(mPage);
    auto message = mPanel->peer->Next("publishPage");
    while (!message.empty() && message["id"] != "backup")
        message = mPanel->peer->Next("publishPage");
    ASSERT_FALSE(message.empty());
    const std::string noDrive = "amqp://pagebackuprestore_DisableNonLocal_DoesntHaveRemoveableDrive_Value";
    const std::vector<std::pair<std::string, std::string>> expected{
        {"pageDataTree.selectedItemUid.value", "1"},
        {"pageDataTree.selectedItemUid.value_URI", "amqp://pagebackuprestore_selectedItemUid"},
        {kTree + "itemUid", "1"},
        {kTree + "itemLabel.value", "Backup"},
        {kTree + "selectedTabUid.value_URI", "amqp://pagebackuprestore_backups_selectedTabUid"},
        {kTree + "tabs.len", "2"},
        {kTree + "tabs.0.tabUid", "1"},
        {kTree + "tabs.0.tabLabel.value", "Local"},
        {kTree + "tabs.1.tabUid", "2"},
        {kTree + "tabs.1.tabIndex", "2"},
        {kTree + "tabs.1.tabLabel.value", "USB"},
        {kLocal + "groupUid", "local"},
        {kLocal + "col", "1"},
        {kUsb + "groupUid", "usb"},
        {kUsb + "groupLabel.value", "USB"},
        {kUsb + "groupVisible.value", "false"},
        {kUsb + "groupVisible.value_URI", "amqp://pagebackuprestore_EnableNonLocal_HaveRemoveableDrive_Value"},
        {kLocal + "widgets.len", "8"},
        {kUsb + "widgets.len", "8"},
        {kLocal + "widgets.0.index", "1"},
        {kLocal + "widgets.0.selectionWidget.items.len", "40"},
        {kLocal + "widgets.0.selectionWidget.items.0.uID.value", "0"},
        {kUsb + "widgets.0.selectionWidget.items.0.uID.value", "1"},
        {kUsb + "widgets.0.selectionWidget.items.39.uID.value", "40"},
        {kLocal + "widgets.1.progressBarWidget.label.value", "Progress"},
        {kLocal + "widgets.1.progressBarWidget.visible.value", "false"},
        {kUsb + "widgets.1.progressBarWidget.currentValue.value_URI",
         "amqp://page_backuprestore__ProgressBarValue_Value"},
        {kLocal + "widgets.2.stringWidget.label.value", "Latest Backup"},
        {kLocal + "widgets.2.stringWidget.readonly.value", "true"},
        {kUsb + "widgets.2.stringWidget.currentValue.value_URI",
         "amqp://pagebackuprestore_usb__LastRemoteBackupName_Value"},
        {kLocal + "widgets.3.index", "4"},
        {kLocal + "widgets.3.actionWidget.commandType", "2"},
        {kLocal + "widgets.3.actionWidget.label.value", "Create Backup"},
        {kLocal + "widgets.3.actionWidget.valueData.value", "amqp://pagebackuprestore_local_CreateBackup"},
        {kLocal + "widgets.3.actionWidget.value_URI", kBackupCommandUri},
        {kLocal + "widgets.3.actionWidget.disable.value", "false"},
        {kLocal + "widgets.6.actionWidget.label.value", "Delete All Backups"},
        {kLocal + "widgets.7.actionWidget.valueData.value", "amqp://pagebackuprestore_local_TransferBackup"},
        {kLocal + "widgets.7.actionWidget.disable.value_URI", noDrive},
        {kUsb + "widgets.5.actionWidget.valueData.value", "amqp://pagebackuprestore_usb_RestoreBackup"},
        {kUsb + "widgets.5.actionWidget.disable.value", "true"},
        {kUsb + "widgets.5.actionWidget.disable.value_URI", noDrive},
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(message[field], value) << field;
    EXPECT_EQ(message.count(kLocal + "widgets.3.actionWidget.disable.value_URI"), 0u);
    EXPECT_EQ(message.count(kLocal + "widgets.3.actionWidget.eventId"), 0u);
    EXPECT_EQ(message.count(kLocal + "widgets.3.actionWidget.iconNormal.value"), 0u);
    EXPECT_EQ(mPage->GetCommandBinding().currentValue.value_URI, kBackupCommandUri);
}

TEST_F(BackupPageTest, LocalListShowsTheFortyNewestArchivesByTheirOwnNamesAndDeleteAllEmptiesIt)
{
    std::vector<std::string> expected;
    for (int n = 0; n < 45; ++n)
    {
        const std::string path = "./backups/VQX_" + std::to_string(100 + n) + ".zip";
        WriteFile(path, "archive", 100 + n);
        if (n < 40)
            expected.push_back(path);
    }
    // Not backups: the wrong case, no "VQX" in the name, a folder, and a "VQX"
    // folder whose files have names of their own.
    WriteFile("./backups/VQX_old.ZIP", "x");
    WriteFile("./backups/notes.zip", "x");
    WriteFile("./backups/VQX_parts/notes.zip", "x");
    fs::create_directories("./backups/VQX_folder.zip");
    // Any name that holds "VQX" and ends ".zip" is one, and the youngest comes first.
    WriteFile("./backups/x_VQX_y.zip", "x", 1);
    expected.insert(expected.begin(), "./backups/x_VQX_y.zip");
    expected.pop_back();

    ASSERT_TRUE(WaitShown(mPage->LocalBackups, expected));
    EXPECT_EQ(mPage->LastBackupName.GetValue(), "x_VQX_y.zip");

    Press("amqp://pagebackuprestore_local_DeleteAllBackups");
    EXPECT_TRUE(WaitShown(mPage->LocalBackups, {}));
    EXPECT_TRUE(fs::is_empty("backups"));
    EXPECT_EQ(mPage->LastBackupName.GetValue(), "x_VQX_y.zip");
}

TEST_F(BackupPageTest, CreateBackupWritesARealArchiveAndTheBarEndsAtHundred)
{
    WriteFile("jobs/1234.job", "JOB=1234\r\n");
    // Without a stick a stick backup only shows the bar at 0.
    Press("amqp://pagebackuprestore_usb_CreateBackup");
    EXPECT_TRUE(mPage->ProgressBarVisible.GetValue());
    EXPECT_EQ(mPage->ProgressBarValue.GetValue(), 0.0);

    hmitest::TraceTap trace;
    Press("amqp://pagebackuprestore_local_CreateBackup");
    // The bar's last step comes from the refresh that sees the new archive.
    ASSERT_TRUE(WaitUntil([&] { return !mPage->LastBackupName.GetValue().empty(); }, kMonitorWait));
    EXPECT_TRUE(trace.WaitFor("Detached backup thread ending"));
    EXPECT_EQ(mPage->ProgressBarValue.GetValue(), 100.0);
    const std::vector<std::string> shown = Shown(mPage->LocalBackups);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ("./backups/" + mPage->LastBackupName.GetValue(), shown[0]);
    const std::string entries = NUtils::RunProgram({"unzip", "-Z1", shown[0]});
    EXPECT_NE(entries.find("jobs/1234.job"), std::string::npos) << entries;
    EXPECT_EQ(NUtils::RunProgram({"unzip", "-p", shown[0], "jobs/1234.job"}), "JOB=1234\r\n");
}

TEST_F(BackupPageTest, APageThatGoesWhileItsBackupRunsWaitsForTheWholeArchive)
{
    WriteFile("jobs/1234.job", "JOB=1234\r\n");
    fs::remove_all("backups");
    {
        // A page of its own: the backup reports into this page's bar.
        PageBackupRestore page(pagetest::Machine().machine, mSetup->interface);
        page.Command.SetValue("amqp://pagebackuprestore_local_CreateBackup");
    }
    std::vector<std::string> archives;
    for (const auto& entry : fs::directory_iterator("backups"))
        archives.push_back(entry.path().string());
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_EQ(NUtils::RunProgram({"unzip", "-p", archives[0], "jobs/1234.job"}), "JOB=1234\r\n");
}

TEST_F(BackupPageTest, RestoreBringsTheArchiveBackAndRebootsOnlyOnOk)
{
    fs::remove_all("backups");
    fs::create_directories("backups");
    fs::create_directories("jobs");
    const std::string archive = "./backups/VQX_restore.zip";
    const std::string script = "import sys, zipfile\n"
                               "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                               "    z.writestr('jobs/restored.job', 'RESTORED')\n"
                               "    z.writestr('../escaped.job', 'OUT')\n";
    NUtils::RunProgram({"python3", "-c", script, archive});
    ASSERT_TRUE(WaitShown(mPage->LocalBackups, {archive}));

    hmitest::RestartRecord record;
    record.UseIn(*mSetup->interface);
    {
        hmitest::TraceTap trace;
        hmitest::MessageAnswer panel(mSetup->cycle->GetMessage(), NCycleMessage::RES_CANCEL);
        Press("amqp://pagebackuprestore_local_RestoreBackup");
        EXPECT_EQ(ReadFile("jobs/restored.job"), "RESTORED");
        EXPECT_FALSE(fs::exists("../escaped.job"));
        EXPECT_TRUE(trace.WaitFor("skip issuing restart command"));
    }
    EXPECT_EQ(record.Text(), "");
    {
        hmitest::MessageAnswer panel(mSetup->cycle->GetMessage(), NCycleMessage::RES_OK);
        fs::remove("jobs/restored.job");
        Press("amqp://pagebackuprestore_local_RestoreBackup");
        EXPECT_TRUE(WaitUntil([&] { return record.Text() == "sync\nsystemctl reboot\n"; }));
        EXPECT_EQ(panel.Shown(), "Press OK to reboot");
    }
    EXPECT_EQ(ReadFile("jobs/restored.job"), "RESTORED");
    EXPECT_EQ(mSetup->cycle->GetMessage().buttons.GetValue(), NCycleMessage::MSG_BUTTONS_OK);

    // A damaged archive is reported and asks nothing; the page takes the next command.
    WriteFile("./backups/VQX_damaged.zip", "not a zip");
    ASSERT_TRUE(WaitShown(mPage->LocalBackups, {"./backups/VQX_damaged.zip", archive}));
    hmitest::TraceTap trace;
    Press("amqp://pagebackuprestore_local_RestoreBackup");
    EXPECT_TRUE(trace.WaitFor("amqp://pagebackuprestore_local_RestoreBackup failed"));
    EXPECT_EQ(mPage->Command.GetValue(), "");
    EXPECT_EQ(trace.Text().find("restart command"), std::string::npos);
}

TEST_F(BackupPageTest, StickCommandsTouchOnlyBackupsAndJobFiles)
{
    const Stick made;
    const std::string& stick = made.path;
    if (stick.empty())
        GTEST_SKIP() << "no folder below /media may be made here";
    WriteFile(stick + "/VQX_a.zip", "stick archive a", 20);
    WriteFile(stick + "/VQX_b.zip", "stick archive b", 10);
    for (const char* other : {"notes.zip", "VQX_notes.txt", "VQX/readme.zip", "photo.jpg"})
        WriteFile(stick + "/" + other, "keep");
    fs::remove_all("backups");
    fs::remove_all("jobs");
    // Dated ahead, so it stays the local list's first (current) slot when the
    // stick's archive joins the list.
    WriteFile("./backups/VQX_local.zip", "local archive", -600);
    ASSERT_TRUE(WaitShown(mPage->LocalBackups, {"./backups/VQX_local.zip"}));

    mSetup->lister.Report(stick);
    ASSERT_TRUE(WaitShown(mPage->RemoteBackups, {stick + "/VQX_b.zip", stick + "/VQX_a.zip"}));
    EXPECT_EQ(mPage->LastRemoteBackupName.GetValue(), "VQX_b.zip");
    EXPECT_TRUE(mPage->HaveRemoveableDrive.GetValue());
    EXPECT_FALSE(mPage->DoesntHaveRemoveableDrive.GetValue());

    // Transfers copy the current archive byte for byte, each way.
    Press("amqp://pagebackuprestore_usb_TransferBackup");
    EXPECT_EQ(ReadFile("./backups/VQX_b.zip"), "stick archive b");
    Press("amqp://pagebackuprestore_local_TransferBackup");
    EXPECT_EQ(ReadFile(stick + "/VQX_local.zip"), "local archive");

    // Job files: "Export" without "jobs" does nothing; with it the ".job" files of
    // the tree go to the stick's "jobs", made when missing; "Import" brings them in.
    WriteFile("jobs/1.job", "one");
    WriteFile("jobs/old/2.JOB", "two");
    WriteFile("jobs/notes.txt", "no");
    // The export reads the frame store afresh: a model filed since the first
    // look-up joins its manufacturer.
    NDcsFrameDatabase& frames = pagetest::Machine().machine->mFrameDatabase;
    ASSERT_TRUE(WaitUntil([&] { return frames.IsLoaded(); }, kMonitorWait));
    WriteFile("Frames/ACME/Aviator-52.frame", "FRAM=Aviator\nEYESIZ=52\n");
    NDcsDBMfr* acme;
    {
        NSemaphoreLock lock(frames.GetLock());
        acme = frames.GetManufacturer("ACME", true);
        acme->CreateModels();
    }
    WriteFile("Frames/ACME/Pilot-54.frame", "FRAM=Pilot\nEYESIZ=54\n");
    Press("amqp://pagebackuprestore_Export");
    EXPECT_FALSE(fs::exists(stick + "/jobs"));
    // The page rebuilds the store on its own thread: its tree is read under its lock.
    {
        NSemaphoreLock lock(frames.GetLock());
        EXPECT_EQ(acme->mModels.size(), 1u);
    }
    Press("amqp://pagebackuprestore_Export_jobs");
    {
        NSemaphoreLock lock(frames.GetLock());
        ASSERT_EQ(acme->mModels.size(), 2u);
        for (const NDcsDBModel* model : acme->mModels)
            EXPECT_EQ(model->mEyeSizes.size(), 1u) << model->mName;
    }
    EXPECT_EQ(ReadFile(stick + "/jobs/1.job"), "one");
    EXPECT_EQ(ReadFile(stick + "/jobs/old/2.JOB"), "two");
    EXPECT_FALSE(fs::exists(stick + "/jobs/notes.txt"));
    WriteFile(stick + "/jobs/3.job", "three");
    Press("amqp://pagebackuprestore_Import_jobs");
    EXPECT_EQ(ReadFile("jobs/3.job"), "three");
    EXPECT_EQ(mPage->ProgressBarVisible.GetValue(), true);

    // Delete takes the current archive only; Delete All every backup directly on
    // the stick and nothing else.
    ASSERT_TRUE(
        WaitShown(mPage->RemoteBackups, {stick + "/VQX_local.zip", stick + "/VQX_b.zip", stick + "/VQX_a.zip"}));
    Press("amqp://pagebackuprestore_usb_DeleteBackup");
    EXPECT_FALSE(fs::exists(stick + "/VQX_local.zip"));
    EXPECT_TRUE(fs::exists(stick + "/VQX_b.zip"));
    Press("amqp://pagebackuprestore_usb_DeleteAllBackups");
    EXPECT_FALSE(fs::exists(stick + "/VQX_a.zip"));
    EXPECT_FALSE(fs::exists(stick + "/VQX_b.zip"));
    for (const char* kept : {"notes.zip", "VQX_notes.txt", "VQX/readme.zip", "photo.jpg", "jobs/1.job"})
        EXPECT_TRUE(fs::exists(stick + "/" + kept)) << kept;
    EXPECT_TRUE(WaitShown(mPage->RemoteBackups, {}));

    mSetup->lister.Report("");
    EXPECT_TRUE(WaitUntil([&] { return !mPage->HaveRemoveableDrive.GetValue(); }, kMonitorWait));
}

TEST_F(BackupPageTest, MonitorKeepsWatchingWhenAStickGoesDuringAScan)
{
    const Stick made;
    const std::string& stick = made.path;
    if (stick.empty())
        GTEST_SKIP() << "no folder below /media may be made here";
    Lister& lister = mSetup->lister;
    lister.Report("");
    ASSERT_TRUE(WaitUntil([&] { return !mPage->HaveRemoveableDrive.GetValue(); }, kMonitorWait));

    // Seen by the device count and the refresh it starts, gone when the pass asks
    // for the stick's path.
    WriteFile(stick + "/VQX_first.zip", "1");
    hmitest::TraceTap trace;
    lister.Pulse(stick, 3);
    ASSERT_TRUE(trace.WaitFor("UpdateUSBLists for " + stick, kMonitorWait));
    ASSERT_TRUE(WaitUntil([&] { return !mPage->HaveRemoveableDrive.GetValue(); }, kMonitorWait));
    EXPECT_TRUE(lister.PulseSpent());
    // Reported while its folder is not there (being unmounted): nothing is made
    // in its place.
    const std::string gone = stick + "-gone";
    lister.Report(gone);
    ASSERT_TRUE(trace.WaitFor("UpdateUSBLists for " + gone, kMonitorWait));

    // The next stick is still noticed.
    WriteFile(stick + "/VQX_second.zip", "2");
    lister.Report(stick);
    EXPECT_TRUE(WaitShown(mPage->RemoteBackups, {stick + "/VQX_second.zip", stick + "/VQX_first.zip"}));
    EXPECT_TRUE(mPage->HaveRemoveableDrive.GetValue());
    EXPECT_FALSE(fs::exists(gone));

    lister.Report("");
    EXPECT_TRUE(WaitUntil([&] { return !mPage->HaveRemoveableDrive.GetValue(); }, kMonitorWait));
}
