#pragma once

#include "NBlockerCycleState.h"
#include "NCycleMessage.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class WAIT_FOR_RESET_Language : public NUtils::NWLanguageDefinition
{
public:
    WAIT_FOR_RESET_Language();
    void DefineText() override;
};

namespace NBlockerCycleStates
{
// Stops the machine and tells the operator when the setup is invalid or a part
// needs a restart; then hands over to RESET. A stop that did not run is shown to
// the operator and tried again by a new waiting state instead.
class WAIT_FOR_RESET : public NBlockerCycleState, public NUtils::NWLanguage
{
public:
    WAIT_FOR_RESET(NBlockerCycleStatus* status, NMachine* machine, NCycleState* returnState);
    ~WAIT_FOR_RESET() override;

    void ExecuteState() override;
    NCycleState* GetNextState(NCycleCommand* command) override;

    NCycleMessage mMessage;
    // Handed on to the reset; may be null.
    NCycleState* mReturnState;
    bool mStopFailed;
};
} // namespace NBlockerCycleStates
