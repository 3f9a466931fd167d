/*
 * Carries out one part command and returns to the idle diagnostics state. mDiagnosticOverrides,
 * keyed by the command pointer, is read in both steps: a command missing from it runs in
 * ExecuteState, while a listed one is skipped there and replaced in GetNextState by a camera or
 * machine-test state. The two lookups have to agree, or a command could run twice or not at all.
 */
#include "DIAGNOSTICS_RUN.h"

#include "DIAGNOSTICS_READY.h"
#include "DIAGNOSTICS_RUN_CAMERA_LIVE_FEED.h"
#include "DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE.h"
#include "DIAGNOSTICS_RUN_MACHINE_TEST.h"
#include "NCycleCommand.h"
#include "NMachine.h"
#include "NPartCommand.h"

DIAGNOSTICS_RUN_Language::DIAGNOSTICS_RUN_Language() : NWLanguageDefinition("VQX", "DIAGNOSTICS_RUN") {}

void DIAGNOSTICS_RUN_Language::DefineText() {}

namespace NBlockerCycleStates
{
DIAGNOSTICS_RUN::DIAGNOSTICS_RUN(NBlockerCycleStatus* status, NMachine* machine, NPartCommand* command)
    : NBlockerCycleState(status, machine), NWLanguage(Texts<DIAGNOSTICS_RUN_Language>("DIAGNOSTICS_RUN")),
      mPartCommand(command)
{
}

DIAGNOSTICS_RUN::~DIAGNOSTICS_RUN() = default;

void DIAGNOSTICS_RUN::ExecuteState()
{
    DisableMenu();
    // A failure leaves through the engine; the base's handler enables the menu then.
    if (mMachine->mDiagnosticOverrides.count(mPartCommand) == 0)
        mPartCommand->Do(true);
    EnableMenu();
}

NCycleState* DIAGNOSTICS_RUN::GetNextState(NCycleCommand* command)
{
    // Drops a command that came in while the part command ran, so the idle state does not act on
    // it.
    if (command->newCommand.GetValue())
        command->newCommand.SetValue(false);
    const auto program = mMachine->mDiagnosticOverrides.find(mPartCommand);
    if (program == mMachine->mDiagnosticOverrides.end())
        return new DIAGNOSTICS_READY(mBlockerStatus, mMachine, false);
    switch (program->second)
    {
    case ::DIAGNOSTICS_RUN_CAMERA_LIVE_FEED:
        return new DIAGNOSTICS_RUN_CAMERA_LIVE_FEED(mBlockerStatus, mMachine);
    case ::DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE:
        return new DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE(mBlockerStatus, mMachine);
    case ::DIAGNOSTICS_RUN_MACHINE_TEST:
        return new DIAGNOSTICS_RUN_MACHINE_TEST(mBlockerStatus, mMachine);
    }
    // Reached when the table holds a program with no case above.
    return new DIAGNOSTICS_READY(mBlockerStatus, mMachine, false);
}
} // namespace NBlockerCycleStates
