#pragma once

#include "NBlockerCycleState.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class NPartCommand;

class DIAGNOSTICS_RUN_Language : public NUtils::NWLanguageDefinition
{
public:
    DIAGNOSTICS_RUN_Language();
    void DefineText() override;
};

namespace NBlockerCycleStates
{
// Runs one part command from the diagnostics screen, or hands it to the program
// state that stands in for it.
class DIAGNOSTICS_RUN : public NBlockerCycleState, public NUtils::NWLanguage
{
public:
    DIAGNOSTICS_RUN(NBlockerCycleStatus* status, NMachine* machine, NPartCommand* command);
    ~DIAGNOSTICS_RUN() override;

    void ExecuteState() override;
    NCycleState* GetNextState(NCycleCommand* command) override;

    // Not owned: the command of a machine part.
    NPartCommand* mPartCommand;
};
} // namespace NBlockerCycleStates
