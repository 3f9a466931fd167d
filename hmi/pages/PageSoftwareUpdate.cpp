/*
 * Lets the operator install another version of the application package, either online through apt
 * or from a signed zip bundle on a removable drive. The constructor sets up the parameters and
 * builds one tab per source; panel input then reaches UpdateObserver, which refreshes the lists or
 * starts an install. StartMonitor runs a background loop that reports drive and bundle changes
 * through Trigger. Refreshes and installs hold mWorkLock, so a list is not refilled in the middle
 * of an install. A bundle is copied, checked, unpacked and only then installed, and a newly
 * installed application leads to the restart prompt.
 */
#include "PageSoftwareUpdate.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "AppPackageVersionInfo.h"
#include "AptPackage.h"
#include "HmiCycleInterface.h"
#include "NCycleMessage.h"
#include "NDiskUtils.h"
#include "NFolder.h"
#include "NListItem.h"
#include "NMachine.h"
#include "NMachineParts.h"
#include "NRestore.h"
#include "NSetupFileCheck.h"
#include "NSetupSystem.h"
#include "NThread.h"
#include "NUxBool.h"
#include "NUxFields.h"
#include "NUxGenerator.h"
#include "NUxList.h"
#include "NUxString.h"
#include "NWStringVar.h"
#include "PageBackupRestore.h"
#include "PageFrame.h"
#include "VqxVersion.h"

namespace fs = std::filesystem;

const char* const PageSoftwareUpdate::kBaseUri = "amqp://pageSoftwareUpdate";
const char* const PageSoftwareUpdate::kRunningVersion = VQX_VERSION;
// Serves as the apt package name, as the name filter for bundles on the stick, as the folder
// looked for inside a bundle and as the mark of the application's own package file.
const char* const PageSoftwareUpdate::kPackageName = "velquo-app";
const char* const PageSoftwareUpdate::kDefaultKeyring = "/usr/share/keyrings/velquo-update.gpg";

namespace
{
using NUxFields::Flag;
using NUxFields::Text;
// CreatePage makes this many rows per list once and FillList only relabels them, so an eleventh
// version or bundle is not shown.
constexpr int kEntries = 10;
// Signals that MonitorSystemThread writes to Trigger; 0 means that none is pending.
constexpr int kTriggerDrives = 2;
constexpr int kTriggerBundles = 3;

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The label of the selected entry while it holds a candidate, else empty.
std::string SelectedLabel(const NListParam& list)
{
    return list.IsValid() ? list.GetLabel() : std::string();
}

// A fresh folder only this user can enter; empty when none could be made.
std::string MakePrivateFolder()
{
    std::error_code error;
    std::string pattern = (fs::temp_directory_path(error) / "kestova-packages-XXXXXX").string();
    // mkdtemp replaces the six X characters in the string's own buffer and creates the folder with
    // access for its owner only, so afterwards pattern holds the real path.
    if (error || mkdtemp(pattern.data()) == nullptr)
        return std::string();
    return pattern;
}

// Reports a failure by its result and the log instead of an exception, so the caller can choose
// the message for the panel. An existing target is overwritten.
bool CopyFile(const std::string& from, const std::string& to)
{
    std::error_code error;
    if (fs::copy_file(from, to, fs::copy_options::overwrite_existing, error) && !error)
        return true;
    std::printf("Cannot copy %s to %s: %s\n", from.c_str(), to.c_str(), error.message().c_str());
    return false;
}
} // namespace

PageSoftwareUpdate_Language::PageSoftwareUpdate_Language()
    : NWLanguageDefinition(PageFrame::kTextModule, "PageSoftwareUpdate")
{
}

