/*
 * Declares the state that CALIBRATION_RUN::GetNextState creates once no calibration request is
 * set, together with the language definition for its texts; like the other cycle states it works
 * through ExecuteState and GetNextState.
 */
#pragma once

#include "NBlockerCycleState.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class CALIBRATION_READY_Language : public NUtils::NWLanguageDefinition
{
public:
    CALIBRATION_READY_Language();
    void DefineText() override;
};

namespace NBlockerCycleStates
{
// The idle state of the calibration screen.
class CALIBRATION_READY : public NBlockerCycleState, public NUtils::NWLanguage
{
public:
    CALIBRATION_READY(NBlockerCycleStatus* status, NMachine* machine);
    ~CALIBRATION_READY() override;

    void ExecuteState() override;
    NCycleState* GetNextState(NCycleCommand* command) override;
};
} // namespace NBlockerCycleStates
