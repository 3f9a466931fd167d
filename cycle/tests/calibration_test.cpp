/*
 * Runs the calibration screen's cycle on the simulated machine and checks the states it passes
 * through, what the panel is shown and which camera, light and chuck settings remain. A test sets
 * request flags on the status, sends StartCalibration and steers the running calibration through
 * StopRequested or ResumeRequested. The cycle runs on its own thread, so tests wait with InState,
 * ShownWithImage or Eventually before they act or compare.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "CalibrationMachine.h"

using namespace NBlockerCycleStates;

namespace
{
class CalibrationTest : public CalibrationMachineTest
{
};

TEST_F(CalibrationTest, RequestsAreServedInTheirOrderAndTheScreenComesBack)
{
    // An ASSERT inside the helper only leaves the helper; this wrapper makes its failure end the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(StartOnCalibrationScreen());
    // The chuck is requested before the camera, yet the camera is expected to run first: the order
    // of setting the flags does not count.
    mStatus->ChuckCalibration.SetValue(true);
    mStatus->CameraCalibration.SetValue(true);
    Command(StartCalibration);

    ASSERT_TRUE(InState("CAMERA_CALIBRATION"));
    ASSERT_TRUE(
        ShownWithImage("Install special camera matrix inplace of lens holder, aligning the matrix within the grid."));
    mStatus->StopRequested.SetValue(true);
    ASSERT_TRUE(InState("CHUCK_CALIBRATION"));
    // The camera calibration stopped while the target was placed: light and
    // chuck were never touched.
    const std::vector<std::string> texts = Texts();
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Running calibration"), texts.end());
    ASSERT_TRUE(ShownWithImage(
        "Adjust the travel to center the chuck on the image, press stop to end and pause to cycle the chuck"));
    mStatus->StopRequested.SetValue(true);
    // Seven entries are the start, a CALIBRATION_RUN ahead of each of the two calibrations, a last
    // CALIBRATION_RUN with nothing left to do, and the return to the screen.
    ASSERT_TRUE(
        Eventually([&] { return States().size() >= 7 && mStatus->CycleState.GetValue() == "CALIBRATION_READY"; }));

    EXPECT_EQ(States(),
              (std::vector<std::string>{"CALIBRATION_READY", "CALIBRATION_RUN", "CAMERA_CALIBRATION", "CALIBRATION_RUN",
                                        "CHUCK_CALIBRATION", "CALIBRATION_RUN", "CALIBRATION_READY"}));
    // A flag left on would start its calibration again with the next StartCalibration.
    for (NUIBoolParam* flag : {&mStatus->CameraCalibration, &mStatus->DistanceCalibration, &mStatus->CalibrateAlignment,
                               &mStatus->ChuckCalibration, &mStatus->CalibrateOverlay})
        EXPECT_FALSE(flag->GetValue()) << flag->GetName();
}

TEST_F(CalibrationTest, TheIdleStateConsumesOtherCommandsAndDropsRequestsOnReentry)
{
    ASSERT_NO_FATAL_FAILURE(StartOnCalibrationScreen());
    // Counts how often the calibration screen was shown. The state record drops repeated values,
    // so a state that follows itself can be noticed only through its screen.
    const auto screensShown = [&] {
        const std::vector<int> screens = mPanel->Screens();
        return std::count(screens.begin(), screens.end(), SCREEN_CALIBRATION);
    };
    // The state can be current before its screen is shown; waiting for the first showing gives the
    // later counts a fixed base.
    ASSERT_TRUE(Eventually([&] { return screensShown() == 1; }));

    Command(DownloadJob, 0, "1234");
    // newCommand going back to false shows that the idle state has taken the command, so the
    // unchanged state list below is not just read too early.
    ASSERT_TRUE(Eventually([&] { return !mCycle->GetCommand()->newCommand.GetValue(); }));
    EXPECT_EQ(States(), (std::vector<std::string>{"CALIBRATION_READY"}));

    // Nothing requested: straight back to the screen.
    Command(StartCalibration);
    ASSERT_TRUE(Eventually([&] { return screensShown() == 2; }));
    EXPECT_EQ(States(), (std::vector<std::string>{"CALIBRATION_READY", "CALIBRATION_RUN", "CALIBRATION_READY"}));

    // Entering the screen again forgets a request that was never started.
    mStatus->CalibrateOverlay.SetValue(true);
    Command(ShowScreen, SCREEN_CALIBRATION);
    // The third showing proves that the screen was entered again, so the flag is not read before
    // that.
    ASSERT_TRUE(Eventually([&] { return screensShown() == 3; }));
    EXPECT_FALSE(mStatus->CalibrateOverlay.GetValue());
    Command(StartCalibration);
    ASSERT_TRUE(Eventually([&] { return screensShown() == 4; }));
    const std::vector<std::string> states = States();
    EXPECT_EQ(std::count(states.begin(), states.end(), "OVERLAY_ALIGN_CALIBRATION"), 0);
}

TEST_F(CalibrationTest, ADueResetRunsBeforeTheCalibrationsAndStaysDue)
{
    // Built without StartOnCalibrationScreen so that mResetDue is set before the cycle runs.
    Build(Calibration);
    mStatus->mResetDue = true;
    Start();
    ASSERT_TRUE(InState("CALIBRATION_READY"));
    mStatus->DistanceCalibration.SetValue(true);
    Command(StartCalibration);
    ASSERT_TRUE(InState("DISTANCE_CALIBRATION"));
    mStatus->ResumeRequested.SetValue(true);
    ASSERT_TRUE(Eventually([&] { return States().size() >= 7; }));
    ASSERT_TRUE(InState("CALIBRATION_READY"));
    // The reset pair comes before the first CALIBRATION_RUN, so the reset returns into the run and
    // not to the screen.
    EXPECT_EQ(States(), (std::vector<std::string>{"CALIBRATION_READY", "WAIT_FOR_RESET", "RESET", "CALIBRATION_RUN",
                                                  "DISTANCE_CALIBRATION", "CALIBRATION_RUN", "CALIBRATION_READY"}));
    EXPECT_TRUE(mStatus->mResetDue);
}

// Stop and resume both end the live view; neither reaches the engine, which
// would turn a stop into the diagnostics screen.
class DistanceAidTest : public CalibrationMachineTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(DistanceAidTest, EndsOnStopOrResume)
{
    ASSERT_NO_FATAL_FAILURE(StartOnCalibrationScreen());
    // Both start values differ from the ones expected at the end, auto exposure off and an
    // exposure of 250, so the checks cannot pass on untouched settings.
    Camera()->mAutoExposure.SetValue(true);
    Camera()->mExposureuSec.SetValue(3000);
    mStatus->DistanceCalibration.SetValue(true);
    Command(StartCalibration);
    ASSERT_TRUE(ShownWithImage("Adjust the distance until the camera is focused evenly between top and bottom"));
    (GetParam() ? mStatus->StopRequested : mStatus->ResumeRequested).SetValue(true);
    // Five entries are the screen, CALIBRATION_RUN, the calibration, CALIBRATION_RUN again and the
    // screen.
    ASSERT_TRUE(Eventually([&] { return States().size() >= 5; }));
    ASSERT_TRUE(InState("CALIBRATION_READY"));
    EXPECT_EQ(StatesFrom("DISTANCE_CALIBRATION"),
              (std::vector<std::string>{"DISTANCE_CALIBRATION", "CALIBRATION_RUN", "CALIBRATION_READY"}));
    EXPECT_FALSE(Camera()->mAutoExposure.GetValue());
    EXPECT_EQ(Camera()->mExposureuSec.GetValue(), 250);
    const std::vector<int> screens = mPanel->Screens();
    EXPECT_NE(std::find(screens.begin(), screens.end(), SCREEN_CYCLE_MESSAGE), screens.end());
}

// True ends the view with a stop, false with a resume.
INSTANTIATE_TEST_SUITE_P(StopOrResume, DistanceAidTest, ::testing::Bool());

// One run of the exposure dialog: the numbers confirmed with OK before Cancel, and the
// whole-number exposure the camera must keep. The name becomes part of the test's name, so it may
// hold only letters, digits and underscores.
struct AlignmentCase
{
    const char* name;
    std::vector<double> entered;
    int expected;
};

class AlignmentAidTest : public CalibrationMachineTest, public ::testing::WithParamInterface<AlignmentCase>
{
};

// The technician enters exposures until Cancel; each dialog proposes the
// exposure in force, on a fresh picture.
TEST_P(AlignmentAidTest, LetsTheTechnicianChooseTheExposure)
{
    const AlignmentCase& c = GetParam();
    const std::string exposure = "Enter New Exposure (Higher = Brighter Picture) or press cancel to proceed";
    Build(Calibration);
    // The answers are queued before the cycle starts, so the panel can give them the moment each
    // dialog appears. The Cancel behind them ends the series.
    for (double value : c.entered)
        mPanel->QueueNumber(NCycleMessage::RES_OK, value);
    mPanel->Queue(NCycleMessage::RES_CANCEL);
    Start();
    ASSERT_TRUE(InState("CALIBRATION_READY"));
    mStatus->CalibrateAlignment.SetValue(true);
    Command(StartCalibration);
    ASSERT_TRUE(ShownWithImage("Adjust the alignment push/pulls until camera reflection is centered"));
    mStatus->StopRequested.SetValue(true);
    ASSERT_TRUE(Eventually([&] { return States().size() >= 5; }));
    ASSERT_TRUE(InState("CALIBRATION_READY"));

    std::vector<double> proposed;
    for (const CyclePanel::Shown& shown : mPanel->Messages())
        if (shown.text == exposure)
        {
            EXPECT_TRUE(shown.hasImage);
            EXPECT_EQ(shown.buttons, NCycleMessage::MSG_BUTTONS_OK_CANCEL);
            // The panel records a message before applying its reply, so this is the number the
            // dialog proposed, not the one entered.
            proposed.push_back(shown.doubleValue);
        }
    // There is one proposal more than there are entries, for the dialog that gets cancelled.
    // Entering 812.7 gives 250 and then 812, as the cast cuts the fraction; with no entry only 250
    // is proposed.
    std::vector<double> expected{250};
    for (double value : c.entered)
        expected.push_back(static_cast<int>(value));
    EXPECT_EQ(proposed, expected);
    EXPECT_EQ(Camera()->mExposureuSec.GetValue(), c.expected);
    EXPECT_FALSE(Camera()->mAutoExposure.GetValue());
    EXPECT_EQ(StatesFrom("ALIGNMENT_CALIBRATION"),
              (std::vector<std::string>{"ALIGNMENT_CALIBRATION", "CALIBRATION_RUN", "CALIBRATION_READY"}));
}

INSTANTIATE_TEST_SUITE_P(Entries, AlignmentAidTest,
                         ::testing::Values(AlignmentCase{"CancelAtOnce", {}, 250},
                                           AlignmentCase{"FractionalEntryThenCancel", {812.7}, 812}),
                         [](const ::testing::TestParamInfo<AlignmentCase>& info) { return info.param.name; });

TEST_F(CalibrationTest, TheChuckAidCyclesTheChuckOnResumeAndRestoresTheLight)
{
    ASSERT_NO_FATAL_FAILURE(StartOnCalibrationScreen());
    // 70 and 100 differ from the 50 and 30 used during the calibration, so the checks at the end
    // can tell restored values from ones left behind.
    SetLight(70, 100);
    mChuckMoves = std::make_unique<vqxtest::ValueRecorder<NUIBoolParam>>(Chuck()->mIsExtended);
    // The chuck's end states from its first extension on.
    const auto moves = [&] {
        // Repeats are folded first, then everything before the first true is dropped: false,
        // false, true, true, false becomes true, false. Without an extension the result is empty.
        std::vector<bool> values = mChuckMoves->Values();
        values.erase(std::unique(values.begin(), values.end()), values.end());
        values.erase(values.begin(), std::find(values.begin(), values.end(), true));
        return values;
    };
    mStatus->ChuckCalibration.SetValue(true);
    Command(StartCalibration);
    ASSERT_TRUE(ShownWithImage(
        "Adjust the travel to center the chuck on the image, press stop to end and pause to cycle the chuck"));
    EXPECT_EQ(Light()->mIntensity.GetValue(), 50);
    EXPECT_EQ(Light()->mLightTimeout.GetValue(), 30);
    EXPECT_TRUE(Light()->mIsOn.GetValue());
    ASSERT_FALSE(Chuck()->mIsExtended.GetValue());

    mStatus->ResumeRequested.SetValue(true);
    // Waits for the request to clear as well as for the move; a second resume set while the first
    // is still pending could be cleared along with it, and one move would be missing.
    ASSERT_TRUE(Eventually([&] { return Chuck()->mIsExtended.GetValue() && !mStatus->ResumeRequested.GetValue(); }));
    mStatus->ResumeRequested.SetValue(true);
    ASSERT_TRUE(Eventually([&] { return !Chuck()->mIsExtended.GetValue() && !mStatus->ResumeRequested.GetValue(); }));
    EXPECT_EQ(mStatus->CycleState.GetValue(), "CHUCK_CALIBRATION");

    // Both at once: one more move, then the end with the chuck retracted.
    mStatus->ResumeRequested.SetValue(true);
    // Set after the resume, so the stop cannot end the calibration before the last move has been
    // requested.
    mStatus->StopRequested.SetValue(true);
    ASSERT_TRUE(Eventually([&] { return States().size() >= 5; }));
    ASSERT_TRUE(InState("CALIBRATION_READY"));
    // The first true and false come from the two separate resumes, the second true from the resume
    // sent with the stop, and the last false from retracting at the end.
    EXPECT_EQ(moves(), (std::vector<bool>{true, false, true, false}));
    EXPECT_FALSE(Chuck()->mIsExtended.GetValue());
    EXPECT_EQ(Light()->mIntensity.GetValue(), 70);
    EXPECT_EQ(Light()->mLightTimeout.GetValue(), 100);
    EXPECT_EQ(StatesFrom("CHUCK_CALIBRATION"),
              (std::vector<std::string>{"CHUCK_CALIBRATION", "CALIBRATION_RUN", "CALIBRATION_READY"}));
}

struct ExitCase
{
    const char* name;
    // A pointer to member lets the table name the flag before a status exists; each test applies
    // it to its own mStatus.
    NUIBoolParam NBlockerCycleStatus::*request;
    // The calibration waits in its live view or dialog once this text is shown.
    const char* waiting;
};

class ExitDuringCalibrationTest : public CalibrationMachineTest, public ::testing::WithParamInterface<ExitCase>
{
};

// The program's end asks the cycle to exit while a calibration shows its live
// view or waits in a dialog: the calibration ends, and with it the cycle.
TEST_P(ExitDuringCalibrationTest, EndsTheCycle)
{
    ASSERT_NO_FATAL_FAILURE(StartOnCalibrationScreen());
    (mStatus->*GetParam().request).SetValue(true);
    Command(StartCalibration);
    // Looks for the text alone, so a message counts with or without a picture.
    ASSERT_TRUE(Eventually([&] {
        const std::vector<std::string> texts = Texts();
        return std::find(texts.begin(), texts.end(), GetParam().waiting) != texts.end();
    }));
    // The cycle's end asks the running state to exit and waits for the thread.
    auto ended = std::async(std::launch::async, [this] { EndCycle(); });
    // Ending the cycle on another thread lets the test report an end that takes longer than 60
    // seconds. The future from std::async waits for that thread when it goes out of scope, so the
    // fixture outlives the call.
    EXPECT_EQ(ended.wait_for(std::chrono::seconds(60)), std::future_status::ready);
}

// No replies are queued for these cases, so the panel leaves a dialog with buttons open and the
// exit has to get through it unanswered. Each text must match the shown message exactly, or the
// wait before the exit runs out.
INSTANTIATE_TEST_SUITE_P(
    Calibrations, ExitDuringCalibrationTest,
    ::testing::Values(
        ExitCase{"Camera", &NBlockerCycleStatus::CameraCalibration,
                 "Install special camera matrix inplace of lens holder, aligning the matrix within the grid."},
        ExitCase{"Distance", &NBlockerCycleStatus::DistanceCalibration,
                 "Adjust the distance until the camera is focused evenly between top and bottom"},
        ExitCase{"AlignmentDialog", &NBlockerCycleStatus::CalibrateAlignment,
                 "Enter New Exposure (Higher = Brighter Picture) or press cancel to proceed"},
        ExitCase{"Chuck", &NBlockerCycleStatus::ChuckCalibration,
                 "Adjust the travel to center the chuck on the image, press stop to end and pause to cycle the chuck"},
        ExitCase{"OverlayDialog", &NBlockerCycleStatus::CalibrateOverlay, "Install pattern into chuck and press OK"}),
    [](const ::testing::TestParamInfo<ExitCase>& info) { return info.param.name; });
} // namespace