void PageSoftwareUpdate_Language::DefineText()
{
    SetText("NEW_VERSIONS", "New Software Only?");
    SetText("ONLINE", "Online");
    SetText("USB", "USB");
    SetText("ONLINE_SOFTWARE", "Online Versions");
    SetText("USB_SOFTWARE", "USB Versions");
    SetText("REFRESH", "Refresh List");
    SetText("INSTALL", "Install Selection");
    SetText("UPDATE_COMPLETE", "Software update complete, press OK to reboot");
    SetText("DOWNGRADE_COMPLETE", "Software downgrade complete, press OK to reboot");
    SetText("STATUS_WAIT", "Waiting...");
    SetText("STATUS_REFRESH", "Refreshing...");
    SetText("STATUS_INSTALL", "Installing...");
    // SetError puts the detail in place of %STRING_A%. A translation has to keep this placeholder,
    // or the reason of the failure is not shown.
    SetText("STATUS_ERROR", "Error installing... %STRING_A%");
    SetText("BUNDLE_UNREADABLE", "the bundle cannot be read from the stick");
    SetText("BUNDLE_UNSIGNED", "the bundle has no signature file");
    SetText("BUNDLE_BAD_SIGNATURE", "the bundle's signature is not valid");
    SetText("BUNDLE_UNSAFE", "the bundle holds files outside its folder");
    SetText("BUNDLE_UNPACK_FAILED", "the bundle cannot be unpacked");
}

// Checks the detached signature beside the bundle: for "bundle.zip" that is "bundle.zip.sig".
// Without that file gpgv is not started and the answer is Unsigned. Every unsuccessful run of gpgv
// gives BadSignature, whether the signature is wrong or its key is not in the keyring.
PageSoftwareUpdate::BundleCheck
PageSoftwareUpdate::CheckBundleSignature(const std::string& bundle, const std::string& keyring, const Runner& runner)
{
    const std::string signature = bundle + ".sig";
    std::error_code error;
    if (!fs::is_regular_file(signature, error))
        return BundleCheck::Unsigned;
    // A keyring name without a folder would be looked up in the tool's home.
    const std::string keys = fs::absolute(keyring, error).string();
    // The "--" ends the options, so neither path can be taken for one. gpgv accepts only keys from
    // the given keyring, and the order matters: signature first, then the signed file.
    const std::vector<std::string> program{"gpgv", "--keyring", keys, "--", signature, bundle};
    const NUtils::ProgramResult result = runner ? runner(program) : NUtils::RunProgramWithStatus(program);
    return result.Succeeded() ? BundleCheck::Good : BundleCheck::BadSignature;
}

PageSoftwareUpdate::PageSoftwareUpdate(NMachine* machine, HmiCycleInterface* cycleInterface, Runner runner)
    : NWLanguage(PageFrame::LoadTexts<PageSoftwareUpdate_Language>("PageSoftwareUpdate")),
      mCycleInterface(cycleInterface), mMachine(machine), mRunner(std::move(runner)), mAddress("machine.xml:/update/")
{
    // From here on mRunner can be called, so ProcessExec needs no test of its own.
    if (!mRunner)
        mRunner = [](const std::vector<std::string>& program) { return NUtils::RunProgramWithStatus(program); };
    Command.Init("", "Command");
    OnlineSoftware.SetName("OnlineSoftware");
    OnlineSoftware.SetUILabel(GetTranslatedText("ONLINE_SOFTWARE").GetText());
    USB.SetName("USB");
    USB.SetUILabel(GetTranslatedText("USB_SOFTWARE").GetText());
    NewOnly.Init(false, "NewOnly");
    NewOnly.SetUILabel(GetTranslatedText("NEW_VERSIONS").GetText());
    Refresh.SetName("Refresh");
    Refresh.SetUILabel(GetTranslatedText("REFRESH").GetText());
    // The action values are the exact texts that UpdateObserver compares with Command; a change
    // here needs the same change there.
    Refresh.SetActionValue("REFRESH_LISTS");
    InstallOnline.SetName("InstallOnline");
    InstallOnline.SetUILabel(GetTranslatedText("INSTALL").GetText());
    InstallOnline.SetActionValue("INSTALL_ONLINE");
    // Both install buttons start disabled. RefreshOnlineList and RefreshUSBList enable them when
    // they have found packages or bundles.
    InstallOnline.SetEnabled(false);
    InstallUSB.SetName("InstallUSB");
    InstallUSB.SetUILabel(GetTranslatedText("INSTALL").GetText());
    InstallUSB.SetActionValue("INSTALL_USB");
    InstallUSB.SetEnabled(false);
    Status.Init(GetTranslatedText("STATUS_WAIT").GetText(), "Status");
    Trigger.Init(0, 0, 2147483647, "Trigger");
    // The default is set and the parameter attached to its address before the setup is loaded, so
    // Load finds it in place.
    UpdateKeyring.Init(kDefaultKeyring, "UpdateKeyring");
    NSetupSystem::Add(&mAddress, &UpdateKeyring);
    NSetupFileCheck::Load(&mAddress);
    Trigger.AddObserver(this);
    // Comes last because the bindings and tabs are built from the names, labels and states set
    // above.
    CreatePage();
}

