// The software update page against the panel peer, with recording stand-ins for the
// package manager and the clock tool, a stand-in block-device lister reporting a
// temporary folder as the USB stick, and real bundles: zip files made here and signed
// with a key made here in a private GnuPG home, checked by the real gpgv and unpacked
// by the real unzip. Nothing is ever installed and nothing reboots.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CycleMessagePeers.h"
#include "HmiCycleInterface.h"
#include "NBlockerCycle.h"
#include "NBlockerCycleStatus.h"
#include "NCycleMessage.h"
#include "NMachineParts.h"
#include "NProgram.h"
#include "PageSoftwareUpdate.h"
#include "PageTestMachine.h"
#include "PanelTest.h"

namespace fs = std::filesystem;
using hmitest::IdleState;
using hmitest::WaitUntil;
using Program = std::vector<std::string>;

namespace
{
const std::string kUpdateCommandUri = "amqp://pageSoftwareUpdate_Command_Value";
// Answer() and Count() compare whole programs, word by word, so these constants must match what
// the page runs exactly. One different argument would leave the clock query or the version list
// with the empty default answer.
const Program kClock{"sudo", "/usr/bin/timedatectl"};
const Program kNtpOff{"sudo", "/usr/bin/timedatectl", "set-ntp", "false"};
const Program kAptList{"apt", "list", "-a", "velquo-app"};

// The stream is a temporary, so it is flushed and closed at the end of the statement. A program
// started right after the call reads the complete content. A failed write is not reported.
void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

NUtils::ProgramResult Run(const Program& program)
{
    return NUtils::RunProgramWithStatus(program);
}

// The package manager and the clock tool as recording stand-ins; the signature
// checker and the unpacker are the real ones.
struct Tools
{
    // Guards the fields below: the page can run programs on another thread while a test resets or
    // reads the records.
    std::mutex mutex;
    std::vector<Program> runs;
    std::string aptList;
    // What each package install answers until the next Reset(). The exit status comes first, then
    // the output that the page may show in its status.
    NUtils::ProgramResult install{0, "Paket wird eingerichtet ...\n"};
    // For each package install: the mode of the folder that held the package.
    std::vector<unsigned> folderModes;

    // Records the program, then picks the answer from the first match: clock query, version list,
    // package install. Other programs succeed with no output and are not started, which covers
    // "sudo apt update" and switching the clock synchronisation off. Only gpgv and unzip get past
    // the block and really run.
    NUtils::ProgramResult Answer(const Program& program)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            runs.push_back(program);
            if (program == kClock)
                return {0, "System clock synchronized: yes\n"};
            if (program == kAptList)
                return {0, aptList};
            // Matches both kinds of install, since each has six words. The last word is a package
            // file for a USB bundle and something like "velquo-app=1.8.0" for an online version.
            // The size is tested first so that the indexed words exist.
            if (program.size() == 6 && program[1] == "/usr/bin/apt" && program[2] == "install")
            {
                struct stat info
                {
                };
                const fs::path file(program[5]);
                // Three steps up from the package file is the private folder: "/a/b/c/d.deb" leads
                // to "/a". The mode has to be read during the install, because the folder is
                // removed afterwards. An online install names no absolute path and so records no
                // mode.
                if (file.is_absolute() && stat(file.parent_path().parent_path().parent_path().c_str(), &info) == 0)
                    folderModes.push_back(info.st_mode & 07777);
                return install;
            }
            if (program[0] != "gpgv" && program[0] != "unzip")
                return {0, ""};
        }
        // Runs after the lock is released, so a slow gpgv or unzip does not hold up other threads
        // that record a program or read the records.
        return Run(program);
    }
    // Forgets the recorded programs and sets the next answers. Called after a refresh, it drops
    // the programs of that refresh, so later counts cover only what follows. Without arguments the
    // version list is empty and installs succeed.
    void Reset(std::string list = "", NUtils::ProgramResult installResult = {0, "Paket wird eingerichtet ...\n"})
    {
        std::lock_guard<std::mutex> lock(mutex);
        runs.clear();
        folderModes.clear();
        aptList = std::move(list);
        install = std::move(installResult);
    }
    std::vector<Program> Runs()
    {
        // Hands out a copy made under the lock, so callers can walk through it while further
        // programs are being recorded.
        std::lock_guard<std::mutex> lock(mutex);
        return runs;
    }
    // The package files handed to the package manager, by file name, in order.
    std::vector<std::string> Installed()
    {
        std::vector<std::string> names;
        // Takes the same six-word shape as Answer() does. Online installs count as well, so an
        // empty result means that no package of either kind was handed over.
        for (const Program& run : Runs())
            if (run.size() == 6 && run[2] == "install")
                names.push_back(fs::path(run[5]).filename().string());
        return names;
    }
    // Counts exact matches only; a program with an extra or reordered argument is not counted.
    int Count(const Program& program)
    {
        int n = 0;
        for (const Program& run : Runs())
            n += run == program ? 1 : 0;
        return n;
    }
};

