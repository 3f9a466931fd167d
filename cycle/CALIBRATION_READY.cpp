#include "CALIBRATION_READY.h"

#include "NBlockerCycleStatus.h"
#include "NCycleCommand.h"

CALIBRATION_READY_Language::CALIBRATION_READY_Language() : NWLanguageDefinition("VQX", "CALIBRATION_READY") {}

void CALIBRATION_READY_Language::DefineText() {}

namespace NBlockerCycleStates
{
CALIBRATION_READY::CALIBRATION_READY(NBlockerCycleStatus* status, NMachine* machine)
    : NBlockerCycleState(status, machine), NWLanguage(Texts<CALIBRATION_READY_Language>("CALIBRATION_READY"))
{
    for (NUIBoolParam* request : {&status->CameraCalibration, &status->DistanceCalibration,
                                  &status->CalibrateAlignment, &status->ChuckCalibration, &status->CalibrateOverlay})
        request->SetValue(false);
}

CALIBRATION_READY::~CALIBRATION_READY() = default;

void CALIBRATION_READY::ExecuteState()
{
    ShowScreen(SCREEN_CALIBRATION);
    mBlockerStatus->StopRequested.SetValue(false);
    mBlockerStatus->ResumeRequested.SetValue(false);
}

// The calibration requests join here with the calibration run state.
NCycleState* CALIBRATION_READY::GetNextState(NCycleCommand* command)
{
    if (!command->newCommand.GetValue())
        return nullptr;
    NCycleState* next = GetNextScreen(command);
    command->newCommand.SetValue(false);
    return next;
}
} // namespace NBlockerCycleStates
