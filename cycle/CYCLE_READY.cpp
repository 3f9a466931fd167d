/*
 * Shows the cycle-ready screen, then waits until a command is flagged as new and GetNextScreen
 * names a state for it.
 */
#include "CYCLE_READY.h"

#include "NCycleCommand.h"

CYCLE_READY_Language::CYCLE_READY_Language() : NWLanguageDefinition("VQX", "CYCLE_READY") {}

void CYCLE_READY_Language::DefineText() {}

namespace NBlockerCycleStates
{
CYCLE_READY::CYCLE_READY(NBlockerCycleStatus* status, NMachine* machine)
    : NBlockerCycleState(status, machine), NWLanguage(Texts<CYCLE_READY_Language>("CYCLE_READY"))
{
}

CYCLE_READY::~CYCLE_READY() = default;

void CYCLE_READY::ExecuteState()
{
    ShowScreen(SCREEN_CYCLE_READY);
}

NCycleState* CYCLE_READY::GetNextState(NCycleCommand* command)
{
    if (!command->newCommand.GetValue())
        return nullptr;
    NCycleState* next = GetNextScreen(command);
    // Cleared after the lookup whether or not a state was found, so one command is looked up once.
    command->newCommand.SetValue(false);
    return next;
}
} // namespace NBlockerCycleStates