// The operator at the message page: notes every question shown and answers Cancel,
// so the restart never runs. It observes the message as the message page does.
struct Operator : public NObserver
{
    explicit Operator(NCycleMessage& shared) : message(shared)
    {
        message.AddObserver(this);
        // The thread is detached and loops without end on this object and the message, so both
        // must live until the program ends. That is why World creates the operator with new and
        // does not delete it.
        std::thread([this] {
            for (;;)
            {
                // Looks at the state every 5 ms. Setting it to answered below keeps the same
                // question from being noted twice.
                if (message.state.GetValue() == NCycleMessage::MSG_STATE_SHOWN)
                {
                    {
                        // The question is noted before it is answered, so once the page has its
                        // answer and carries on, Prompts() already contains the text.
                        std::lock_guard<std::mutex> lock(mutex);
                        prompts.push_back(message.text.GetValue());
                    }
                    // The response is set before the state, so whoever waits for the answered
                    // state finds Cancel already in place.
                    message.responseId.SetValue(NCycleMessage::RES_CANCEL);
                    message.state.SetValue(NCycleMessage::MSG_STATE_ANSWERED);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }).detach();
    }
    // Nothing to do on a notification, because the thread above polls the message instead.
    void UpdateObserver(NObservable*, void*) override {}
    std::vector<std::string> Prompts()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return prompts;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        prompts.clear();
    }
    NCycleMessage& message;
    std::mutex mutex;
    std::vector<std::string> prompts;
};

// Everything the page is built on, once per program: the page's bindings hold fixed
// URIs and its monitor watches the stand-in lister for the whole run.
struct World
{
    World()
    {
        pagetest::Machine();
        std::string pattern = (fs::temp_directory_path() / "vqx-update-XXXXXX").string();
        // mkdtemp replaces the X characters in the string itself and creates the folder, so the
        // pattern holds the real name afterwards.
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder");
        root = pattern;
        // The real folder, used by the tests to write and remove files. The page sees the same
        // folder under the mount name, which is therefore the prefix of the list labels.
        stick = root + "/stick";
        // The lister names mount places below "/media": the stick is reported
        // through it, and the path still leads to the temporary folder.
        mount = "/media/.." + stick;
        fs::create_directories(root + "/bin");
        // The script prints whatever lsblk.out holds at that moment, so Mounted() can change the
        // reported drives by replacing one file while the monitor runs.
        WriteFile(root + "/bin/lsblk", "#!/bin/sh\nexec /bin/cat " + root + "/lsblk.out\n");
        chmod((root + "/bin/lsblk").c_str(), 0755);
        // The report file must exist before the monitor first calls the lister; the run starts
        // with no drive.
        Mounted(false);
        const char* path = getenv("PATH");
        // The test's folder goes in front, so a program looked up as "lsblk" is the script above,
        // while gpgv, unzip and the others are still found in the usual places.
        setenv("PATH", (root + "/bin:" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);

        fs::create_directories(root + "/gnupg");
        // Only the owner may enter the folder; gpg complains about a home with wider permissions.
        fs::permissions(root + "/gnupg", fs::perms::owner_all, fs::perm_options::replace);
        setenv("GNUPGHOME", (root + "/gnupg").c_str(), 1);
        // Two signing keys are made, but only the first is exported to the keyring below. The
        // second makes signatures that are correct in themselves yet come from a key the page does
        // not accept.
        for (const char* user : {"Update Test <update@example.org>", "Someone Else <other@example.org>"})
            Gpg({"--quick-generate-key", user, "ed25519", "sign", "never"});
        keyring = root + "/keyring.gpg";
        // Exported without armor, because gpgv reads a binary keyring and not the text form.
        Gpg({"--output", keyring, "--export", "update@example.org"});
        // Writes one zip entry for each argument, split at "=". A third part turns the entry into
        // a symbolic link through its Unix mode, with the content as target:
        // "a.deb=/etc/passwd=link" stores a link to /etc/passwd. Names are stored as given,
        // including "..", which the escaping bundle needs. Content cannot contain "=" itself.
        WriteFile(root + "/zip.py", "import sys, zipfile\n"
                                    "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                    "    for entry in sys.argv[2:]:\n"
                                    "        name, content, *link = entry.split('=')\n"
                                    "        i = zipfile.ZipInfo(name)\n"
                                    "        if link:\n"
                                    "            i.create_system = 3\n"
                                    "            i.external_attr = 0o120777 << 16\n"
                                    "        z.writestr(i, content)\n");

        status = new NBlockerCycleStatus(nullptr);
        cycle = new NBlockerCycle(new IdleState(status), status, nullptr);
        restart = new HmiCycleInterface(cycle);
        // A second guard beside the operator's Cancel: if the restart did run, it would start a
        // program that does nothing.
        restart->mRestartPrograms = {{"true"}};
        panelOperator = new Operator(cycle->GetMessage());
        // The page starts its programs through this function, so each one passes through Answer().
        // The lambda keeps a pointer to this World, which must therefore outlive the page.
        page = new PageSoftwareUpdate(pagetest::Machine().machine, restart,
                                      [this](const Program& program) { return tools.Answer(program); });
        page->UpdateKeyring.SetValue(keyring);
        page->StartMonitor();
        // The page's monitor refreshes its lists, which publish through the panel
        // bridge, and watches the stick until the page goes: only then may the key
        // agent that gpg started for the test home end and the test's folder go.
        pagetest::Machine().BeforeEnd([this] {
            // The page goes first, since its monitor still uses the folder. The error code
            // overload below keeps a failed removal from throwing at the end of the run.
            delete page;
            Run({"gpgconf", "--kill", "gpg-agent"});
            std::error_code ignored;
            fs::remove_all(root, ignored);
        });
    }

    // Puts the common options before the given arguments and throws on failure, so a broken setup
    // does not look like a refused bundle later. The batch mode and loopback options keep gpg from
    // opening a prompt, and "--yes" lets it overwrite an existing signature. The arguments must
    // not be empty, as the first one is named in the error.
    void Gpg(Program arguments) const
    {
        Program program{"gpg", "--batch", "--yes", "--pinentry-mode", "loopback", "--passphrase", ""};
        program.insert(program.end(), arguments.begin(), arguments.end());
        const NUtils::ProgramResult result = Run(program);
        if (!result.Succeeded())
            throw std::runtime_error("gpg failed: " + arguments.front());
    }

    // What the lister reports: the stick mounted, or no removable drive.
    void Mounted(bool present) const
    {
        // The 1 in the RM column marks the drive as removable. Without a stick only the heading
        // line is reported.
        WriteFile(root + "/lsblk.tmp", present ? "NAME MAJ:MIN RM SIZE RO TYPE MOUNTPOINTS\n"
                                                 "sda1 8:1 1 7.5G 0 part " +
                                                     mount + "\n"
                                               : "NAME MAJ:MIN RM SIZE RO TYPE MOUNTPOINTS\n");
        // The new report is written beside the old one and then renamed over it in one step, so a
        // lister started at that moment prints either the old or the new report, not half of one.
        fs::rename(root + "/lsblk.tmp", root + "/lsblk.out");
    }

    // A real zip bundle with entries "name=content" ("name=target=link" for a link).
    std::string MakeBundle(const std::string& path, const Program& entries) const
    {
        // An existing bundle at the path is overwritten, but its ".sig" file stays as it was. The
        // tampered case depends on this. The path is returned so that the call can be nested in
        // Sign().
        Program program{"python3", root + "/zip.py", path};
        program.insert(program.end(), entries.begin(), entries.end());
        if (!Run(program).Succeeded())
            throw std::runtime_error("zip failed");
        return path;
    }

    void Sign(const std::string& file, const std::string& signer = "update@example.org") const
    {
        Gpg({"--local-user", signer, "--output", file + ".sig", "--detach-sign", file});
    }

    std::string root;
    std::string stick;
    std::string mount;
    std::string keyring;
    Tools tools;
    NBlockerCycleStatus* status = nullptr;
    NBlockerCycle* cycle = nullptr;
    HmiCycleInterface* restart = nullptr;
    Operator* panelOperator = nullptr;
    PageSoftwareUpdate* page = nullptr;
};

World* gWorld = nullptr;

World& TheWorld()
{
    // Built on first use, so skipped tests do not pay for the keys and the page. If the
    // constructor throws, the pointer stays null and the next call tries again.
    if (gWorld == nullptr)
        gWorld = new World();
    return *gWorld;
}

// The application package must stay last: StickWith() cuts off the last entry and puts the package
// of the bundle's own version in its place.
const Program kFullBundle{"velquo-app/libextra_2.0_arm64.deb=x", "velquo-app/brasmo_1.1_arm64.deb=b",
                          "velquo-app/velnart_3.0_arm64.deb=v", "velquo-app/velquo-app_1.8.0_arm64.deb=a"};

// All tests share one World. Only the recorded programs and prompts are cleared between them; the
// stick, the lists and the filter switch keep what the test before left, so each test sets up what
// it depends on.
class UpdatePageTest : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // A skip in the base class does not end this function, so it has to return itself before
        // it builds the World.
        if (IsSkipped())
            return;
        world = &TheWorld();
        page = world->page;
        world->tools.Reset();
        world->panelOperator->Clear();
    }

