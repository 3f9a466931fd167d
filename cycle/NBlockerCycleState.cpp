/*
 * Supplies what the blocker's states share: where stops, errors and screen commands lead, how the
 * menu flag is switched, how the machine restarts and how a lens gets its material. Transitions
 * return a newly allocated state, and GetNextScreen returns null when a command selects none. A
 * forced stop leaves mResetDue on the shared status, and GetNextScreen consumes that mark later,
 * so the two methods work together across different state objects.
 */
#include "NBlockerCycleState.h"

#include <thread>

#include "CALIBRATION_READY.h"
#include "CYCLE_READY.h"
#include "DIAGNOSTICS_READY.h"
#include "NBlockerCycleStatus.h"
#include "NCycleCommand.h"
#include "NCycleMessage.h"
#include "NLens.h"
#include "NLog.h"
#include "NMachine.h"
#include "NMachineParts.h"
#include "NMaterial.h"
#include "NMaterialLibrary.h"
#include "NPart.h"
#include "NProcessData.h"
#include "NProgram.h"
#include "READY.h"
#include "WAIT_FOR_RESET.h"

std::function<void(const std::vector<std::vector<std::string>>&)> NBlockerCycleState::mRestartRunner =
    [](const std::vector<std::vector<std::string>>& programs) {
        // The list is captured by copy because the detached thread can outlive the caller's
        // argument. One thread runs the whole list, so a program starts only after RunProgram has
        // returned for the one before it.
        std::thread([programs] {
            for (const std::vector<std::string>& program : programs)
                NUtils::RunProgram(program);
        }).detach();
    };

NBlockerCycleState::NBlockerCycleState(NBlockerCycleStatus* status, NMachine* machine)
    : NCycleState(status), mBlockerStatus(status), mMachine(machine)
{
}

NBlockerCycleState::~NBlockerCycleState() = default;

void NBlockerCycleState::HandleExit()
{
    EnableMenu();
}

NCycleState* NBlockerCycleState::HandleStop(bool force)
{
    EnableMenu();
    if (!force)
        return new NBlockerCycleStates::DIAGNOSTICS_READY(mBlockerStatus, mMachine, true);
    if (mLogSource != nullptr)
        NLog::Log(mLogSource, NLog::LOG_CYCLE, NLog::LOG_DETAIL, "Handle Stop and force Reset");
    // Keeps the need for a reset on the status, which outlives this state object, in case the
    // operator moves to another screen first.
    mBlockerStatus->mResetDue = true;
    // The loop runs over a copy of the list, so it does not depend on mParts staying unchanged
    // during the resets.
    const std::vector<NPart*> parts = mMachine->mMachineParts->mParts;
    for (NPart* part : parts)
        part->ResetInitFlagsIfNeeded(false);
    return new NBlockerCycleStates::WAIT_FOR_RESET(mBlockerStatus, mMachine, nullptr);
}

NCycleState* NBlockerCycleState::HandleError(std::string)
{
    // The error text is not used here; the reaction is to enable the menu and change the state.
    EnableMenu();
    return new NBlockerCycleStates::WAIT_FOR_RESET(mBlockerStatus, mMachine, nullptr);
}

NMachine* NBlockerCycleState::GetMachinePointer()
{
    return mMachine;
}

void NBlockerCycleState::DisableMenu()
{
    mBlockerStatus->mMenuEnabled = false;
}

void NBlockerCycleState::EnableMenu()
{
    mBlockerStatus->mMenuEnabled = true;
}

void NBlockerCycleState::SendStopToMachine()
{
    mMachine->mMachineParts->StopFromThread(nullptr);
}

void NBlockerCycleState::ShowScreen(unsigned int screen)
{
    NCycleMessage message;
    message.type.SetValue(NCycleMessage::MSG_TYPE_SHOW_SCREEN);
    message.buttons.SetValue(NCycleMessage::MSG_BUTTONS_NONE);
    message.text.SetValue("");
    // The screen number travels in intValueA. StateInfo is cleared only after SendCycleMessage has
    // returned.
    message.intValueA.SetValue(static_cast<int>(screen));
    SendCycleMessage(message);
    mBlockerStatus->StateInfo.SetValue("");
}

