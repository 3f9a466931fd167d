/*
 * Streams camera images to the message screen, each with a brightness figure as its text, until
 * the operator resumes or stops. A pass captures, measures the centre, encodes the whole image as
 * PNG and sends it as a silent message, then rests 100 ms. Resume and stop are looked at once per
 * pass, so a request waits for the pass to end.
 */
#include "DIAGNOSTICS_RUN_CAMERA_LIVE_FEED.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "DIAGNOSTICS_READY.h"
#include "NBlockerCycleStatus.h"
#include "NCamera.h"
#include "NCycleCommand.h"
#include "NCycleMessage.h"
#include "NMachine.h"

DIAGNOSTICS_RUN_CAMERA_LIVE_FEED_Language::DIAGNOSTICS_RUN_CAMERA_LIVE_FEED_Language()
    : NWLanguageDefinition("VQX", "DIAGNOSTICS_RUN_CAMERA_LIVE_FEED")
{
}

void DIAGNOSTICS_RUN_CAMERA_LIVE_FEED_Language::DefineText()
{
    SetText("", "");
}

namespace NBlockerCycleStates
{
DIAGNOSTICS_RUN_CAMERA_LIVE_FEED::DIAGNOSTICS_RUN_CAMERA_LIVE_FEED(NBlockerCycleStatus* status, NMachine* machine)
    : NBlockerCycleState(status, machine),
      NWLanguage(Texts<DIAGNOSTICS_RUN_CAMERA_LIVE_FEED_Language>("DIAGNOSTICS_RUN_CAMERA_LIVE_FEED"))
{
}

DIAGNOSTICS_RUN_CAMERA_LIVE_FEED::~DIAGNOSTICS_RUN_CAMERA_LIVE_FEED() = default;

void DIAGNOSTICS_RUN_CAMERA_LIVE_FEED::ExecuteState()
{
    ShowScreen(SCREEN_CYCLE_MESSAGE);
    while (!mBlockerStatus->ResumeRequested.GetValue())
    {
        // A stop is left set: the engine takes it after the state.
        if (mBlockerStatus->StopRequested.GetValue())
            break;
        NCycleMessage message;
        message.type.SetValue(NCycleMessage::MSG_TYPE_SILENT);
        cv::Mat image;
        // The square measured next starts 250 pixels left of and above the middle: a 1280 x 1024
        // image gives x 390 and y 262.
        mMachine->GetCamera()->CaptureSingleImage(image, false, false);
        // The whole 500 x 500 centre; a smaller image fails here with OpenCV's error.
        const cv::Mat centre(image, cv::Rect(image.cols / 2 - 250, image.rows / 2 - 250, 500, 500));
        char text[64];
        // The format writes six decimals, so a mean of 127.5 is sent as 127.500000.
        std::snprintf(text, sizeof text, "%f", cv::mean(centre)[0]);
        message.text.SetValue(text);
        std::vector<unsigned char> png;
        cv::imencode(".png", image, png);
        message.image.Set(png);
        SendCycleMessage(message);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Also cleared after a stop, so no old resume request is left behind.
    mBlockerStatus->ResumeRequested.SetValue(false);
}

NCycleState* DIAGNOSTICS_RUN_CAMERA_LIVE_FEED::GetNextState(NCycleCommand*)
{
    return new DIAGNOSTICS_READY(mBlockerStatus, mMachine, true);
}
} // namespace NBlockerCycleStates