    // Entry labels of a list that are shown, in order.
    static std::vector<std::string> Shown(NListParam& list)
    {
        std::vector<std::string> labels;
        // Rows without an entry stay in the list but are hidden, so the number of items alone does
        // not tell how many versions are offered.
        for (int i = 0; i < list.GetNumberOfItems(); ++i)
            if (list.GetListItem(i)->IsVisible())
                labels.push_back(list.GetListItem(i)->GetLabel());
        return labels;
    }

    // A stick holding exactly the given bundles, each written after the one before
    // and holding the application package of its own version, and the list
    // showing them.
    void StickWith(const std::vector<std::string>& names)
    {
        fs::remove_all(world->stick);
        fs::create_directories(world->stick);
        std::vector<std::string> expected;
        for (const std::string& name : names)
        {
            const std::string path = world->stick + "/" + name;
            Program entries(kFullBundle.begin(), kFullBundle.end() - 1);
            // The file name without ".zip" gives the package name: "velquo-app_1.8.0.zip" holds
            // "velquo-app/velquo-app_1.8.0_arm64.deb". A test can thus tell from the installed
            // package which bundle was used.
            entries.push_back("velquo-app/" + fs::path(name).stem().string() + "_arm64.deb=a");
            world->MakeBundle(path, entries);
            world->Sign(path);
            // Sets the times one hour apart instead of relying on how fast the files are written.
            // Of three bundles the first is 3 hours old, the second 2 and the third 1. All lie in
            // the past, so a bundle that a test adds later is the newest.
            fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(names.size()) +
                                          std::chrono::hours(expected.size()));
            // Inserted at the front because the page lists the newest bundle first, while the
            // names are given from oldest to newest.
            expected.insert(expected.begin(), world->mount + "/" + name);
        }
        // Reported only once the files are complete and have their times. The monitor notices the
        // stick by itself, hence the wait for the list.
        world->Mounted(true);
        ASSERT_TRUE(WaitUntil([&] { return Shown(page->USB) == expected; }, std::chrono::seconds(20)));
    }

    World* world = nullptr;
    PageSoftwareUpdate* page = nullptr;
};
} // namespace