PageSoftwareUpdate::~PageSoftwareUpdate()
{
    // The monitor thread uses this page and its Trigger, so it has to end before the observers are
    // removed and the bindings deleted.
    mMonitor.Stop();
    Trigger.RemoveObserver(this);
    NewOnly.RemoveObserver(this);
    Command.RemoveObserver(this);
    // The parameter was registered by its address and is a member, so it has to be taken out
    // before the page is gone.
    NSetupSystem::Remove(&mAddress, &UpdateKeyring);
    delete mNewOnlyBinding;
    delete mOnlineBinding;
    delete mUSBBinding;
    delete mCommandBinding;
    delete mStatusBinding;
}

void PageSoftwareUpdate::CreatePage()
{
    __set_id("update");
    // The ids run from 1 to kEntries, while GetListItem counts from 0; FillList relies on the id
    // being the index plus one. The rows stay blank until the first refresh.
    for (NUIListParam* list : {&USB, &OnlineSoftware})
        for (int id = 1; id <= kEntries; ++id)
            list->AddItem(new NListItem("", "", id, false, nullptr));

    // The bindings have to exist before the tabs, which copy them and pass mCommandBinding to
    // their buttons.
    mNewOnlyBinding = new NUxBool(&NewOnly, kBaseUri);
    mUSBBinding = new NUxList(&USB, kBaseUri);
    mOnlineBinding = new NUxList(&OnlineSoftware, kBaseUri);
    mCommandBinding = new NUxString(&Command, kBaseUri);
    mStatusBinding = new NUxString(&Status, kBaseUri);
    HmiToParamBroker::GetInstance()->KeepFromPanel(&Status);

    // A single hidden item without a label carries both tabs. Its uid "1" is also the tree's
    // selected item, and the two tab methods reach it through listItems.front(), so it must be in
    // the tree before they run.
    UxPageDataTree tree;
    tree.__set_selectedItemUid(Text("1"));
    tree.selectedItemUid.__set_value_URI(std::string(kBaseUri) + "_selectedItemUid");
    UxDataTreeListItem item;
    item.itemUid = "1";
    item.__set_itemIndex(1);
    item.__set_itemLabel(Text(""));
    item.__set_selectedTabUid(Text(""));
    item.__set_itemVisible(Flag(false));
    item.__set_itemEnabled(Flag(false));
    tree.listItems.push_back(item);
    __set_pageDataTree(tree);

    CreateUSBTab();
    CreateOnlineTab();

    // Observed only once the page is complete, so no command or filter change is handled while it
    // is half built.
    NewOnly.AddObserver(this);
    Command.AddObserver(this);
}

void PageSoftwareUpdate::StartMonitor()
{
    // Until this is called, the USB list is refreshed only by the refresh command or a change of
    // NewOnly. The thread's function holds a pointer to this page, which the destructor's Stop
    // accounts for.
    mMonitor.Start([this](std::atomic<bool>& stop) { MonitorSystemThread(stop, Trigger); });
}

