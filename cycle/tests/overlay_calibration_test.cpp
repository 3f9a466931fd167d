#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "CalibrationMachine.h"

using namespace NBlockerCycleStates;

namespace
{
const char* const kInstall = "Install pattern into chuck and press OK";
const char* const kHorizontal = "- For Left, + For Right, Cancel For No Adjustment";
const char* const kVertical = "- For Up, + For Down, Cancel For No Adjustment";

// The cropped picture at the normal zoom with two lines down it (x = 289 and
// 489) and two across (y = 287 and 487): each the one edge between a bright and
// a dark field, which the edge finder places on the last pixel before the
// bright one.
cv::Mat Pattern()
{
    cv::Mat image(768, 768, CV_8UC3);
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x)
        {
            const bool bright = (x >= 290 && x < 490) != (y >= 288 && y < 488);
            image.at<cv::Vec3b>(y, x) = bright ? cv::Vec3b(230, 230, 230) : cv::Vec3b(20, 20, 20);
        }
    return image;
}

// The two numbers of a "... (Pixel Offsets = x , y)" text.
bool Offsets(const std::string& text, double& x, double& y)
{
    const std::size_t at = text.find("= ");
    return at != std::string::npos && std::sscanf(text.c_str() + at + 2, "%lf , %lf", &x, &y) == 2;
}

class OverlayCalibrationTest : public CalibrationMachineTest
{
protected:
    // Starts the calibration on the picture with the panel's answers queued.
    void Run(const cv::Mat& picture, const std::vector<int>& answers, bool largeZoom = false)
    {
        Build(Calibration);
        for (int answer : answers)
            mPanel->Queue(answer);
        Camera()->SetScene([picture](int) { return picture; });
        if (largeZoom)
            Camera()->ConfigureZoom();
        SetLight(70, 100);
        Chuck()->mRetractSpeed.SetValue(60);
        Graphics()->XOffset.SetValue(2.5);
        Graphics()->YOffset.SetValue(-1.5);
        Start();
        ASSERT_TRUE(InState("CALIBRATION_READY"));
        mStatus->CalibrateOverlay.SetValue(true);
        Command(StartCalibration);
    }

    void ExpectRestoredAndBack()
    {
        ASSERT_TRUE(Eventually([&] { return States().size() >= 5; }));
        ASSERT_TRUE(InState("CALIBRATION_READY"));
        EXPECT_EQ(StatesFrom("OVERLAY_ALIGN_CALIBRATION"),
                  (std::vector<std::string>{"OVERLAY_ALIGN_CALIBRATION", "CALIBRATION_RUN", "CALIBRATION_READY"}));
        EXPECT_EQ(Light()->mIntensity.GetValue(), 70);
        EXPECT_EQ(Light()->mLightTimeout.GetValue(), 100);
        EXPECT_EQ(Chuck()->mRetractSpeed.GetValue(), 60);
        EXPECT_TRUE(Chuck()->mIsExtended.GetValue());
        EXPECT_EQ(Camera()->mExposureuSec.GetValue(), 100);
        EXPECT_TRUE(Exists("temp/OverlayStart.png"));
        EXPECT_TRUE(Exists("temp/OverlayAlignmentResult.png"));
    }
};

// The automatic step measures the lines; the manual steps start from its result,
// and three + and one - move the vertical line by one pixel.
TEST_F(OverlayCalibrationTest, TheMeasuredOffsetsAreTheStartOfTheManualSteps)
{
    ASSERT_NO_FATAL_FAILURE(
        Run(Pattern(), {NCycleMessage::RES_OK, NCycleMessage::RES_OK, NCycleMessage::RES_PLUS, NCycleMessage::RES_PLUS,
                        NCycleMessage::RES_PLUS, NCycleMessage::RES_MINUS, NCycleMessage::RES_CANCEL,
                        NCycleMessage::RES_CANCEL, NCycleMessage::RES_OK}));
    ASSERT_NO_FATAL_FAILURE(ExpectRestoredAndBack());

    const std::vector<std::string> questions = mPanel->Questions();
    ASSERT_EQ(questions.size(), 9u);
    EXPECT_EQ(questions[0], kInstall);
    double autoX = 0;
    double autoY = 0;
    ASSERT_TRUE(Offsets(questions[1], autoX, autoY)) << questions[1];
    EXPECT_EQ(questions[1].rfind("Done Auto (Pixel Offsets = ", 0), 0u) << questions[1];
    EXPECT_DOUBLE_EQ(autoX, 5);
    EXPECT_DOUBLE_EQ(autoY, 3);
    EXPECT_EQ(std::vector<std::string>(questions.begin() + 2, questions.begin() + 7),
              std::vector<std::string>(5, kHorizontal));
    EXPECT_EQ(questions[7], kVertical);
    char done[128];
    std::snprintf(done, sizeof done, "Done (Pixel Offsets = %f , %f)", autoX + 1.0, autoY);
    EXPECT_EQ(questions[8], done);
    EXPECT_DOUBLE_EQ(Graphics()->XOffset.GetValue(), autoX + 1.0);
    EXPECT_DOUBLE_EQ(Graphics()->YOffset.GetValue(), autoY);
}

// No lines: nothing measured, nothing shown of it; the manual steps start from
// the stored offsets and Cancel keeps them. The large zoom is left for the
// normal one first.
TEST_F(OverlayCalibrationTest, WithoutLinesTheStoredOffsetsStay)
{
    const cv::Mat blank(768, 768, CV_8UC3, cv::Scalar(128, 128, 128));
    ASSERT_NO_FATAL_FAILURE(
        Run(blank, {NCycleMessage::RES_OK, NCycleMessage::RES_CANCEL, NCycleMessage::RES_CANCEL, NCycleMessage::RES_OK},
            true));
    ASSERT_NO_FATAL_FAILURE(ExpectRestoredAndBack());
    EXPECT_EQ(Camera()->GetZoomIndex(), 0);
    EXPECT_EQ(mPanel->Questions(), (std::vector<std::string>{kInstall, kHorizontal, kVertical,
                                                             "Done (Pixel Offsets = 2.500000 , -1.500000)"}));
    EXPECT_DOUBLE_EQ(Graphics()->XOffset.GetValue(), 2.5);
    EXPECT_DOUBLE_EQ(Graphics()->YOffset.GetValue(), -1.5);
}

// A stop while a dialog waits ends the state at once: nothing stored, the light
// left bright with its short time-out, the chuck retracted.
TEST_F(OverlayCalibrationTest, AStopWhileTheDialogWaitsStoresNothing)
{
    ASSERT_NO_FATAL_FAILURE(Run(Pattern(), {NCycleMessage::RES_OK, NCycleMessage::RES_OK, NCycleMessage::RES_PLUS}));
    ASSERT_TRUE(Eventually([&] { return mPanel->Questions().size() == 4; }));
    ASSERT_TRUE(mPanel->WaitForQuestion());
    const double measuredX = Graphics()->XOffset.GetValue();
    mCycle->Stop();
    ASSERT_TRUE(InState("DIAGNOSTICS_READY"));
    EXPECT_EQ(mPanel->Questions().back(), kHorizontal);
    EXPECT_DOUBLE_EQ(Graphics()->XOffset.GetValue(), measuredX);
    EXPECT_EQ(Light()->mIntensity.GetValue(), 50);
    EXPECT_EQ(Light()->mLightTimeout.GetValue(), 30);
    EXPECT_FALSE(Chuck()->mIsExtended.GetValue());
}
} // namespace