TEST_F(UpdatePageTest, PublishedPageHasTheUsbAndOnlineTabs)
{
    mPanel->connector->PublishPage(page);
    auto message = mPanel->peer->Next("publishPage");
    // Other pages may be published too, so messages are passed over until the one for this page
    // comes. An empty message ends the search and fails the test.
    while (!message.empty() && message["id"] != "update")
        message = mPanel->peer->Next("publishPage");
    ASSERT_FALSE(message.empty());
    const std::string item = "pageDataTree.listItems.0.";
    std::vector<std::pair<std::string, std::string>> expected{
        {"pageDataTree.selectedItemUid.value", "1"},
        {"pageDataTree.selectedItemUid.value_URI", "amqp://pageSoftwareUpdate_selectedItemUid"},
        {item + "itemUid", "1"},
        {item + "itemVisible.value", "false"},
        {item + "tabs.len", "2"},
    };
    // What differs between the two tabs. Everything else in the loop below is expected to be the
    // same, including the command address, so only the value sent tells a USB install from an
    // online one.
    const struct
    {
        const char* uid;
        const char* label;
        const char* list;
        const char* install;
    } tabs[] = {{"1", "USB", "USB", "INSTALL_USB"}, {"2", "Online", "OnlineSoftware", "INSTALL_ONLINE"}};
    for (int t = 0; t < 2; ++t)
    {
        const std::string tab = item + "tabs." + std::to_string(t) + ".";
        const std::string widgets = tab + "groups.0.widgets.";
        const std::vector<std::pair<std::string, std::string>> fields{
            {tab + "tabUid", tabs[t].uid},
            {tab + "tabLabel.value", tabs[t].label},
            {tab + "groups.0.groupLabel.value", tabs[t].label},
            {tab + "groups.0.col", "1"},
            {widgets + "len", "6"},
            {widgets + "0.stringWidget.label.value", "Current Version"},
            {widgets + "0.stringWidget.currentValue.value", "1.7.0~alpha.1"},
            {widgets + "0.stringWidget.readonly.value", "true"},
            {widgets + "1.boolWidget.label.value", "New Software Only?"},
            {widgets + "1.boolWidget.currentValue.value_URI", "amqp://pageSoftwareUpdate_NewOnly_Value"},
            {widgets + "2.index", "3"},
            {widgets + "2.selectionWidget.items.len", "10"},
            {widgets + "2.selectionWidget.label.value", std::string(tabs[t].label) + " Versions"},
            {widgets + "3.actionWidget.valueData.value", "REFRESH_LISTS"},
            {widgets + "3.actionWidget.value_URI", kUpdateCommandUri},
            {widgets + "3.actionWidget.label.value", "Refresh List"},
            {widgets + "4.actionWidget.valueData.value", tabs[t].install},
            {widgets + "4.actionWidget.value_URI", kUpdateCommandUri},
            {widgets + "4.actionWidget.label.value", "Install Selection"},
            {widgets + "5.stringWidget.currentValue.value_URI", "amqp://pageSoftwareUpdate_Status_Value"},
            {widgets + "5.stringWidget.readonly.value", "true"},
            {widgets + "5.index", "6"},
        };
        expected.insert(expected.end(), fields.begin(), fields.end());
        // The version is a fixed text: it must carry no address through which the panel could
        // change it.
        EXPECT_EQ(message.count(widgets + "0.stringWidget.currentValue.value_URI"), 0u);
    }
    for (const auto& [field, value] : expected)
        EXPECT_EQ(message[field], value) << field;
}