void PageSoftwareUpdate::CreateUSBTab()
{
    UxCommand install = NUxGenerator::ConvertCommand(&InstallUSB, kBaseUri, mCommandBinding);
    pageDataTree.listItems.front().tabs.push_back(
        MakeTab("1", 1, GetTranslatedText("USB").GetText(), mUSBBinding, install));
}

void PageSoftwareUpdate::CreateOnlineTab()
{
    UxCommand install = NUxGenerator::ConvertCommand(&InstallOnline, kBaseUri, mCommandBinding);
    pageDataTree.listItems.front().tabs.push_back(
        MakeTab("2", 2, GetTranslatedText("ONLINE").GetText(), mOnlineBinding, install));
}

// Both tabs share the version, filter, refresh and status widgets; they differ in uid, index,
// label, list and install command. The bindings are copied into the tab, so a later change to a
// binding object's own fields does not alter the finished tab.
UxDataTreeTab PageSoftwareUpdate::MakeTab(const std::string& uid, int index, const std::string& label, NUxList* list,
                                          const UxCommand& install)
{
    UxDataTreeTab tab;
    tab.tabUid = uid;
    tab.__set_tabIndex(static_cast<int16_t>(index));
    tab.__set_tabLabel(Text(label));
    tab.__set_tabVisible(Flag(true));
    tab.__set_tabEnabled(Flag(true));

    UxWidgetGroup group;
    group.groupUid = "1";
    group.__set_groupIndex(1);
    group.__set_col(widgetGroupUseCol::FIRST_COL);
    group.__set_groupVisible(Flag(true));
    group.__set_groupEnabled(Flag(true));
    group.__set_groupLabel(Text(label));

    UxWidget version;
    UxDataString current;
    current.label = Text("Current Version");
    current.currentValue = Text(kRunningVersion);
    current.readonly = Flag(true);
    current.disable = Flag(false);
    version.__set_stringWidget(current);
    PageFrame::AddWidget(group, version);

    UxWidget newOnly;
    newOnly.__set_boolWidget(*mNewOnlyBinding);
    PageFrame::AddWidget(group, newOnly);

    UxWidget selection;
    selection.__set_selectionWidget(NUxList::UnboundCopy(*list));
    PageFrame::AddWidget(group, selection);

    UxWidget refresh;
    refresh.__set_actionWidget(NUxGenerator::ConvertCommand(&Refresh, kBaseUri, mCommandBinding));
    PageFrame::AddWidget(group, refresh);

    UxWidget installButton;
    installButton.__set_actionWidget(install);
    PageFrame::AddWidget(group, installButton);

    UxWidget status;
    // Made read-only on a copy, so the shared status binding keeps its own setting.
    UxDataString statusText = *mStatusBinding;
    statusText.readonly = Flag(true);
    status.__set_stringWidget(statusText);
    PageFrame::AddWidget(group, status);

    tab.groups.push_back(group);
    return tab;
}

// The work runs inside this call, so whoever sets the parameter waits until the refresh or the
// install has ended. Commands that match none of the known texts are cleared and otherwise
// ignored.
void PageSoftwareUpdate::UpdateObserver(NObservable* source, void*)
{
    if (source == &Command)
    {
        const std::string command = Command.GetValue();
        if (command.empty())
            return;
        // Cleared before the work begins, so the next press arrives as a new value. Any
        // notification from the clearing ends at the test for an empty command.
        Command.SetValue("");
        if (command == "REFRESH_LISTS")
        {
            RefreshOnlineList();
            RefreshUSBList();
        }
        else if (command == "INSTALL_USB")
            InstallUSBBundle();
        else if (command == "INSTALL_ONLINE")
            InstallOnlineVersion();
    }
    else if (source == &NewOnly)
    {
        RefreshOnlineList();
        RefreshUSBList();
    }
    else if (source == &Trigger)
    {
        const int signal = Trigger.GetValue();
        // The reset to 0 at the end of this branch can come back here as a notification of its
        // own; it must not start another refresh.
        if (signal == 0)
            return;
        std::printf("Handling Update for Trigger\n");
        if (signal == kTriggerDrives || signal == kTriggerBundles)
            RefreshUSBList();
        Trigger.SetValue(0);
    }
}

