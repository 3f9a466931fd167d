/*
 * Fixes the camera exposure and streams live images with an instruction text while the technician
 * sets the camera distance. ExecuteState prepares the camera and hands the loop to
 * CALIBRATION_RUN::ShowLiveViewUntilDone; GetNextState then goes to CALIBRATION_RUN whatever
 * command came in.
 */
#include "DISTANCE_CALIBRATION.h"

#include "CALIBRATION_RUN.h"
#include "NBlockerCycleStatus.h"
#include "NCamera.h"
#include "NCycleCommand.h"
#include "NMachine.h"
#include "NMachineParts.h"

DISTANCE_CALIBRATION_Language::DISTANCE_CALIBRATION_Language() : NWLanguageDefinition("VQX", "DISTANCE_CALIBRATION") {}

void DISTANCE_CALIBRATION_Language::DefineText()
{
    SetText("INSTRUCTIONS", "Adjust the distance until the camera is focused evenly between top and bottom");
}

namespace NBlockerCycleStates
{
DISTANCE_CALIBRATION::DISTANCE_CALIBRATION(NBlockerCycleStatus* status, NMachine* machine)
    : NBlockerCycleState(status, machine), NWLanguage(Texts<DISTANCE_CALIBRATION_Language>("DISTANCE_CALIBRATION"))
{
}

DISTANCE_CALIBRATION::~DISTANCE_CALIBRATION() = default;

// Stop and resume both end the live view; both are cleared so that neither
// reaches the engine.
void DISTANCE_CALIBRATION::ExecuteState()
{
    NCamera* camera = mMachine->mMachineParts->GetCamera();
    camera->LockExposure();
    CALIBRATION_RUN::Pause(1000);
    // Auto exposure is turned off before the value is set, and the second LockExposure follows
    // both, so the live view is taken at one setting, 250.
    camera->mAutoExposure.SetValue(false);
    camera->mExposureuSec.SetValue(250);
    camera->LockExposure();
    ShowScreen(SCREEN_CYCLE_MESSAGE);
    CALIBRATION_RUN::ShowLiveViewUntilDone(*this, *mBlockerStatus, camera, GetTranslatedText("INSTRUCTIONS").GetText());
}

NCycleState* DISTANCE_CALIBRATION::GetNextState(NCycleCommand* command)
{
    // The command is used up here and not left for CALIBRATION_RUN.
    if (command->newCommand.GetValue())
        command->newCommand.SetValue(false);
    return new CALIBRATION_RUN(mBlockerStatus, mMachine);
}
} // namespace NBlockerCycleStates