TEST_F(UpdatePageTest, OnlineListShowsTenVersionsAndTheNewOnlyFilterKeepsTheRunningOneAndHigher)
{
    // Two versions more than the list has rows: 1.8.11 and 1.8.12 are expected to be left out, as
    // the first ten are kept in the order given.
    std::string twelve = "Listing... Done\n";
    for (int i = 1; i <= 12; ++i)
        twelve += "velquo-app/stable 1.8." + std::to_string(i) + " arm64\n";
    // The last line has no line break, so the final version must be read without one. The heading
    // line must not become an entry.
    const std::string mixed = "Listing...\n"
                              "velquo-app/stable 1.7.0 arm64\n"
                              "velquo-app/stable,now 1.7.0~alpha.1 arm64 [installed]\n"
                              "velquo-app/stable 1:1.6.9 arm64\n"
                              "velquo-app/stable 1.10.0 arm64";
    // Neither version passes the filter, yet the install stays enabled in the expected result. It
    // is disabled only in the last case, where the package manager lists no version at all.
    const std::string older = "velquo-app/stable 1.6.9 arm64\nvelquo-app/stable 1.7.0 arm64\n";
    const struct
    {
        std::string list;
        bool newOnly;
        std::vector<std::string> shown;
        bool installEnabled;
    } cases[] = {
        {twelve,
         false,
         {"1.8.1", "1.8.2", "1.8.3", "1.8.4", "1.8.5", "1.8.6", "1.8.7", "1.8.8", "1.8.9", "1.8.10"},
         true},
        {mixed, false, {"1.7.0", "1.7.0~alpha.1", "1:1.6.9", "1.10.0"}, true},
        // The epoch's ":" is skipped, so "1:1" counts as 11 and stays.
        {mixed, true, {"1.7.0~alpha.1", "1:1.6.9", "1.10.0"}, true},
        {older, true, {}, true},
        {"Listing... Done\n", false, {}, false},
    };
    for (const auto& c : cases)
    {
        world->tools.Reset(c.list);
        // Selects the third entry first, so that finding entry 1 selected afterwards shows that
        // the refresh moved the selection.
        page->OnlineSoftware.SetValueAsString("3", false, nullptr, true);
        // Three ways to start a refresh: switching the filter on from the panel, switching it off
        // directly, or the command when the filter already has the wanted value. The panel's
        // message arrives on its own time and needs the waits. The direct calls have finished
        // their refresh when they return, so the checks can follow at once.
        if (c.newOnly && !page->NewOnly.GetValue())
        {
            // The switch from the panel refreshes both lists by itself.
            mPanel->peer->Send("amqp://pageSoftwareUpdate_NewOnly_Value", c.newOnly ? "true" : "false");
            ASSERT_TRUE(WaitUntil([&] { return world->tools.Count(kAptList) == 1; }));
            ASSERT_TRUE(WaitUntil([&] { return page->Status.GetValue() == "Waiting..."; }));
        }
        else if (!c.newOnly && page->NewOnly.GetValue())
            page->NewOnly.SetValue(false);
        else
            page->Command.SetValue("REFRESH_LISTS");
        EXPECT_EQ(Shown(page->OnlineSoftware), c.shown) << c.list << c.newOnly;
        EXPECT_EQ(page->InstallOnline.mEnabled, c.installEnabled) << c.list << c.newOnly;
        EXPECT_EQ(page->OnlineSoftware.GetId(), 1) << c.list << c.newOnly;
        EXPECT_EQ(page->Status.GetValue(), "Waiting...");
    }
}

