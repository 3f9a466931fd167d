#include "DIAGNOSTICS_READY.h"

#include "MACHINE_SETUP.h"
#include "NBlockerCycleStatus.h"
#include "NCycleCommand.h"
#include "NMachine.h"
#include "NMachineParts.h"

DIAGNOSTICS_READY_Language::DIAGNOSTICS_READY_Language() : NWLanguageDefinition("VQX", "DIAGNOSTICS_READY") {}

void DIAGNOSTICS_READY_Language::DefineText() {}

namespace NBlockerCycleStates
{
DIAGNOSTICS_READY::DIAGNOSTICS_READY(NBlockerCycleStatus* status, NMachine* machine, bool showScreen)
    : NBlockerCycleState(status, machine), NWLanguage(Texts<DIAGNOSTICS_READY_Language>("DIAGNOSTICS_READY")),
      mShowScreen(showScreen)
{
}

DIAGNOSTICS_READY::~DIAGNOSTICS_READY() = default;

void DIAGNOSTICS_READY::ExecuteState()
{
    if (mShowScreen)
        ShowScreen(SCREEN_DIAGNOSTIC);
    if (mMachine->mMachineParts->mStopState != 0)
        mMachine->ClearStopRequest();
    mBlockerStatus->mResetDue = true;
}

// Part commands of the diagnostics screen join here with the diagnostics run states.
NCycleState* DIAGNOSTICS_READY::GetNextState(NCycleCommand* command)
{
    if (!command->newCommand.GetValue())
        return nullptr;
    NCycleState* next = GetNextScreen(command);
    if (next == nullptr && command->commandId.GetValue() == MachineSetup && MACHINE_SETUP::Allowed())
        next = new MACHINE_SETUP(mBlockerStatus, mMachine);
    command->newCommand.SetValue(false);
    return next;
}
} // namespace NBlockerCycleStates
