#pragma once

#include "NBlockerCycleState.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class DIAGNOSTICS_READY_Language : public NUtils::NWLanguageDefinition
{
public:
    DIAGNOSTICS_READY_Language();
    void DefineText() override;
};

namespace NBlockerCycleStates
{
// The idle state of the diagnostics screen, where every plain stop ends.
class DIAGNOSTICS_READY : public NBlockerCycleState, public NUtils::NWLanguage
{
public:
    DIAGNOSTICS_READY(NBlockerCycleStatus* status, NMachine* machine, bool showScreen);
    ~DIAGNOSTICS_READY() override;

    void ExecuteState() override;
    NCycleState* GetNextState(NCycleCommand* command) override;

    bool mShowScreen;
};
} // namespace NBlockerCycleStates
