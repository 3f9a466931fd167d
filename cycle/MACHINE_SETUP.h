#pragma once

#include "NBlockerCycleState.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class MACHINE_SETUP_Language : public NUtils::NWLanguageDefinition
{
public:
    MACHINE_SETUP_Language();
    void DefineText() override;
};

namespace NBlockerCycleStates
{
// Asks for the machine's serial number and a new Tech user code.
class MACHINE_SETUP : public NBlockerCycleState, public NUtils::NWLanguage
{
public:
    MACHINE_SETUP(NBlockerCycleStatus* status, NMachine* machine);
    ~MACHINE_SETUP() override;

    void ExecuteState() override;
    NCycleState* GetNextState(NCycleCommand* command) override;

    // Whether the user logged in now may run the setup on command: the panel
    // offers it above the operator level, and the cycle checks it again.
    static bool Allowed();
};
} // namespace NBlockerCycleStates