TEST_F(UpdatePageTest, OnlineRefreshLeavesTheClockSynchronisedOnlyInSimulation)
{
    NBoolParam& simulation = pagetest::Machine().machine->mMachineParts->mSimulationMode;
    // The machine is shared by the whole program, so the mode is put back at the end.
    const bool before = simulation.GetValue();
    for (bool simulated : {true, false})
    {
        world->tools.Reset("velquo-app/stable 1.8.0 arm64\n");
        simulation.SetValue(simulated);
        page->Command.SetValue("REFRESH_LISTS");
        // The network time is switched off once on a real machine and not at all in simulation,
        // while the package lists are updated in both.
        EXPECT_EQ(world->tools.Count(kNtpOff), simulated ? 0 : 1) << simulated;
        EXPECT_EQ(world->tools.Count({"sudo", "apt", "update"}), 1);
    }
    simulation.SetValue(before);
}

TEST_F(UpdatePageTest, OnlineInstallSucceedsOnlyByThePackageManagersExitStatus)
{
    const std::string list = "velquo-app/stable 1.8.0 arm64\nvelquo-app/stable 1.6.2 arm64\n";
    const struct
    {
        const char* entry;
        NUtils::ProgramResult result;
        std::string prompt;
        std::string status;
    } cases[] = {
        // Installed in another language: no English marker, yet a success.
        {"1",
         {0, "Paket velquo-app wird eingerichtet\n"},
         "Software update complete, press OK to reboot",
         "Installing..."},
        {"2",
         {0, "1 packages will be DOWNGRADED\n"},
         "Software downgrade complete, press OK to reboot",
         "Installing..."},
        // The English markers without the exit status are no success.
        {"1",
         {100, "2 packages will be upgraded\nSetting up velquo\n"},
         "",
         "Error installing... 2 packages will be upgraded\nSetting up velquo\n"},
        {"1", {NUtils::ProgramResult::kNotRun, ""}, "", "Error installing... "},
    };
    for (const auto& c : cases)
    {
        world->tools.Reset(list);
        page->Command.SetValue("REFRESH_LISTS");
        // The second reset drops the programs of the refresh and sets the result for the install.
        // The entries already shown stay selectable.
        world->tools.Reset(list, c.result);
        world->panelOperator->Clear();
        page->OnlineSoftware.SetValueAsString(c.entry, false, nullptr, true);
        page->Command.SetValue("INSTALL_ONLINE");
        // Entry numbers follow the order of the list above: 1 is 1.8.0 and 2 is 1.6.2.
        const std::string version = std::string(c.entry) == "1" ? "1.8.0" : "1.6.2";
        EXPECT_EQ(world->tools.Count(
                      {"sudo", "/usr/bin/apt", "install", "-y", "--allow-downgrades", "velquo-app=" + version}),
                  1);
        // The command returns only after the operator has answered, so the prompts can be compared
        // without waiting. A failed install must ask nothing.
        EXPECT_EQ(world->panelOperator->Prompts(),
                  c.prompt.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.prompt});
        EXPECT_EQ(page->Status.GetValue(), c.status);
    }
}

