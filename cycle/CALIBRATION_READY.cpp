#include "CALIBRATION_READY.h"

#include "CALIBRATION_RUN.h"
#include "NBlockerCycleStatus.h"
#include "NCycleCommand.h"
#include "WAIT_FOR_RESET.h"

CALIBRATION_READY_Language::CALIBRATION_READY_Language() : NWLanguageDefinition("VQX", "CALIBRATION_READY") {}

void CALIBRATION_READY_Language::DefineText() {}

namespace NBlockerCycleStates
{
CALIBRATION_READY::CALIBRATION_READY(NBlockerCycleStatus* status, NMachine* machine)
    : NBlockerCycleState(status, machine), NWLanguage(Texts<CALIBRATION_READY_Language>("CALIBRATION_READY"))
{
    for (NUIBoolParam* request : {&status->CameraCalibration, &status->DistanceCalibration, &status->CalibrateAlignment,
                                  &status->ChuckCalibration, &status->CalibrateOverlay})
        request->SetValue(false);
}

CALIBRATION_READY::~CALIBRATION_READY() = default;

void CALIBRATION_READY::ExecuteState()
{
    ShowScreen(SCREEN_CALIBRATION);
    mBlockerStatus->StopRequested.SetValue(false);
    mBlockerStatus->ResumeRequested.SetValue(false);
}

// A command that leads nowhere is consumed all the same, so the state goes on
// waiting for the next one.
NCycleState* CALIBRATION_READY::GetNextState(NCycleCommand* command)
{
    if (!command->newCommand.GetValue())
        return nullptr;
    NCycleState* next = GetNextScreen(command);
    if (next == nullptr && command->commandId.GetValue() == StartCalibration)
    {
        // The reset-due flag stays set: a later production or home screen still
        // goes through a reset of its own.
        if (mBlockerStatus->mResetDue)
            next = new WAIT_FOR_RESET(mBlockerStatus, mMachine, new CALIBRATION_RUN(mBlockerStatus, mMachine));
        else
            next = new CALIBRATION_RUN(mBlockerStatus, mMachine);
    }
    command->newCommand.SetValue(false);
    return next;
}
} // namespace NBlockerCycleStates
