#pragma once

#include "NBlockerCycleState.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class CYCLE_READY_Language : public NUtils::NWLanguageDefinition
{
public:
    CYCLE_READY_Language();
    void DefineText() override;
};

namespace NBlockerCycleStates
{
// The cycle-ready screen: shown once, then the state waits for a screen command.
class CYCLE_READY : public NBlockerCycleState, public NUtils::NWLanguage
{
public:
    CYCLE_READY(NBlockerCycleStatus* status, NMachine* machine);
    ~CYCLE_READY() override;

    void ExecuteState() override;
    NCycleState* GetNextState(NCycleCommand* command) override;
};
} // namespace NBlockerCycleStates
