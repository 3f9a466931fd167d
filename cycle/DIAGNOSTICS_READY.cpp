/*
 * Idles on the diagnostics screen and turns a new command into the next state. A screen change
 * from GetNextScreen comes first, then machine setup, then a part command, and null keeps the
 * state waiting. mShowScreen lets a caller come back here without drawing the screen again, as
 * DIAGNOSTICS_RUN does after a part command.
 */
#include "DIAGNOSTICS_READY.h"

#include "DIAGNOSTICS_RUN.h"
#include "MACHINE_SETUP.h"
#include "NBlockerCycleCommand.h"
#include "NBlockerCycleStatus.h"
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

NCycleState* DIAGNOSTICS_READY::GetNextState(NCycleCommand* command)
{
    if (!command->newCommand.GetValue())
        return nullptr;
    NCycleState* next = GetNextScreen(command);
    // Allowed() is asked only for a setup command that no screen change has taken; a refusal ends
    // with null.
    if (next == nullptr && command->commandId.GetValue() == MachineSetup && MACHINE_SETUP::Allowed())
        next = new MACHINE_SETUP(mBlockerStatus, mMachine);
    // A part command runs for the command that chose it and is taken out of the
    // command object, so that no later command moves a part unasked.
    auto* blocker = dynamic_cast<NBlockerCycleCommand*>(command);
    if (next == nullptr && blocker != nullptr && command->commandId.GetValue() == ExecutePartCommand &&
        blocker->mPartCommand != nullptr)
    {
        next = new DIAGNOSTICS_RUN(mBlockerStatus, mMachine, blocker->mPartCommand);
        blocker->mPartCommand = nullptr;
    }
    // A command that led nowhere is used up too.
    command->newCommand.SetValue(false);
    return next;
}
} // namespace NBlockerCycleStates
