/*
 * Brings the machine from power-up to its first working state. ExecuteState first deals with
 * traces of earlier failed starts, then opens the communication links, tidies the logs, reports
 * restored or unreadable files, and takes a backup when the newest one is too old. The startup log
 * ties one run to the next: it is read at the beginning and removed as the very last step.
 * GetNextState then chooses between the setup and READY.
 */
#include "MACHINE_STARTUP.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CONNECT_TO_HOST.h"
#include "MACHINE_SETUP.h"
#include "NBackup.h"
#include "NBlockerCycleHostInstance.h"
#include "NBlockerCycleStatus.h"
#include "NCommPreferences.h"
#include "NCycleCommand.h"
#include "NCycleMessage.h"
#include "NDcsOptions.h"
#include "NFileReader.h"
#include "NFolder.h"
#include "NMachine.h"
#include "NMachineParts.h"
#include "NPreferences.h"
#include "NSetupFileCheck.h"
#include "NWStringVar.h"
#include "READY.h"

MACHINE_STARTUP_Language::MACHINE_STARTUP_Language() : NWLanguageDefinition("VQX", "MACHINE_STARTUP") {}

void MACHINE_STARTUP_Language::DefineText()
{
    SetText("ERR_SW_START", "Error Starting Software, factory defaults restored");
    SetText("CRITICAL_ERROR", "Critical error starting software.");
    SetText("WAIT", "Getting ready...");
    SetText("PROCESS_FILES_ADDED",
            "Some process data files have been restored.\nThis is expected after a software install or update. If "
            "settings are incorrect, please restore a backup file.");
    // ReportSetAsideFiles replaces %FILES% with the file list, so a translation has to keep that
    // mark as it is.
    SetText("SETUP_FILES_SET_ASIDE",
            "Some setup files could not be read: %FILES%.\nEach was kept with \".bad\" added to its name, and its "
            "settings are back at their factory values. Please check the settings or restore a backup file.");
}

namespace NBlockerCycleStates
{
namespace
{
const char* const kStartupLog = "logs//StartupLog.log";

void RemoveFile(const std::string& path)
{
    // The error_code overload keeps a missing or locked file from throwing and ending the startup.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Every CSV log of 513000 bytes or more keeps one older generation.
void RotateLogs()
{
    NFolder logs("logs");
    logs.ScanForFiles();
    for (const std::string& path : logs.GetScannedFiles())
    {
        // Older generations are skipped; otherwise "a.old.csv" would itself be rotated to
        // "a.old.old.csv".
        if (path.find(".csv") == std::string::npos || path.find(".old.csv") != std::string::npos)
            continue;
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        // The division drops the remainder: 512999 bytes give 512 and stay, 513000 give 513 and
        // rotate. The error is tested first because file_size returns a huge value when it fails.
        if (error || size / 1000 <= 512)
            continue;
        const std::string stem = path.substr(0, path.find(".csv"));
        RemoveFile(stem + ".old.csv");
        // A failed rename is ignored; the log then stays under its name and is considered again at
        // the next start.
        std::filesystem::rename(stem + ".csv", stem + ".old.csv", error);
    }
}
} // namespace

MACHINE_STARTUP::MACHINE_STARTUP(NBlockerCycleStatus* status, NMachine* machine)
    : NBlockerCycleState(status, machine), NWLanguage(Texts<MACHINE_STARTUP_Language>("MACHINE_STARTUP"))
{
}

MACHINE_STARTUP::~MACHINE_STARTUP() = default;

void MACHINE_STARTUP::ExecuteState()
{
    if (NFileReader::FileExists(kStartupLog))
    {
        NFileReader reader(kStartupLog, NFileReader::MODE_BINARY);
        reader.Open();
        // strtol reads the leading number and yields 0 for a file without one, so such a file
        // raises no message.
        const long count = std::strtol(reader.ToString().c_str(), nullptr, 10);
        if (count > 2)
        {
            // Removed before the message is shown, so the old count is gone even if the machine is
            // switched off while the message waits.
            RemoveFile(kStartupLog);
            NCycleMessage message;
            message.type.SetValue(NCycleMessage::MSG_TYPE_ERROR);
            message.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK);
            message.text.SetValue(GetTranslatedText("ERR_SW_START").GetText());
            SendCycleMessage(message);
        }
    }

    if (AnyPartNeedsReboot())
    {
        NCycleMessage message;
        message.type.SetValue(NCycleMessage::MSG_TYPE_ERROR);
        message.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK_CANCEL);
        message.text.SetValue(GetTranslatedText("CRITICAL_ERROR").GetText());
        SendCycleMessage(message);
        // Any answer other than OK carries on with the startup.
        if (message.responseId.GetValue() == NCycleMessage::RES_OK)
            RestartMachine();
    }

    ShowScreen(SCREEN_CYCLE_MESSAGE);
    NCycleMessage wait;
    wait.text.SetValue(GetTranslatedText("WAIT").GetText());
    SendCycleMessage(wait);

