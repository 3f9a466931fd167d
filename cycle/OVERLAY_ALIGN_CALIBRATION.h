#pragma once

#include <opencv2/core.hpp>

#include "NBlockerCycleState.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class OVERLAY_ALIGN_CALIBRATION_Language : public NUtils::NWLanguageDefinition
{
public:
    OVERLAY_ALIGN_CALIBRATION_Language();
    void DefineText() override;
};

namespace NBlockerCycleStates
{
// Finds where the chuck's centre lies in the camera image, so that the blocking
// overlay sits on the chuck: one picture of a pattern with two lines across and
// two down, an automatic measurement of the lines, then two manual steps that
// move a vertical and a horizontal line by half pixels. The result is the
// overlay shift (XOffset, YOffset) of the graphical preferences.
class OVERLAY_ALIGN_CALIBRATION : public NBlockerCycleState, public NUtils::NWLanguage
{
public:
    OVERLAY_ALIGN_CALIBRATION(NBlockerCycleStatus* status, NMachine* machine);
    ~OVERLAY_ALIGN_CALIBRATION() override;

    void ExecuteState() override;
    NCycleState* GetNextState(NCycleCommand* command) override;

    // Measures the offsets from the lines of the picture (BGR) and stores them;
    // true when it did. Shows its result and waits for OK when it succeeds.
    bool Automatic(cv::Mat image);

private:
    // Moves a line by half pixels on the operator's - and + until Cancel or a
    // stop after an answer; the line runs down the picture when vertical.
    double AdjustLine(const cv::Mat& picture, double position, bool vertical, const char* text);
    // Stores the offsets as the overlay shift, shows them after the label with the
    // picture and waits for OK, then keeps the picture as the alignment's result.
    void StoreOffsets(double xOffset, double yOffset, const char* label, const cv::Mat& picture);
};
} // namespace NBlockerCycleStates