// Puts the labels into the fixed rows, hides and disables the rest, and selects one row. With
// keepChoice the selection follows its label: if "b.zip" was chosen and the new labels are
// "a.zip", "b.zip", "c.zip", it is found at index 1 and id 2 is selected. Without a choice, or
// when the label is gone, id 1 is selected.
void PageSoftwareUpdate::FillList(NUIListParam& list, const std::vector<std::string>& labels, bool keepChoice)
{
    // Read before the loop below overwrites the labels, as the old choice could not be recovered
    // afterwards.
    const std::string chosen = keepChoice ? SelectedLabel(list) : std::string();
    const auto shownEnd = labels.begin() + std::min<size_t>(labels.size(), kEntries);
    // Only the rows that are shown are searched. A chosen label that has moved to the eleventh
    // place counts as gone, and the selection falls back to the first row.
    const auto kept = chosen.empty() ? shownEnd : std::find(labels.begin(), shownEnd, chosen);
    const int id = kept == shownEnd ? 1 : static_cast<int>(kept - labels.begin()) + 1;
    for (int i = 0; i < kEntries; ++i)
    {
        NListItem* entry = list.GetListItem(i);
        const bool shown = static_cast<size_t>(i) < labels.size();
        entry->SetLabel(shown ? labels[i] : std::string());
        if (entry->IsEnabled() != shown)
            entry->SetEnabled(shown);
        if (entry->IsVisible() != shown)
            entry->SetVisible(shown);
    }
    if (list.GetId() != id)
        list.GoToID(id, NListParam::CHANGE_SELECTED);
}

void PageSoftwareUpdate::RefreshOnlineList()
{
    // A std::mutex cannot be locked twice by the same thread, so a method that takes mWorkLock
    // must not call another one that does while it holds the lock.
    std::lock_guard<std::mutex> lock(mWorkLock);
    Status.SetValue(GetTranslatedText("STATUS_REFRESH").GetText());
    // apt rejects repository data dated later than the local clock, so the clock is brought into
    // step before the package lists are fetched.
    const std::vector<std::string> clock{"sudo", "/usr/bin/timedatectl"};
    std::string synchronised = ProcessExec(clock).output;
    ProcessExec({"sudo", "/usr/bin/timedatectl", "set-ntp", "true"});
    const uint64_t start = NThread::GetTickMs();
    // Skipped when the first reading already says yes. Otherwise the state is read again about
    // every 100 ms, and after two seconds the refresh goes on with the clock as it is. The text is
    // matched literally, so any other wording uses up the full time.
    while (!Contains(synchronised, "System clock synchronized: yes"))
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (NThread::GetTickMs() - start >= 2000)
            break;
        synchronised = ProcessExec(clock).output;
    }
    const bool simulation = mMachine != nullptr && mMachine->mMachineParts != nullptr &&
                            mMachine->mMachineParts->mSimulationMode.GetValue();
    // Time synchronisation stays on only in simulation mode; a page without a machine or machine
    // parts counts as not simulated.
    if (!simulation)
        ProcessExec({"sudo", "/usr/bin/timedatectl", "set-ntp", "false"});
    ProcessExec({"sudo", "apt", "update"});
    std::vector<AptPackage> packages = AptPackage::ParseList(ProcessExec({"apt", "list", "-a", kPackageName}).output);
    InstallOnline.SetEnabled(!packages.empty());

    std::vector<std::string> versions;
    const AppPackageVersionInfo running(kRunningVersion);
    // The filter drops only versions older than the running one. With 2.1 running, 2.0 is left out
    // while 2.2 stays, and so does 2.1 itself, which can thus be installed again.
    for (const AptPackage& package : packages)
        if (!NewOnly.GetValue() || !(AppPackageVersionInfo(package.version) < running))
            versions.push_back(package.version);
    FillList(OnlineSoftware, versions, false);
    Status.SetValue(GetTranslatedText("STATUS_WAIT").GetText());
}