TEST_F(UpdatePageTest, MonitorFollowsTheStickAndSurvivesOnePulledDuringAScan)
{
    world->Mounted(false);
    StickWith({"velquo-app_1.8.0.zip"});
    // The page fills the list, then enables the button.
    EXPECT_TRUE(WaitUntil([&] { return static_cast<bool>(page->InstallUSB.mEnabled); }));

    // Only files named as bundles count, newest first; each added bundle refreshes.
    WriteFile(world->stick + "/notes.zip", "x");
    fs::create_directories(world->stick + "/velquo-app");
    WriteFile(world->stick + "/velquo-app/inner.zip", "x");
    StickWith({"velquo-app_1.8.0.zip", "velquo-app_1.9.0.zip"});
    StickWith({"velquo-app_1.8.0.zip", "velquo-app_1.9.0.zip", "velquo-app_2.0.0.zip"});

    // The stick goes while the lister still names it: nothing is made in its place
    // and the monitor keeps watching.
    fs::rename(world->stick, world->root + "/pulled");
    // The page empties the list, then disables the button.
    ASSERT_TRUE(
        WaitUntil([&] { return Shown(page->USB).empty() && !page->InstallUSB.mEnabled; }, std::chrono::seconds(20)));
    EXPECT_FALSE(fs::exists(world->stick));
    fs::remove_all(world->root + "/pulled");
    // A new stick at the same place must be picked up again, which shows that the monitor outlived
    // the missing folder.
    StickWith({"velquo-app_2.1.0.zip"});

    // No drive at all: the install is disabled, the list keeps its entries.
    world->Mounted(false);
    ASSERT_TRUE(WaitUntil([&] { return !page->InstallUSB.mEnabled; }, std::chrono::seconds(20)));
    EXPECT_EQ(Shown(page->USB), std::vector<std::string>{world->mount + "/velquo-app_2.1.0.zip"});
}

TEST_F(UpdatePageTest, SignedBundleInstallsFromAPrivateFolderInItsOrderAndAsksToReboot)
{
    StickWith({"velquo-app_1.7.0.zip", "velquo-app_1.8.0.zip"});
    world->tools.Reset();
    // Entry 2 is the older bundle, since the newest comes first. The 1.7.0 package among the
    // installed files below therefore shows that the selection was used and not simply the first
    // entry.
    mPanel->peer->Send("amqp://pageSoftwareUpdate_USB_Value", "2");
    // Waits until the selection has arrived before the install command is sent.
    ASSERT_TRUE(WaitUntil([&] { return page->USB.GetId() == 2; }));
    mPanel->peer->Send(kUpdateCommandUri, "INSTALL_USB");
    ASSERT_TRUE(WaitUntil([&] { return !world->panelOperator->Prompts().empty(); }, std::chrono::seconds(30)));
    EXPECT_EQ(world->panelOperator->Prompts(),
              std::vector<std::string>{"Software update complete, press OK to reboot"});
    EXPECT_EQ(world->tools.Installed(),
              (std::vector<std::string>{"libextra_2.0_arm64.deb", "brasmo_1.1_arm64.deb", "velnart_3.0_arm64.deb",
                                        "velquo-app_1.7.0_arm64.deb"}));
    // One mode for each of the four packages: the folder was open to its owner only during every
    // install.
    EXPECT_EQ(world->tools.folderModes, (std::vector<unsigned>{0700, 0700, 0700, 0700}));

    // The selected bundle was copied into the private folder and checked there by
    // gpgv; the folder is gone again once installed.
    std::string folder;
    for (const Program& run : world->tools.Runs())
        if (run[0] == "unzip")
            folder = fs::path(run[1]).parent_path().parent_path().string();
    // The unpacker's first argument is "<folder>/bundle/bundle.zip", so two steps up give the
    // private folder. An empty result means that unzip was not run.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.find("/tmp/kestova/packages"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder));
    for (const Program& run : world->tools.Runs())
    {
        if (run[0] == "gpgv")
        {
            EXPECT_EQ(run, (Program{"gpgv", "--keyring", world->keyring, "--", folder + "/bundle/bundle.zip.sig",
                                    folder + "/bundle/bundle.zip"}));
        }
    }
}

TEST_F(UpdatePageTest, TheOperatorsChoiceOutlivesARefreshThatStillListsIt)
{
    StickWith({"velquo-app_1.7.0.zip", "velquo-app_1.8.0.zip"});
    mPanel->peer->Send("amqp://pageSoftwareUpdate_USB_Value", "2");
    ASSERT_TRUE(WaitUntil([&] { return page->USB.GetId() == 2; }));
    const std::string chosen = world->mount + "/velquo-app_1.7.0.zip";
    // Called directly, so the refresh is finished on return and the label can be checked at once.
    page->RefreshUSBList();
    EXPECT_EQ(page->USB.GetLabel(), chosen);

    // A newer bundle comes first in the list; the chosen one moves down and stays chosen.
    world->Sign(world->MakeBundle(world->stick + "/velquo-app_1.9.0.zip", kFullBundle));
    const std::vector<std::string> three{world->mount + "/velquo-app_1.9.0.zip", world->mount + "/velquo-app_1.8.0.zip",
                                         chosen};
    EXPECT_TRUE(WaitUntil([&] { return Shown(page->USB) == three && page->USB.GetLabel() == chosen; },
                          std::chrono::seconds(20)));

    // Once it is gone the newest is chosen.
    fs::remove(world->stick + "/velquo-app_1.7.0.zip");
    EXPECT_TRUE(WaitUntil(
        [&] {
            // The expected list is the former one without its last entry, and the selection falls
            // back to entry 1, now 1.9.0.
            return Shown(page->USB) == std::vector<std::string>(three.begin(), three.end() - 1) &&
                   page->USB.GetId() == 1;
        },
        std::chrono::seconds(20)));
}

