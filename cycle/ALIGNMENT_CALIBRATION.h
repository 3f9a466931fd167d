#pragma once

#include "NBlockerCycleState.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class ALIGNMENT_CALIBRATION_Language : public NUtils::NWLanguageDefinition
{
public:
    ALIGNMENT_CALIBRATION_Language();
    void DefineText() override;
};

namespace NBlockerCycleStates
{
// Adjustment aid for the camera's alignment: lets the technician choose the
// exposure time, then streams the camera image with an instruction until the
// technician stops or resumes.
class ALIGNMENT_CALIBRATION : public NBlockerCycleState, public NUtils::NWLanguage
{
public:
    ALIGNMENT_CALIBRATION(NBlockerCycleStatus* status, NMachine* machine);
    ~ALIGNMENT_CALIBRATION() override;

    void ExecuteState() override;
    NCycleState* GetNextState(NCycleCommand* command) override;
};
} // namespace NBlockerCycleStates
