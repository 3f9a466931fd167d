/*
 * Turns the calibration flags of the cycle status into states, one flag for each call of
 * GetNextState. The object keeps no list of its own: the flags are the queue, and they are read
 * afresh whenever a calibration hands back a new CALIBRATION_RUN. The static helpers build on one
 * another, from encoding a picture to sending one frame to a loop of frames, and get the state and
 * camera passed in, so a calibration can use them without an instance of this class.
 */
#include "CALIBRATION_RUN.h"

#include <chrono>
#include <thread>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "ALIGNMENT_CALIBRATION.h"
#include "CALIBRATION_READY.h"
#include "CAMERA_CALIBRATION.h"
#include "CHUCK_CALIBRATION.h"
#include "DISTANCE_CALIBRATION.h"
#include "NBlockerCycleStatus.h"
#include "NCamera.h"
#include "NCycleMessage.h"
#include "OVERLAY_ALIGN_CALIBRATION.h"

CALIBRATION_RUN_Language::CALIBRATION_RUN_Language() : NWLanguageDefinition("VQX", "CALIBRATION_RUN") {}

void CALIBRATION_RUN_Language::DefineText() {}

namespace NBlockerCycleStates
{
std::atomic<int> CALIBRATION_RUN::mPausePercent{100};

CALIBRATION_RUN::CALIBRATION_RUN(NBlockerCycleStatus* status, NMachine* machine)
    : NBlockerCycleState(status, machine), NWLanguage(Texts<CALIBRATION_RUN_Language>("CALIBRATION_RUN"))
{
}

CALIBRATION_RUN::~CALIBRATION_RUN() = default;

void CALIBRATION_RUN::ExecuteState() {}

// One request per pass, so that requests raised during a calibration are served
// by the passes after it.
NCycleState* CALIBRATION_RUN::GetNextState(NCycleCommand*)
{
    NBlockerCycleStatus* status = mBlockerStatus;
    NMachine* machine = mMachine;
    struct Request
    {
        NUIBoolParam* flag;
        NCycleState* (*make)(NBlockerCycleStatus*, NMachine*);
    };
    // The position in this table is the priority. With DistanceCalibration and ChuckCalibration
    // both set, the first pass returns the distance state and the chuck waits for a later one.
    const Request order[] = {
        {&status->CameraCalibration,
         [](NBlockerCycleStatus* s, NMachine* m) -> NCycleState* { return new CAMERA_CALIBRATION(s, m); }},
        {&status->DistanceCalibration,
         [](NBlockerCycleStatus* s, NMachine* m) -> NCycleState* { return new DISTANCE_CALIBRATION(s, m); }},
        {&status->CalibrateAlignment,
         [](NBlockerCycleStatus* s, NMachine* m) -> NCycleState* { return new ALIGNMENT_CALIBRATION(s, m); }},
        {&status->ChuckCalibration,
         [](NBlockerCycleStatus* s, NMachine* m) -> NCycleState* { return new CHUCK_CALIBRATION(s, m); }},
        {&status->CalibrateOverlay,
         [](NBlockerCycleStatus* s, NMachine* m) -> NCycleState* { return new OVERLAY_ALIGN_CALIBRATION(s, m); }},
    };
    for (const Request& request : order)
    {
        if (request.flag->GetValue())
        {
            // Cleared before the state is made; a flag left set would be picked again on the next
            // pass and the entries below it would never get their turn.
            request.flag->SetValue(false);
            return request.make(status, machine);
        }
    }
    return new CALIBRATION_READY(status, machine);
}

void CALIBRATION_RUN::Pause(int milliseconds)
{
    // Multiplies before dividing because this is integer arithmetic: 33 ms at 10 percent gives 330
    // / 100 = 3 ms, while 10 / 100 first would give 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds * mPausePercent.load() / 100));
}

void CALIBRATION_RUN::PutImage(NCycleMessage& message, const cv::Mat& picture)
{
    std::vector<unsigned char> png;
    // The empty test comes first because imencode does not accept an empty picture. Clearing the
    // buffer keeps partly encoded data out of the message.
    if (picture.empty() || !cv::imencode(".png", picture, png))
        png.clear();
    message.image.Set(png);
}

void CALIBRATION_RUN::SendLiveFrame(NCycleState& state, NCamera* camera, const std::string& text, bool corrected)
{
    NCycleMessage frame;
    cv::Mat picture;
    camera->CaptureSingleImage(picture, corrected, corrected);
    PutImage(frame, picture);
    frame.type.SetValue(NCycleMessage::MSG_TYPE_SILENT);
    frame.text.SetValue(text);
    state.SendCycleMessage(frame);
}

void CALIBRATION_RUN::ShowLiveViewUntilDone(NCycleState& state, NBlockerCycleStatus& status, NCamera* camera,
                                            const std::string& text)
{
    while (true)
    {
        SendLiveFrame(state, camera, text, false);
        Pause(50);
        // Checked after a frame has gone out, so one picture is shown even when a request is
        // already waiting. Both flags are cleared whichever was set, so neither carries over into
        // the next state.
        if (status.StopRequested.GetValue() || status.ResumeRequested.GetValue())
        {
            status.StopRequested.SetValue(false);
            status.ResumeRequested.SetValue(false);
            return;
        }
        if (status.ExitRequested.GetValue())
            return;
    }
}
} // namespace NBlockerCycleStates