// Gives an empty list when the folder is missing or cannot be read. It changes no member and takes
// no lock, so the monitor thread can call it while a refresh or an install is under way.
std::vector<std::string> PageSoftwareUpdate::FindBundles(const std::string& drive)
{
    std::vector<std::string> bundles;
    std::error_code error;
    // The folder object would make a missing folder: a pulled stick must not
    // leave one behind in its mount place.
    if (!fs::is_directory(drive, error))
        return bundles;
    try
    {
        // The stick can be pulled between the test above and this listing. An exception that left
        // the monitor's thread function would end the whole program, so it becomes an empty result
        // here.
        bundles = NFolder(drive).GetFileList(true);
    }
    catch (const std::exception& e)
    {
        std::printf("Cannot list %s: %s\n", drive.c_str(), e.what());
        return {};
    }
    PageBackupRestore::FilterListForValidFiles(bundles, kPackageName, ".zip");
    return bundles;
}

void PageSoftwareUpdate::RefreshUSBList()
{
    std::lock_guard<std::mutex> lock(mWorkLock);
    const std::string drive = GetRemoveableDriveLetter();
    if (drive.empty())
    {
        InstallUSB.SetEnabled(false);
        return;
    }
    std::printf("UpdateUSBLists for %s\n", drive.c_str());
    const std::vector<std::string> bundles = FindBundles(drive);
    // The monitor refreshes this list in the background (a stick's bundles are
    // counted once a second): the operator's choice stays chosen while the list
    // still shows it, wherever it now stands.
    FillList(USB, bundles, true);
    InstallUSB.SetEnabled(!bundles.empty());
}

void PageSoftwareUpdate::SetError(const std::string& text)
{
    Status.SetValue(
        NUtils::NWStringVar("STRING_A", text).ReplaceVariables(GetTranslatedText("STATUS_ERROR").GetText()));
}

void PageSoftwareUpdate::InstallOnlineVersion()
{
    // Declared outside the block so that mWorkLock is released before the prompt is sent; a
    // refresh then need not wait for the prompt.
    std::string prompt;
    {
        std::lock_guard<std::mutex> lock(mWorkLock);
        const std::string version = SelectedLabel(OnlineSoftware);
        if (version.empty())
            return;
        Status.SetValue(GetTranslatedText("STATUS_INSTALL").GetText());
        std::printf("Install [%s] from online \n", version.c_str());
        // Name and version form a single argument, such as "velquo-app=2.1". Together with -y, apt
        // refuses an older version unless downgrades are allowed explicitly.
        const NUtils::ProgramResult result = ProcessExec(
            {"sudo", "/usr/bin/apt", "install", "-y", "--allow-downgrades", std::string(kPackageName) + "=" + version});
        // Success is the package manager's exit status, whatever language it
        // writes in; the prompt's wording follows the application's version order.
        if (!result.Succeeded())
        {
            SetError(result.output);
            return;
        }
        // Installing the running version again counts as an update, since only a strictly older
        // one is a downgrade.
        prompt = AppPackageVersionInfo(version) < AppPackageVersionInfo(kRunningVersion) ? "DOWNGRADE_COMPLETE"
                                                                                         : "UPDATE_COMPLETE";
    }
    ShowRestartPrompt(prompt);
}

