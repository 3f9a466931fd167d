#pragma once

#include "NBlockerCycleState.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class RESET_Language : public NUtils::NWLanguageDefinition
{
public:
    RESET_Language();
    void DefineText() override;
};

namespace NBlockerCycleStates
{
// Waits for the machine stop, clears it, counts an interrupted lens, blanks the
// message page and shows the home screen; then hands over to the state that
// waited for the reset, or to READY.
class RESET : public NBlockerCycleState, public NUtils::NWLanguage
{
public:
    RESET(NBlockerCycleStatus* status, NMachine* machine, NCycleState* returnState);
    ~RESET() override;

    void ExecuteState() override;
    NCycleState* GetNextState(NCycleCommand* command) override;

    NCycleState* mReturnState;

    // Longest wait for the scheduler's stop task; a stop that never ends is
    // reported and the reset goes on rather than holding the cycle for ever.
    static int mStopWaitLimitMs;
};
} // namespace NBlockerCycleStates
