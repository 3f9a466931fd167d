#pragma once

#include "NBlockerCycleState.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE_Language : public NUtils::NWLanguageDefinition
{
public:
    DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE_Language();
    void DefineText() override;
};

namespace NBlockerCycleStates
{
// Takes one camera image, keeps it as a file and shows it until the operator's OK.
class DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE : public NBlockerCycleState, public NUtils::NWLanguage
{
public:
    DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE(NBlockerCycleStatus* status, NMachine* machine);
    ~DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE() override;

    void ExecuteState() override;
    NCycleState* GetNextState(NCycleCommand* command) override;

    // Where the image is written, in the working folder.
    static const char* const kImageFile;
};
} // namespace NBlockerCycleStates