NCycleState* NBlockerCycleState::GetNextScreen(NCycleCommand* command)
{
    using namespace NBlockerCycleStates;
    if (command->commandId.GetValue() != CYCLE_COMMANDS::ShowScreen)
        return nullptr;
    switch (command->intParameterA.GetValue())
    {
    case SCREEN_PRODUCTION:
    case SCREEN_HOME:
        // The mark is cleared as it is used: after a forced stop the first request for home or
        // production leads to WAIT_FOR_RESET, the next one to READY.
        if (mBlockerStatus->mResetDue)
        {
            mBlockerStatus->mResetDue = false;
            return new WAIT_FOR_RESET(mBlockerStatus, mMachine, nullptr);
        }
        return new READY(mBlockerStatus, mMachine, false);
    case SCREEN_CYCLE_READY:
        return new CYCLE_READY(mBlockerStatus, mMachine);
    case SCREEN_CALIBRATION:
        return new CALIBRATION_READY(mBlockerStatus, mMachine);
    case SCREEN_DIAGNOSTIC:
        return new DIAGNOSTICS_READY(mBlockerStatus, mMachine, true);
    default:
        return nullptr;
    }
}

bool NBlockerCycleState::AnyPartNeedsReboot() const
{
    for (NPart* part : mMachine->mMachineParts->mParts)
        if (part->NeedsReboot())
            return true;
    return false;
}

void NBlockerCycleState::RestartMachine()
{
    // In simulation sync runs first, so that buffered file data is written before the processes
    // are ended.
    if (mMachine->mMachineParts->mSimulationMode.GetValue())
        mRestartRunner({{"/usr/bin/sync"},
                        {"pkill", "firefox"},
                        {"pkill", "firefox-esr"},
                        {"pkill", "Velquo"},
                        {"pkill", "Velquo_TMP"}});
    else
        mRestartRunner({{"systemctl", "reboot"}});
}

void NBlockerCycleState::UpdateLensFromLmatid(NJob::NLens* lens)
{
    NProcessData& process = mMachine->mProcessData;
    process.CheckHasBeenLoaded();
    // An LMATID that is not valid falls back to its default value. A result of -1 leaves the lens
    // untouched.
    const int lmatId = lens->LMATID.IsValid() ? lens->LMATID.GetValue() : lens->LMATID.GetDefaultValue();
    if (lmatId == -1)
        return;
    NCommonMaterialSettingsBlock* block = nullptr;
    // The lookup also reports through block which settings block of the material matched.
    // Comparing addresses with the AR and Thick blocks then sets the flags. A match in Thick on a
    // lens with CPID 1, for example, sets both.
    NMaterial* material = process.GetMaterialLibrary()->GetMaterialByLmatId(lmatId, block);
    lens->Material.GoToID(material->dcs_lmattype.GetValue(), NListParam::CHANGE_SELECTED);
    // AR is only switched on here, so a value set earlier survives, while Thick is written either
    // way.
    if (block == &material->AR || lens->CPID.GetValue() == 1)
        lens->AR.SetValue(true);
    lens->Thick.SetValue(block == &material->Thick);
}

void NBlockerCycleState::UpdateLensFromLmattype(NJob::NLens* lens)
{
    NProcessData& process = mMachine->mProcessData;
    process.CheckHasBeenLoaded();
    NMaterial* material = process.GetMaterialLibrary()->GetMaterialById(lens->LMATTYPE.GetValue());
    // Without a matching material the selection stays as it is, but AR and Thick are still handled
    // below.
    if (material != nullptr)
        lens->Material.GoToID(material->dcs_lmattype.GetValue(), NListParam::CHANGE_SELECTED);
    if (lens->CPID.GetValue() == 1)
        lens->AR.SetValue(true);
    // A lookup by type yields no settings block that could mark the lens as thick, so an earlier
    // true is cleared.
    lens->Thick.SetValue(false);
}
