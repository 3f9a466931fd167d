/*
 * Holds what the parts have in common: commands, statuses, settings, error state and text ids. A
 * concrete part adds its entries through AddStatus, AddSetting and InstallCommand; the update
 * functions here do nothing, so a part overrides those it needs. StopHardware runs the commands
 * marked for it.
 */
#include "NPart.h"

#include "NLog.h"
#include "NObservable.h"
#include "NPartCommand.h"
#include "NWClassID.h"
#include "NWTranslator.h"

NPart_Language::NPart_Language() : NWLanguageDefinition("VQX", "NPart") {}

void NPart_Language::DefineText()
{
    SetText("MAIN_POWER_OFF", "The main power line is off.");
    SetText("ERR_MACHINE_EXCEPTION", "Machine error.");
}

namespace
{
// The static is initialised once, even under concurrent first calls, so the table is loaded a
// single time before a part copies the result.
const NUtils::NWLanguage& PartTexts()
{
    static const NUtils::NWLanguage texts = [] {
        NPart_Language table;
        table.LoadText();
        return NUtils::NWLanguage(NUtils::NWClassID("VQX", "NPart"));
    }();
    return texts;
}
} // namespace

NPart::NPart(const std::string& uid, const NUtils::NWStringID& titleId, const std::string& revision, bool)
    : mLogSource(uid), mTexts(PartTexts()), mTitleOwner(titleId.GetModule(), titleId.GetClassName()), mTitleId(titleId),
      mUID(uid), mLastError(&mTexts, "ERR_MACHINE_EXCEPTION"), mNeedToReboot(false)
{
    mRevision.Init(revision, "Revision");
    mRevision.SetUILabel("Rev.");
    mHasError.Init(false, "Error");
    mShown.Init(true, "Shown");
}

NPart::~NPart()
{
    // mCommands alone owns the commands; mListedCommands repeats some of the same pointers and
    // must not be deleted.
    for (NPartCommand* command : mCommands)
        delete command;
}

bool NPart::SlowUpdate(bool)
{
    return false;
}

void NPart::FastUpdate(bool) {}

void NPart::ResetInitFlagsIfNeeded(bool) {}

std::string NPart::GetUID() const
{
    return mUID;
}

bool NPart::IsInSimulation() const
{
    // A shorter text such as "A" is compared as it is and gives false; "Simulated" gives true and
    // "sim" false.
    return mRevision.GetValue().compare(0, 3, "Sim") == 0;
}

void NPart::AddCommand(NPartCommand* command, bool listed)
{
    mCommands.push_back(command);
    if (listed)
        mListedCommands.push_back(command);
}

// Calls the commands directly instead of through Do, so a pending stop, a running state or a
// failed precondition does not block them. One failing command does not keep the next from
// running.
void NPart::StopHardware()
{
    for (NPartCommand* command : mCommands)
    {
        if (!command->IsHardwareStop())
            continue;
        try
        {
            command->ExecuteCommand();
            command->PostExecution();
            NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_DEBUG, "Hardware stopped with command %s",
                      command->GetLogName().c_str());
        }
        catch (const NUtils::NWException& e)
        {
            NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_DEBUG,
                      "Error while stopping with using command %s: Error = %s", command->GetLogName().c_str(),
                      e.GetStringTranslated(NUtils::NWTranslator::LANG_EN).c_str());
        }
        catch (...)
        {
            NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_DEBUG, "System error while stopping using command %s.",
                      command->GetLogName().c_str());
        }
    }
}

void NPart::ClearError()
{
    mLastError = NUtils::NWException();
    mHasError.SetValue(false);
}

void NPart::AddStatus(const char* labelId, NParam* param)
{
    mStatuses.push_back(std::make_unique<NPartStatus>(PartId(labelId), param));
}

void NPart::AddSetting(const char* labelId, NParam* param)
{
    mSettings.push_back(std::make_unique<NPartSetting>(PartId(labelId), param));
}

void NPart::InstallCommand(NPartCommand* command, NObservable* endState)
{
    // Both flags are set before Update, which uses them to work out whether the command can run.
    command->SetRunEvenIfDone(true);
    command->SetCheckPower(false);
    command->Update();
    if (endState != nullptr)
        endState->AddObserver(command);
    AddCommand(command, true);
}
