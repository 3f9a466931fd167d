#pragma once

#include "NBlockerCycleState.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class CAMERA_CALIBRATION_Language : public NUtils::NWLanguageDefinition
{
public:
    CAMERA_CALIBRATION_Language();
    void DefineText() override;
};

namespace NBlockerCycleStates
{
// Measures the camera's lens distortion with a chessboard target: streams the
// camera image while the operator places the target, then, on resume, takes six
// images at rising exposure and calibrates from the first that shows the target.
// The camera matrix and distortion coefficients go to "calib.xml" (normal zoom)
// or "calib_large.xml" (large zoom), which the camera reloads.
class CAMERA_CALIBRATION : public NBlockerCycleState, public NUtils::NWLanguage
{
public:
    CAMERA_CALIBRATION(NBlockerCycleStatus* status, NMachine* machine);
    ~CAMERA_CALIBRATION() override;

    void ExecuteState() override;
    NCycleState* GetNextState(NCycleCommand* command) override;

    // Takes the images and calibrates.
    void RunCalibration();
};
} // namespace NBlockerCycleStates
