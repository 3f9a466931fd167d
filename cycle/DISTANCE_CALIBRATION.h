#pragma once

#include "NBlockerCycleState.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class DISTANCE_CALIBRATION_Language : public NUtils::NWLanguageDefinition
{
public:
    DISTANCE_CALIBRATION_Language();
    void DefineText() override;
};

namespace NBlockerCycleStates
{
// Adjustment aid for the camera's distance to the lens holder: streams the
// camera image with an instruction until the technician stops or resumes.
class DISTANCE_CALIBRATION : public NBlockerCycleState, public NUtils::NWLanguage
{
public:
    DISTANCE_CALIBRATION(NBlockerCycleStatus* status, NMachine* machine);
    ~DISTANCE_CALIBRATION() override;

    void ExecuteState() override;
    NCycleState* GetNextState(NCycleCommand* command) override;
};
} // namespace NBlockerCycleStates
