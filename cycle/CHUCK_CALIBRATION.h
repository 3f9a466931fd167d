#pragma once

#include "NBlockerCycleState.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class CHUCK_CALIBRATION_Language : public NUtils::NWLanguageDefinition
{
public:
    CHUCK_CALIBRATION_Language();
    void DefineText() override;
};

namespace NBlockerCycleStates
{
// Adjustment aid for the chuck's travel: streams the corrected camera image with
// the light on until the technician stops; resume moves the chuck to its other
// end.
class CHUCK_CALIBRATION : public NBlockerCycleState, public NUtils::NWLanguage
{
public:
    CHUCK_CALIBRATION(NBlockerCycleStatus* status, NMachine* machine);
    ~CHUCK_CALIBRATION() override;

    void ExecuteState() override;
    NCycleState* GetNextState(NCycleCommand* command) override;
};
} // namespace NBlockerCycleStates
