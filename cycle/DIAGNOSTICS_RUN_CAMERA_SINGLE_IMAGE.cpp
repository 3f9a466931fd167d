/*
 * Takes one camera picture, writes it to kImageFile and shows it in a message with an OK button,
 * then returns to the diagnostics screen. The image is encoded twice, once by imwrite for the file
 * and once into memory for the message, so the screen does not depend on reading the file back.
 */
#include "DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE.h"

#include <chrono>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "DIAGNOSTICS_READY.h"
#include "NBlockerCycleStatus.h"
#include "NCamera.h"
#include "NCycleMessage.h"
#include "NMachine.h"

DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE_Language::DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE_Language()
    : NWLanguageDefinition("VQX", "DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE")
{
}

void DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE_Language::DefineText()
{
    SetText("", "");
}

namespace NBlockerCycleStates
{
// Backslashes are plain characters of the name here: one file in the working folder.
const char* const DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE::kImageFile = "temp\\images\\SingleImage.png";

DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE::DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE(NBlockerCycleStatus* status, NMachine* machine)
    : NBlockerCycleState(status, machine),
      NWLanguage(Texts<DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE_Language>("DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE"))
{
}

DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE::~DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE() = default;

void DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE::ExecuteState()
{
    NCycleMessage message;
    // An input message with a button, unlike the live feed's silent ones, so that the operator can
    // close the picture.
    message.type.SetValue(NCycleMessage::MSG_TYPE_INPUT);
    message.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK);
    cv::Mat image;
    mMachine->GetCamera()->CaptureSingleImage(image, false, false);
    cv::imwrite(kImageFile, image);
    std::vector<unsigned char> png;
    cv::imencode(".png", image, png);
    message.image.Set(png);
    SendCycleMessage(message);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // A stop requested while the picture was up ends only this state; cleared here, it does not
    // reach the engine afterwards.
    mBlockerStatus->StopRequested.SetValue(false);
}

NCycleState* DIAGNOSTICS_RUN_CAMERA_SINGLE_IMAGE::GetNextState(NCycleCommand*)
{
    return new DIAGNOSTICS_READY(mBlockerStatus, mMachine, true);
}
} // namespace NBlockerCycleStates