    NCommPreferences* comm = mMachine->mPreferences->mCommPreferences;
    StartLink(comm->mSerialOptions, &NBlockerCycleHostInstance::mConnectSerialRequest, true);
    StartLink(comm->mEthernetOptions, &NBlockerCycleHostInstance::mStartUdpServerRequest, true);
    // The USB-to-serial link is opened in the host role only.
    StartLink(comm->mUsbSerialOptions, &NBlockerCycleHostInstance::mConnectUsbSerialRequest, false);

    RotateLogs();

    if (mMachine->mProcessData.ProcessFilesAdded())
    {
        NCycleMessage message;
        message.type.SetValue(NCycleMessage::MSG_TYPE_ERROR);
        message.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK);
        message.text.SetValue(GetTranslatedText("PROCESS_FILES_ADDED").GetText());
        SendCycleMessage(message);
    }
    ReportSetAsideFiles();

    // In simulation mode the flag is left as it was.
    if (!mMachine->mMachineParts->mSimulationMode.GetValue())
        mMachine->mMachineParts->mCycleReady = true;

    ShowScreen(SCREEN_HOME);
    std::printf("MACHINE_STARTUP take daily backup if needed\n");
    NBackup backup(&mMachine->mMachineParts->mSerialNumber);
    // Listing creates a missing backups folder, so a machine without one still starts.
    NFolder backups("backups");
    backups.ScanForFiles();
    // An empty folder calls for a backup at once, without looking at ages.
    bool takeBackup = backups.GetScannedFiles().empty();
    if (!takeBackup)
    {
        const std::string newest = backups.GetNewestFile("", ".zip");
        // Without any archive the newest file of any kind decides.
        const std::string decisive = newest.empty() ? backups.GetNewestFile("", "") : newest;
        const auto& ages = backups.GetFileAges();
        const auto age = ages.find(decisive);
        // Ages are in seconds: 129600 gives 1.5 days and leads to a backup, while exactly 86400
        // gives 1.0 and does not. A file without a known age counts as 0 days, so no backup is
        // taken.
        const double days = age != ages.end() ? static_cast<double>(age->second) / 86400.0 : 0.0;
        std::printf("Newest Backup = %s days since creation %g\n", decisive.c_str(), days);
        takeBackup = days > 1.0;
    }
    if (takeBackup)
        backup.Execute(0, "./backups/", NFolder::GetCurrentWorkingDirectory() + "/", nullptr);
    // Runs after the backup so that a new archive is counted too, and also runs when none was
    // taken.
    backup.LimitNumOfBackups();
    std::this_thread::sleep_for(std::chrono::seconds(mFinalPauseSeconds));
    // Has to stay last: a start that breaks off earlier leaves the file for the next one to read.
    RemoveFile(kStartupLog);
}

// Joins the paths with commas, as in "a, b", into a single message; without any paths nothing is
// shown.
void MACHINE_STARTUP::ReportSetAsideFiles()
{
    const std::vector<std::string> paths = NSetupFileCheck::TakeSetAside();
    if (paths.empty())
        return;
    std::string files;
    for (const std::string& path : paths)
        files += (files.empty() ? "" : ", ") + path;
    NCycleMessage message;
    message.type.SetValue(NCycleMessage::MSG_TYPE_ERROR);
    message.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK);
    message.text.SetValue(
        NUtils::NWStringVar("FILES", files).ReplaceVariables(GetTranslatedText("SETUP_FILES_SET_ASIDE").GetText()));
    SendCycleMessage(message);
}

// Opens one link according to its role. For the host role it only raises the given request flag on
// the host instance, while for the device role it makes the connection attempt right here,
// provided attempts is true. A disabled port does nothing.
void MACHINE_STARTUP::StartLink(NDcsOptions* options, std::atomic<bool> NBlockerCycleHostInstance::*hostRequest,
                                bool attempts)
{
    try
    {
        if (!options->PortEnabled.GetValue())
            return;
        const int role = options->DcsRoleType.GetId();
        if (role == NDcsOptions::ROLE_HOST)
            NBlockerCycleHostInstance::GetInstance()->*hostRequest = true;
        else if (attempts && role == NDcsOptions::ROLE_DEVICE)
            CONNECT_TO_HOST::Attempt(mBlockerStatus, mMachine, options, mMessage);
    }
    catch (...)
    {
    }
}

NCycleState* MACHINE_STARTUP::GetNextState(NCycleCommand* command)
{
    if (command->newCommand.GetValue())
        command->newCommand.SetValue(false);
    NMachineParts* parts = mMachine->mMachineParts;
    // "0000" marks a machine without a serial number; simulation goes to READY even with that
    // value.
    if (!parts->mSimulationMode.GetValue() && parts->mSerialNumber.GetValue() == "0000")
        return new MACHINE_SETUP(mBlockerStatus, mMachine);
    return new READY(mBlockerStatus, mMachine, true);
}

// In seconds; it is static and not constant, so a change applies to every instance.
int MACHINE_STARTUP::mFinalPauseSeconds = 2;
} // namespace NBlockerCycleStates