void PageSoftwareUpdate::InstallUSBBundle()
{
    std::string prompt;
    {
        std::lock_guard<std::mutex> lock(mWorkLock);
        const std::string bundle = SelectedLabel(USB);
        if (bundle.empty())
            return;
        Status.SetValue(GetTranslatedText("STATUS_INSTALL").GetText());
        std::printf("Install %s from USB \n", bundle.c_str());
        const std::string folder = MakePrivateFolder();
        if (folder.empty())
        {
            SetError(GetTranslatedText("BUNDLE_UNPACK_FAILED").GetText());
            return;
        }
        // The outcome is read from prompt, not from the result: it stays empty after a failure,
        // where Status already holds the reason, and also when the bundle brought no application
        // package. The folder is removed in each of these cases.
        InstallBundleIn(folder, bundle, prompt);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    if (!prompt.empty())
        ShowRestartPrompt(prompt);
}

// Expects mWorkLock to be held and an existing folder that the caller removes afterwards. The copy
// goes to "bundle/bundle.zip" with its signature beside it, the contents to "unpacked/". Each
// failure sets Status and returns before the next step, so nothing is installed unless signature,
// entry paths and unpacking have all passed.
bool PageSoftwareUpdate::InstallBundleIn(const std::string& folder, const std::string& bundle, std::string& prompt)
{
    // The copies are what is checked and unpacked: the stick's files may change
    // at any time.
    const std::string copy = folder + "/bundle/bundle.zip";
    const std::string unpacked = folder + "/unpacked/";
    std::error_code error;
    fs::create_directories(folder + "/bundle", error);
    if (error)
        std::printf("Cannot make %s/bundle: %s\n", folder.c_str(), error.message().c_str());
    if (error || !CopyFile(bundle, copy))
    {
        SetError(GetTranslatedText("BUNDLE_UNREADABLE").GetText());
        return false;
    }
    // A stick without a signature file is no copy error: the copy then has none either, and the
    // check below answers Unsigned, which gives the operator the fitting message.
    if (fs::exists(bundle + ".sig", error) && !CopyFile(bundle + ".sig", copy + ".sig"))
    {
        SetError(GetTranslatedText("BUNDLE_UNREADABLE").GetText());
        return false;
    }
    // Comes before anything reads the archive's contents, so a bundle without a valid signature is
    // neither listed nor unpacked.
    switch (CheckBundleSignature(copy, UpdateKeyring.GetValue(), mRunner))
    {
    case BundleCheck::Unsigned:
        std::printf("Refused %s: no signature\n", bundle.c_str());
        SetError(GetTranslatedText("BUNDLE_UNSIGNED").GetText());
        return false;
    case BundleCheck::BadSignature:
        std::printf("Refused %s: signature not valid\n", bundle.c_str());
        SetError(GetTranslatedText("BUNDLE_BAD_SIGNATURE").GetText());
        return false;
    case BundleCheck::Good:
        break;
    }
    // Has to precede unpacking, because an entry with a path leading out of the folder could
    // otherwise write elsewhere.
    if (!NRestore::EntriesStayInside(copy))
    {
        std::printf("Refused %s: entries outside its folder\n", bundle.c_str());
        SetError(GetTranslatedText("BUNDLE_UNSAFE").GetText());
        return false;
    }
    fs::create_directories(unpacked, error);
    // unzip ends with 1 for warnings only; anything above means files are missing.
    const NUtils::ProgramResult unzip = ProcessExec({"unzip", copy, "-d", unpacked});
    // Here error still tells whether the target folder could be made. Exit statuses 0 and 1 pass,
    // while 2 or a negative one counts as a failure.
    if (error || unzip.exitStatus < 0 || unzip.exitStatus > 1)
    {
        SetError(GetTranslatedText("BUNDLE_UNPACK_FAILED").GetText());
        return false;
    }

    const std::string packageFolder = unpacked + kPackageName;
    std::vector<std::string> further;
    std::array<std::string, 3> slots; // brasmo, velnart, the application
    // Packages are taken only from the folder named after the application, "unpacked/velquo-app";
    // files elsewhere in the archive are not installed.
    if (fs::is_directory(packageFolder, error))
    {
        for (const std::string& path : NFolder(packageFolder).GetFileList(false))
        {
            std::printf("Found potential updates %s\n", path.c_str());
            // The tests need the bare file name: the folder's own path contains "velquo-app", so
            // on the full path a file of any other kind would pass for the application. For a path
            // without a slash, npos + 1 wraps to 0 and the whole text is kept.
            const std::string name = path.substr(path.find_last_of('/') + 1);
            // The first match decides, and a later file of the same kind replaces the earlier one
            // in its slot.
            if (Contains(name, "brasmo"))
                slots[0] = path;
            else if (Contains(name, "velnart"))
                slots[1] = path;
            else if (Contains(name, kPackageName))
                slots[2] = path;
            else
                further.push_back(path);
        }
    }
    // Appending the slots sets the order of installation, whatever order the folder listing had.
    // From the application, a file of no known kind and a brasmo package, the unknown one is
    // installed first, then brasmo, and the application last.
    for (const std::string& path : slots)
        if (!path.empty())
            further.push_back(path);
    for (const std::string& path : further)
    {
        const NUtils::ProgramResult result =
            ProcessExec({"sudo", "/usr/bin/apt", "install", "-y", "--allow-downgrades", path});
        // Stops at the first failure; packages installed before it stay installed, and no restart
        // is asked for.
        if (!result.Succeeded())
        {
            SetError(result.output);
            return false;
        }
    }
    // Reached only after every package is in. Without an application package among them, prompt
    // stays empty.
    if (!slots[2].empty())
        prompt = "UPDATE_COMPLETE";
    return true;
}

void PageSoftwareUpdate::ShowRestartPrompt(const std::string& textId)
{
    // Without a cycle interface the installation stands, but no prompt appears.
    if (mCycleInterface == nullptr)
        return;
    NCycleMessage message;
    message.type.SetValue(NCycleMessage::MSG_TYPE_INPUT);
    message.text.SetValue(GetTranslatedText(textId.c_str()).GetText());
    message.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK);
    mCycleInterface->SendRestartMessage(message);
}

