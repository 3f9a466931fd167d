#pragma once

#include "NBlockerCycleState.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class NDcsOptions;

class MACHINE_STARTUP_Language : public NUtils::NWLanguageDefinition
{
public:
    MACHINE_STARTUP_Language();
    void DefineText() override;
};

namespace NBlockerCycleStates
{
// The first state of the cycle: brings a started process to a machine ready for
// production (links, log rotation, daily backup) and marks the start-up done.
class MACHINE_STARTUP : public NBlockerCycleState, public NUtils::NWLanguage
{
public:
    MACHINE_STARTUP(NBlockerCycleStatus* status, NMachine* machine);
    ~MACHINE_STARTUP() override;

    void ExecuteState() override;
    NCycleState* GetNextState(NCycleCommand* command) override;

    // The pause before the start-up counts as completed; tests shorten it.
    static int mFinalPauseSeconds;
};
} // namespace NBlockerCycleStates
