#pragma once

#include <atomic>
#include <string>

#include <opencv2/core.hpp>

#include "NBlockerCycleState.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class NCamera;
class NCycleMessage;

class CALIBRATION_RUN_Language : public NUtils::NWLanguageDefinition
{
public:
    CALIBRATION_RUN_Language();
    void DefineText() override;
};

namespace NBlockerCycleStates
{
// Works off the calibration requests of the status one at a time, in a fixed
// order; every calibration comes back here, and with none left the cycle returns
// to the calibration screen. Also holds what the calibrations share: their pauses
// and the camera pictures they put into messages.
class CALIBRATION_RUN : public NBlockerCycleState, public NUtils::NWLanguage
{
public:
    CALIBRATION_RUN(NBlockerCycleStatus* status, NMachine* machine);
    ~CALIBRATION_RUN() override;

    void ExecuteState() override;
    // Ignores the command: it neither reads nor clears it.
    NCycleState* GetNextState(NCycleCommand* command) override;

    // Sleeps the given time, scaled by mPausePercent.
    static void Pause(int milliseconds);
    // Puts the picture, PNG-encoded, into the message's image (left empty when
    // the picture cannot be encoded).
    static void PutImage(NCycleMessage& message, const cv::Mat& picture);

    // One frame of a live view: a silent message with the text and the camera's
    // current picture (undistorted and cropped when corrected), sent through the
    // state.
    static void SendLiveFrame(NCycleState& state, NCamera* camera, const std::string& text, bool corrected);

    // The live view of an adjustment aid: frames with the text until the operator
    // stops or resumes (both requests are taken) or an exit is asked for (left for
    // the engine, which ends the cycle once the state is over).
    static void ShowLiveViewUntilDone(NCycleState& state, NBlockerCycleStatus& status, NCamera* camera,
                                      const std::string& text);

    // The share of the calibrations' settling pauses that is slept; tests shorten them.
    static std::atomic<int> mPausePercent;
};
} // namespace NBlockerCycleStates
