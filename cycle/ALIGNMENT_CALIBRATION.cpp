/*
 * Runs the step in which a technician sets the camera's exposure and then watches the live picture
 * while adjusting the alignment. Execution first fixes a starting exposure, then repeats a picture
 * dialog until Cancel, and at last shows the live view. Afterwards control passes to a new
 * CALIBRATION_RUN state.
 */
#include "ALIGNMENT_CALIBRATION.h"

#include "CALIBRATION_RUN.h"
#include "NBlockerCycleStatus.h"
#include "NCamera.h"
#include "NCycleCommand.h"
#include "NCycleMessage.h"
#include "NMachine.h"
#include "NMachineParts.h"

ALIGNMENT_CALIBRATION_Language::ALIGNMENT_CALIBRATION_Language() : NWLanguageDefinition("VQX", "ALIGNMENT_CALIBRATION")
{
}

// The keys must match the names passed to GetTranslatedText in ExecuteState.
void ALIGNMENT_CALIBRATION_Language::DefineText()
{
    SetText("INSTRUCTIONS", "Adjust the alignment push/pulls until camera reflection is centered");
    SetText("EXPOSURE", "Enter New Exposure (Higher = Brighter Picture) or press cancel to proceed");
}

namespace NBlockerCycleStates
{
ALIGNMENT_CALIBRATION::ALIGNMENT_CALIBRATION(NBlockerCycleStatus* status, NMachine* machine)
    : NBlockerCycleState(status, machine), NWLanguage(Texts<ALIGNMENT_CALIBRATION_Language>("ALIGNMENT_CALIBRATION"))
{
}

ALIGNMENT_CALIBRATION::~ALIGNMENT_CALIBRATION() = default;

void ALIGNMENT_CALIBRATION::ExecuteState()
{
    NCamera* camera = mMachine->mMachineParts->GetCamera();
    // Automatic exposure is switched off before the value is set, so that the camera does not go
    // on choosing its own.
    const auto fixExposure = [camera](int exposure) {
        camera->LockExposure();
        CALIBRATION_RUN::Pause(1000);
        camera->mAutoExposure.SetValue(false);
        camera->mExposureuSec.SetValue(exposure);
        camera->LockExposure();
        CALIBRATION_RUN::Pause(1000);
    };
    fixExposure(250);

    // The technician chooses the exposure on a fresh picture until Cancel.
    while (true)
    {
        NCycleMessage dialog;
        cv::Mat picture;
        camera->CaptureSingleImage(picture, false, false);
        CALIBRATION_RUN::PutImage(dialog, picture);
        dialog.type.SetValue(NCycleMessage::MSG_TYPE_INPUT);
        dialog.text.SetValue(GetTranslatedText("EXPOSURE").GetText());
        // Offers the current exposure as the starting value; the same field carries the
        // technician's answer back.
        dialog.doubleValueA.SetValue(camera->mExposureuSec.GetValue());
        dialog.doubleValueA.SetVisible(true);
        dialog.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK_CANCEL);
        SendCycleMessage(dialog);
        // An exit returns without an answer; the engine ends the cycle after the state.
        if (mBlockerStatus->ExitRequested.GetValue())
            return;
        if (dialog.responseId.GetValue() == NCycleMessage::RES_CANCEL)
            break;
        // The cast drops any fraction, so an entry of 300.7 sets 300. The next pass then shows a
        // picture taken with it.
        fixExposure(static_cast<int>(dialog.doubleValueA.GetValue()));
    }

    ShowScreen(SCREEN_CYCLE_MESSAGE);
    CALIBRATION_RUN::ShowLiveViewUntilDone(*this, *mBlockerStatus, camera, GetTranslatedText("INSTRUCTIONS").GetText());
}

NCycleState* ALIGNMENT_CALIBRATION::GetNextState(NCycleCommand* command)
{
    // Marks the command as used, whatever it was, since the next state is the same for every
    // command.
    if (command->newCommand.GetValue())
        command->newCommand.SetValue(false);
    return new CALIBRATION_RUN(mBlockerStatus, mMachine);
}
} // namespace NBlockerCycleStates