std::string PageSoftwareUpdate::GetRemoveableDriveLetter()
{
    return NDiskUtils::FindRemovableDisk();
}

// The joined line serves the log only. The runner receives the arguments as separate texts, so a
// path with a space, such as "my bundle.zip", remains one argument although the log shows it like
// two.
NUtils::ProgramResult PageSoftwareUpdate::ProcessExec(const std::vector<std::string>& program)
{
    std::string line;
    for (const std::string& argument : program)
        line += (line.empty() ? "" : " ") + argument;
    std::printf("Execute %s\n", line.c_str());
    NUtils::ProgramResult result = mRunner(program);
    std::printf("Result %s\n", result.output.c_str());
    return result;
}

// Runs in the monitor's thread until the wait reports the stop. It leaves the lists alone and only
// sets the trigger, which UpdateObserver turns into a refresh under mWorkLock.
void PageSoftwareUpdate::MonitorSystemThread(std::atomic<bool>& stop, NIntParam& trigger)
{
    size_t drives = 0;
    size_t bundles = 0;
    while (NUsbMonitor::WaitForNextLook(stop))
    {
        if (NUsbMonitor::DrivesChanged(drives))
        {
            std::printf("MonitorSystemThread detected change in USB devices\n");
            trigger.SetValue(kTriggerDrives);
        }
        if (drives < 1)
            continue;
        // A stick pulled between the two looks ends this pass only; the thread
        // goes on watching for the next one.
        const std::string drive = GetRemoveableDriveLetter();
        if (drive.empty())
            continue;
        const size_t found = FindBundles(drive).size();
        // A drive can be noticed before its files can be listed. When the count then goes from 0
        // to 2, this raises a signal of its own, while 2 followed by 2 raises none, so an
        // unchanged stick does not refresh the list every second.
        if (found != bundles)
        {
            bundles = found;
            trigger.SetValue(kTriggerBundles);
        }
    }
}
