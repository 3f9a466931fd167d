#pragma once

#include "NBlockerCycleState.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class READY_Language : public NUtils::NWLanguageDefinition
{
public:
    READY_Language();
    void DefineText() override;
};

namespace NBlockerCycleStates
{
// The idle state of production: waits for the operator's next command and sends
// the cycle to the reset pair as soon as a machine part asks for a restart.
class READY : public NBlockerCycleState, public NUtils::NWLanguage
{
public:
    READY(NBlockerCycleStatus* status, NMachine* machine, bool showScreen);
    ~READY() override;

    void ExecuteState() override;
    NCycleState* GetNextState(NCycleCommand* command) override;

    // Switch the panel to the production screen when the state runs.
    bool mShowScreen;
};
} // namespace NBlockerCycleStates
