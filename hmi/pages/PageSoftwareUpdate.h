#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "NIntParam.h"
#include "NObserver.h"
#include "NProgram.h"
#include "NSetupAddress.h"
#include "NStringParam.h"
#include "NUIBoolParam.h"
#include "NUIButtonParam.h"
#include "NUIListParam.h"
#include "NUsbMonitor.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"
#include "Pages_types.h"

class HmiCycleInterface;
class NMachine;
class NUxBool;
class NUxList;
class NUxString;

class PageSoftwareUpdate_Language : public NUtils::NWLanguageDefinition
{
public:
    PageSoftwareUpdate_Language();
    void DefineText() override;
};

// The panel page "update": replaces the installed application package by another
// version, from the package repository ("Online") or from a zip bundle on a USB
// stick ("USB"), through the package manager with root rights, and then asks the
// operator to reboot. A monitor thread refreshes the USB list when a stick comes or
// goes or the number of bundles on it changes; it runs from StartMonitor, once the
// page is built and published, to the page's end.
//
// A bundle comes from outside, so it is installed only when its detached signature
// (the bundle's path plus ".sig") is good for a key of the keyring the setting
// "UpdateKeyring" names. It is copied into a fresh private folder, checked there and
// unpacked there, so the stick cannot change it between check and install.
//
// Refreshes and installs run on the thread that asked for them (panel setter thread
// or monitor thread); one lock keeps them from interleaving.
class PageSoftwareUpdate : public UxPage, public NUtils::NWLanguage, public NObserver
{
public:
    static const char* const kBaseUri;
    static const char* const kRunningVersion;
    static const char* const kPackageName;
    static const char* const kDefaultKeyring;

    // Runs one program to its end and tells how it ended; tests hand in stand-ins.
    using Runner = std::function<NUtils::ProgramResult(const std::vector<std::string>&)>;

    enum class BundleCheck
    {
        Good,
        Unsigned,     // no signature file beside the bundle
        BadSignature, // the signature does not match, or no key of the keyring made it
    };

    // Checks the bundle's detached signature (its path plus ".sig") with "gpgv"
    // against the keyring file alone. The runner defaults to the program runner.
    static BundleCheck CheckBundleSignature(const std::string& bundle, const std::string& keyring,
                                            const Runner& runner = Runner());

    // The runner defaults to the program runner.
    PageSoftwareUpdate(NMachine* machine, HmiCycleInterface* cycleInterface, Runner runner = Runner());
    ~PageSoftwareUpdate() override;

    PageSoftwareUpdate(const PageSoftwareUpdate&) = delete;
    PageSoftwareUpdate& operator=(const PageSoftwareUpdate&) = delete;

    void CreatePage();
    // Starts the monitor thread; a second call does nothing.
    void StartMonitor();
    void CreateUSBTab();
    void CreateOnlineTab();
    void UpdateObserver(NObservable* source, void* data) override;

    void RefreshOnlineList();
    void RefreshUSBList();
    // Watches the removable drives until the stop flag is set; a stick that goes
    // away in the middle of a pass only ends that pass.
    void MonitorSystemThread(std::atomic<bool>& stop, NIntParam& trigger);
    // The first removable drive's mount path; empty when none is mounted.
    std::string GetRemoveableDriveLetter();
    // Runs the program directly (never through a shell), so no character of a
    // version text or a file name can change what it does.
    NUtils::ProgramResult ProcessExec(const std::vector<std::string>& program);

    NStringParam Command;
    NUIListParam OnlineSoftware;
    NUIListParam USB;
    NUIBoolParam NewOnly;
    NUIButtonParam Refresh;
    NUIButtonParam InstallOnline;
    NUIButtonParam InstallUSB;
    NStringParam Status;
    NIntParam Trigger;
    // The keyring file that bundle signatures are checked against ("machine.xml").
    NStringParam UpdateKeyring;

private:
    UxDataTreeTab MakeTab(const std::string& uid, int index, const std::string& label, NUxList* list,
                          const UxCommand& install);
    // Relabels the ten entries from the texts and selects id 1, or, to keep the
    // choice, the entry selected before when its text is still shown.
    static void FillList(NUIListParam& list, const std::vector<std::string>& labels, bool keepChoice);
    // The bundles in the drive's top folder, newest first; empty when the folder
    // is gone or cannot be read (a pulled stick), and nothing is created.
    std::vector<std::string> FindBundles(const std::string& drive);
    void InstallOnlineVersion();
    void InstallUSBBundle();
    // Copies, checks and unpacks the bundle into the private folder and installs
    // its packages; false with the status set to the error when one step fails.
    // The text of the prompt to show once installed comes back through prompt.
    bool InstallBundleIn(const std::string& folder, const std::string& bundle, std::string& prompt);
    void SetError(const std::string& text);
    void ShowRestartPrompt(const std::string& textId);

    HmiCycleInterface* mCycleInterface;
    NMachine* mMachine;
    Runner mRunner;
    NSetupAddress mAddress;
    std::mutex mWorkLock;
    NUxBool* mNewOnlyBinding = nullptr;
    NUxList* mOnlineBinding = nullptr;
    NUxList* mUSBBinding = nullptr;
    NUxString* mCommandBinding = nullptr;
    NUxString* mStatusBinding = nullptr;
    NUsbMonitor mMonitor;
};
