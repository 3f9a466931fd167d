/*
 * Turns the operator's commands into successor states while production is idle. GetNextState is
 * polled: null keeps this state, and a part that needs a reboot takes precedence over a waiting
 * command. Screen changes are tried first, then the job download and the machine setup.
 */
#include "READY.h"

#include "DOWNLOAD_JOB.h"
#include "MACHINE_SETUP.h"
#include "NBlockerCycleStatus.h"
#include "NCycleCommand.h"
#include "NLog.h"
#include "WAIT_FOR_RESET.h"

READY_Language::READY_Language() : NWLanguageDefinition("VQX", "READY") {}

void READY_Language::DefineText() {}

namespace NBlockerCycleStates
{
READY::READY(NBlockerCycleStatus* status, NMachine* machine, bool showScreen)
    : NBlockerCycleState(status, machine), NWLanguage(Texts<READY_Language>("READY")), mShowScreen(showScreen)
{
}

READY::~READY() = default;

void READY::ExecuteState()
{
    if (mShowScreen)
        ShowScreen(SCREEN_PRODUCTION);
    mBlockerStatus->EstimatedCycleTime.SetValue(0);
}

NCycleState* READY::GetNextState(NCycleCommand* command)
{
    // Tested before the command flag, so it works without a command and leaves a pending one
    // unconsumed.
    if (AnyPartNeedsReboot())
        return new WAIT_FOR_RESET(mBlockerStatus, mMachine, nullptr);
    if (!command->newCommand.GetValue())
        return nullptr;
    NCycleState* next = GetNextScreen(command);
    if (next == nullptr)
    {
        switch (command->commandId.GetValue())
        {
        case DownloadJob:
            next = new DOWNLOAD_JOB(mBlockerStatus, mMachine, command->stringParameterA.GetValue());
            break;
        case MachineSetup:
            if (MACHINE_SETUP::Allowed())
                next = new MACHINE_SETUP(mBlockerStatus, mMachine);
            else if (mLogSource != nullptr)
                NLog::Log(mLogSource, NLog::LOG_CYCLE, NLog::LOG_INFO, "Machine setup refused below the Tech level");
            break;
        default:
            break;
        }
    }
    // Cleared for unknown and refused commands too, otherwise each poll would handle them again.
    // It comes after the parameters have been read.
    command->newCommand.SetValue(false);
    return next;
}
} // namespace NBlockerCycleStates
