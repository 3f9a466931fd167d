/*
 * Shows a corrected live picture while the operator adjusts the chuck's travel, and moves the
 * chuck between its two ends on request. ExecuteState polls the request flags of the cycle status
 * once per frame, then restores the light and retracts the chuck. GetNextState hands control back
 * to CALIBRATION_RUN for the next request.
 */
#include "CHUCK_CALIBRATION.h"

#include "CALIBRATION_RUN.h"
#include "NBlockChuck.h"
#include "NBlockerCycleStatus.h"
#include "NCalibrationLight.h"
#include "NCamera.h"
#include "NCycleCommand.h"
#include "NMachine.h"
#include "NMachineParts.h"
#include "NPartCommand.h"

CHUCK_CALIBRATION_Language::CHUCK_CALIBRATION_Language() : NWLanguageDefinition("VQX", "CHUCK_CALIBRATION") {}

void CHUCK_CALIBRATION_Language::DefineText()
{
    SetText("INSTRUCTIONS",
            "Adjust the travel to center the chuck on the image, press stop to end and pause to cycle the chuck");
}

namespace NBlockerCycleStates
{
CHUCK_CALIBRATION::CHUCK_CALIBRATION(NBlockerCycleStatus* status, NMachine* machine)
    : NBlockerCycleState(status, machine), NWLanguage(Texts<CHUCK_CALIBRATION_Language>("CHUCK_CALIBRATION"))
{
}

CHUCK_CALIBRATION::~CHUCK_CALIBRATION() = default;

void CHUCK_CALIBRATION::ExecuteState()
{
    NMachineParts* parts = mMachine->mMachineParts;
    NCamera* camera = parts->GetCamera();
    NBlockChuck* chuck = parts->GetChuck();

    ShowScreen(SCREEN_CYCLE_MESSAGE);
    NCalibrationLight light(parts->GetLight());
    chuck->GetRetractCommand()->Do(true);
    light.Raise();
    camera->ResetExposure();

    const std::string text = GetTranslatedText("INSTRUCTIONS").GetText();
    bool stopped = false;
    while (!stopped)
    {
        CALIBRATION_RUN::SendLiveFrame(*this, camera, text, true);
        CALIBRATION_RUN::Pause(33);
        // Stop is taken here, while exit stays set for the engine. Neither leaves the loop at
        // once, so a resume pending in the same pass still moves the chuck.
        if (mBlockerStatus->StopRequested.GetValue())
        {
            mBlockerStatus->StopRequested.SetValue(false);
            stopped = true;
        }
        // The engine ends the cycle once the state is over.
        if (mBlockerStatus->ExitRequested.GetValue())
            stopped = true;
        if (mBlockerStatus->ResumeRequested.GetValue())
        {
            mBlockerStatus->ResumeRequested.SetValue(false);
            // The direction comes from the chuck's reported position and not from a local toggle,
            // so an extended chuck retracts and any other extends.
            NPartCommand* move = chuck->mIsExtended.GetValue() ? chuck->GetRetractCommand() : chuck->GetExtendCommand();
            move->Do(true);
        }
    }
    light.Restore();
    // The last resume may have left the chuck extended, so it is retracted whatever its position.
    chuck->GetRetractCommand()->Do(true);
}

NCycleState* CHUCK_CALIBRATION::GetNextState(NCycleCommand* command)
{
    if (command->newCommand.GetValue())
        command->newCommand.SetValue(false);
    return new CALIBRATION_RUN(mBlockerStatus, mMachine);
}
} // namespace NBlockerCycleStates