TEST_F(UpdatePageTest, UnsignedBadlySignedTamperedOrEscapingBundlesAreRefused)
{
    StickWith({"velquo-app_1.8.0.zip"});
    const std::string bundle = world->stick + "/velquo-app_1.8.0.zip";
    const std::string escape = world->root + "/escaped.deb";
    const struct
    {
        const char* what;
        std::function<void()> make;
        std::string status;
    } cases[] = {
        {"unsigned", [&] { fs::remove(bundle + ".sig"); }, "Error installing... the bundle has no signature file"},
        {"other key", [&] { world->Sign(bundle, "other@example.org"); },
         "Error installing... the bundle's signature is not valid"},
        {"tampered",
         [&] {
             // Signs the good bundle and then replaces it, so the signature file is real but
             // belongs to other bytes.
             world->Sign(bundle);
             world->MakeBundle(bundle, {"velquo-app/velquo-app_6.6.6_arm64.deb=evil"});
         },
         "Error installing... the bundle's signature is not valid"},
        {"leaves its folder",
         [&] {
             // Signed after the change, so the signature is valid and only the check of the entry
             // names can refuse it. The ".." steps lead up to the root, where further ones have no
             // effect, and from there down to the escape path.
             world->MakeBundle(
                 bundle, {"velquo-app/velquo-app_1.8.0_arm64.deb=a", "../../../../../../../../.." + escape + "=evil"});
             world->Sign(bundle);
         },
         "Error installing... the bundle holds files outside its folder"},
        {"link",
         [&] {
             // Also validly signed: the entry has a harmless name, but it is a link to a file
             // outside the folder.
             world->MakeBundle(bundle, {"velquo-app/velquo-app_1.8.0_arm64.deb=/etc/passwd=link"});
             world->Sign(bundle);
         },
         "Error installing... the bundle holds files outside its folder"},
    };
    for (const auto& c : cases)
    {
        // Each case starts from a good, signed bundle and then spoils one thing, so a case does
        // not depend on the one before.
        world->MakeBundle(bundle, kFullBundle);
        world->Sign(bundle);
        c.make();
        world->tools.Reset();
        page->USB.SetValueAsString("1", false, nullptr, true);
        page->Command.SetValue("INSTALL_USB");
        EXPECT_EQ(page->Status.GetValue(), c.status) << c.what;
        EXPECT_TRUE(world->tools.Installed().empty()) << c.what;
        // Refusal must come before unpacking: unzip may not be started at all, not even for the
        // bundles with a valid signature.
        for (const Program& run : world->tools.Runs())
            EXPECT_NE(run[0], "unzip") << c.what;
        EXPECT_TRUE(world->panelOperator->Prompts().empty()) << c.what;
        EXPECT_FALSE(fs::exists(escape)) << c.what;
    }
    // A keyring that is not there accepts nothing.
    world->MakeBundle(bundle, kFullBundle);
    world->Sign(bundle);
    // The same bundle is checked with both keyrings. It passes with the first, so the second
    // result comes from the missing keyring alone.
    EXPECT_EQ(PageSoftwareUpdate::CheckBundleSignature(bundle, world->keyring), PageSoftwareUpdate::BundleCheck::Good);
    EXPECT_EQ(PageSoftwareUpdate::CheckBundleSignature(bundle, world->root + "/missing.gpg"),
              PageSoftwareUpdate::BundleCheck::BadSignature);
}

TEST_F(UpdatePageTest, AFailedPackageInstallIsReportedAndStopsTheBundle)
{
    StickWith({"velquo-app_1.8.0.zip"});
    // Every install would fail with this result, so the single recorded package below shows that
    // the page stopped after the first of four. The output is passed on in the status text.
    world->tools.Reset("", {100, "dpkg: dependency problems\n"});
    page->USB.SetValueAsString("1", false, nullptr, true);
    page->Command.SetValue("INSTALL_USB");
    EXPECT_EQ(page->Status.GetValue(), "Error installing... dpkg: dependency problems\n");
    EXPECT_EQ(world->tools.Installed(), std::vector<std::string>{"libextra_2.0_arm64.deb"});
    EXPECT_TRUE(world->panelOperator->Prompts().empty());
}
