#pragma once

#include "NBlockerCycleState.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class DIAGNOSTICS_RUN_CAMERA_LIVE_FEED_Language : public NUtils::NWLanguageDefinition
{
public:
    DIAGNOSTICS_RUN_CAMERA_LIVE_FEED_Language();
    void DefineText() override;
};

namespace NBlockerCycleStates
{
// Shows the camera's images with the mean blue level of their centre until the
// operator resumes or stops.
class DIAGNOSTICS_RUN_CAMERA_LIVE_FEED : public NBlockerCycleState, public NUtils::NWLanguage
{
public:
    DIAGNOSTICS_RUN_CAMERA_LIVE_FEED(NBlockerCycleStatus* status, NMachine* machine);
    ~DIAGNOSTICS_RUN_CAMERA_LIVE_FEED() override;

    void ExecuteState() override;
    NCycleState* GetNextState(NCycleCommand* command) override;
};
} // namespace NBlockerCycleStates
