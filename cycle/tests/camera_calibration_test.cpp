/*
 * Draws a chessboard as a camera with known matrix and distortion would see it, serves it to the
 * simulated camera at one exposure and checks that the calibration cycle gets these numbers back
 * from the picture. Each case row chooses the pose, exposure, zoom and target file, and the test
 * steps the cycle from CALIBRATION_READY through the placing message and a resume to the stored
 * file. Scene, light and operator answer are prepared before the cycle starts, as it then runs on
 * without the test. A second fixture feeds plain white images to see which parts get covered.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/core/persistence.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "CalibrationMachine.h"

using namespace NBlockerCycleStates;

namespace
{
const char* const kFailure = "Failure Checking at alternative brigthness";

// A chessboard target of 26 x 21 inner corners seen by a camera with the given
// matrix and distortion from a pose (rotation and translation, in squares):
// each dark square is filled along its distorted outline.
cv::Mat RenderChessboard(cv::Size size, const cv::Mat& camera, const cv::Mat& distortion, cv::Vec3d rotation,
                         cv::Vec3d translation)
{
    // The white ground serves as the light squares and the margin, so only dark squares need
    // drawing.
    cv::Mat image(size, CV_8UC3, cv::Scalar(255, 255, 255));
    // Six points per edge give 24 per square. With the corners alone, distorted edges would be
    // drawn as straight chords.
    const int steps = 6;
    // Squares run from -1 to 20 down and -1 to 25 across, so the corners at 0..20 and 0..25 each
    // lie between four squares and count as inner ones.
    for (int r = -1; r < 21; ++r)
    {
        for (int c = -1; c < 26; ++c)
        {
            if (((r + c) & 1) == 0)
                continue;
            std::vector<cv::Point3f> outline;
            const auto edge = [&](float x0, float y0, float x1, float y1) {
                for (int k = 0; k < steps; ++k)
                {
                    // t goes from 0 to 5/6 and leaves out the edge's end, which the next edge adds
                    // as its own first point.
                    const float t = static_cast<float>(k) / steps;
                    outline.emplace_back(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, 0.0f);
                }
            };
            edge(c, r, c + 1, r);
            edge(c + 1, r, c + 1, r + 1);
            edge(c + 1, r + 1, c, r + 1);
            edge(c, r + 1, c, r);
            std::vector<cv::Point2f> projected;
            cv::projectPoints(outline, rotation, translation, camera, distortion, projected);
            std::vector<cv::Point> polygon;
            // Coordinates are kept in sixteenths of a pixel, 100.25 becoming 1604, to match the
            // shift of 4 given to fillPoly. Whole pixels would move the corners that the
            // calibration measures.
            for (const cv::Point2f& p : projected)
                polygon.emplace_back(cvRound(p.x * 16), cvRound(p.y * 16));
            cv::fillPoly(image, std::vector<std::vector<cv::Point>>{polygon}, cv::Scalar(0, 0, 0), cv::LINE_AA, 4);
        }
    }
    return image;
}

// The camera the views are rendered with.
const cv::Size kSize(1024, 768);
const cv::Mat kCamera = (cv::Mat_<double>(3, 3) << 900, 0, 512, 0, 900, 384, 0, 0, 1);
// OpenCV's order is k1, k2, p1, p2, k3, so this lens has radial distortion only.
const cv::Mat kDistortion = (cv::Mat_<double>(1, 5) << -0.15, 0.05, 0, 0, 0);
const char* const kBusy = "Running calibration";
const char* const kPlacing =
    "Install special camera matrix inplace of lens holder, aligning the matrix within the grid.";

// The rotation is an axis-angle vector in radians, as projectPoints takes it.
struct Pose
{
    cv::Vec3d rotation;
    cv::Vec3d translation;
};
// The board's middle, corner position (12.5, 10), lands near the optical axis. At 30 squares away
// a square is about 900 / 30 = 30 pixels wide, so the 27 squares fit into 1024. The tilt matters:
// a single view square to the board cannot tell focal length from distance.
const Pose kTiltedLeft{{0.35, -0.3, 0.05}, {-12.5, -10, 30}};
const Pose kTiltedDown{{0.4, 0.2, 0.0}, {-12, -11, 31}};

struct CameraCase
{
    const char* name;
    // The exposure at which the target shows; 0: never.
    int visibleAt;
    Pose pose;
    int zoom;
    // A folder stands where the file goes, so it cannot be replaced.
    bool blocked;
    // Failure messages expected before the target is found: none at 4500, one at 4800, three at
    // 5400, and six when it never shows.
    int failures;
    const char* file;
};

class CameraCalibrationTest : public CalibrationMachineTest, public ::testing::WithParamInterface<CameraCase>
{
};

// The operator places the target, resumes, and the six images at rising exposure
// are searched in order; the first that shows the target is calibrated and
// written, a file that cannot be replaced is reported, and a calibration that
// finds nothing leaves the file the camera uses as it was.
TEST_P(CameraCalibrationTest, CalibratesFromTheFirstImageThatShowsTheTarget)
{
    const CameraCase& c = GetParam();
    // A valid storage without any matrix, so an untouched file can be told from a newly written
    // one by its text.
    const std::string previous = "<?xml version=\"1.0\"?>\n<opencv_storage>\n</opencv_storage>\n";
    WriteFile("calib.xml", previous);
    WriteFile("calib_large.xml", previous);
    if (c.blocked)
    {
        // The file has to go first, since a folder of the same name takes its place. The file
        // inside keeps that folder from being empty.
        std::filesystem::remove(Path(c.file));
        WriteFile(std::string(c.file) + "/keep", "");
    }
    const cv::Mat target = RenderChessboard(kSize, kCamera, kDistortion, c.pose.rotation, c.pose.translation);
    const cv::Mat blank(kSize, CV_8UC3, cv::Scalar(128, 128, 128));

    Build(Calibration);
    Camera()->SetScene([&](int exposure) { return exposure == c.visibleAt ? target : blank; });
    if (c.zoom == 2)
        Camera()->ConfigureZoom();
    SetLight(70, 100);
    // Only a found target ends in a message that waits for OK, whether the write succeeds or not.
    if (c.visibleAt != 0)
        mPanel->Queue(NCycleMessage::RES_OK);
    Start();
    ASSERT_TRUE(InState("CALIBRATION_READY"));
    mStatus->CameraCalibration.SetValue(true);
    Command(StartCalibration);
    ASSERT_TRUE(ShownWithImage(kPlacing));
    EXPECT_FALSE(mStatus->CanBeResumed.GetValue());
    mStatus->ResumeRequested.SetValue(true);
    // The number of states shows that the run is over. The name alone would not, because the cycle
    // was in CALIBRATION_READY before the command too.
    ASSERT_TRUE(Eventually([&] { return States().size() >= 5; }, std::chrono::seconds(120)));
    ASSERT_TRUE(InState("CALIBRATION_READY"));
    EXPECT_EQ(StatesFrom("CAMERA_CALIBRATION"),
              (std::vector<std::string>{"CAMERA_CALIBRATION", "CALIBRATION_RUN", "CALIBRATION_READY"}));

    // What the operator saw after the live images.
    std::vector<std::string> shown;
    for (const CyclePanel::Shown& message : mPanel->Messages())
        if (message.type != NCycleMessage::MSG_TYPE_SHOW_SCREEN && message.text != kPlacing)
            shown.push_back(message.text);
    // For the target at 5400 this builds the busy text, three failures and "Success". A blocked
    // file gets an empty last entry, so there only the count is compared and the last text is
    // searched for its reason.
    std::vector<std::string> expected{kBusy};
    expected.insert(expected.end(), c.failures, "Failure Checking at alternative brigthness");
    if (c.visibleAt != 0)
        expected.push_back(c.blocked ? "" : "Success");
    if (c.blocked)
    {
        ASSERT_EQ(shown.size(), expected.size());
        EXPECT_NE(shown.back().find("Unable to"), std::string::npos) << shown.back();
        EXPECT_TRUE(std::filesystem::is_directory(Path(c.file)));
        EXPECT_FALSE(Exists(std::string(c.file) + ".tmp"));
    }
    else
    {
        EXPECT_EQ(shown, expected);
    }

    // All six images are stored even when the first one already shows the target.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(Exists("CalImage_1024_" + std::to_string(i) + "_.png")) << i;
    // The light has the values set before the run again, and the chuck is back in.
    EXPECT_EQ(Light()->mIntensity.GetValue(), 70);
    EXPECT_EQ(Light()->mLightTimeout.GetValue(), 100);
    EXPECT_FALSE(Chuck()->mIsExtended.GetValue());

    for (const char* file : {"calib.xml", "calib_large.xml"})
    {
        SCOPED_TRACE(file);
        if (c.blocked && std::string(file) == c.file)
            continue;
        // Only the file that belongs to the zoom in use may change. In the blocked case the other
        // file is the one compared here.
        if (c.visibleAt == 0 || c.blocked || std::string(file) != c.file)
        {
            EXPECT_EQ(ReadFile(file), previous);
            continue;
        }
        cv::FileStorage storage(Path(file), cv::FileStorage::READ);
        ASSERT_TRUE(storage.isOpened());
        cv::Mat camera;
        cv::Mat distortion;
        storage["cameraMatrix"] >> camera;
        storage["distCoeffs"] >> distortion;
        ASSERT_EQ(camera.size(), cv::Size(3, 3));
        // cv::Size is width by height, so this is one row of five coefficients.
        ASSERT_EQ(distortion.size(), cv::Size(5, 1));
        EXPECT_EQ(camera.type(), CV_64F);
        // One view pins the focal length and the main distortion term; the
        // principal point only loosely.
        EXPECT_NEAR(camera.at<double>(0, 0), 900, 45);
        EXPECT_NEAR(camera.at<double>(1, 1), 900, 45);
        EXPECT_NEAR(camera.at<double>(0, 2), 512, 25);
        EXPECT_NEAR(camera.at<double>(1, 2), 384, 25);
        EXPECT_NEAR(distortion.at<double>(0, 0), -0.15, 0.03);
        EXPECT_FALSE(Exists(std::string(file) + ".tmp"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, CameraCalibrationTest,
    ::testing::Values(CameraCase{"FoundInTheFirstImage", 4500, kTiltedLeft, 0, false, 0, "calib.xml"},
                      CameraCase{"FoundOnlyAt5400", 5400, kTiltedDown, 0, false, 3, "calib.xml"},
                      CameraCase{"LargeZoom", 4500, kTiltedDown, 2, false, 0, "calib_large.xml"},
                      CameraCase{"NeverFound", 0, kTiltedLeft, 0, false, 6, "calib.xml"},
                      CameraCase{"FileCannotBeReplaced", 4800, kTiltedLeft, 0, true, 1, "calib.xml"}),
    [](const ::testing::TestParamInfo<CameraCase>& info) { return info.param.name; });

class WideCameraCalibrationTest : public CalibrationMachineTest
{
};

// The images of the wide camera are stored with grey bands over their borders;
// only the centre is searched.
TEST_F(WideCameraCalibrationTest, StoresItsImagesWithGreyBorders)
{
    // White all over, so any grey in the stored images was put there by the cycle.
    const cv::Mat white(1080, 1920, CV_8UC3, cv::Scalar(255, 255, 255));
    Build(Calibration);
    Camera()->SetScene([&](int) { return white; });
    Start();
    ASSERT_TRUE(InState("CALIBRATION_READY"));
    mStatus->CameraCalibration.SetValue(true);
    Command(StartCalibration);
    ASSERT_TRUE(ShownWithImage(kPlacing));
    mStatus->ResumeRequested.SetValue(true);
    ASSERT_TRUE(Eventually([&] { return States().size() >= 5; }, std::chrono::seconds(120)));
    ASSERT_TRUE(InState("CALIBRATION_READY"));

    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        const cv::Mat stored = cv::imread(Path("CalImage_1920_" + std::to_string(i) + "_.png"));
        ASSERT_EQ(stored.size(), white.size());
        // Together with the white points below, these close in on the band edges: on the left 499
        // is grey and 502 white, at the bottom 921 is grey and 917 white.
        for (const cv::Point& border : {cv::Point(10, 540), cv::Point(1910, 540), cv::Point(960, 10),
                                        cv::Point(960, 1070), cv::Point(499, 500), cv::Point(960, 921)})
            EXPECT_EQ(stored.at<cv::Vec3b>(border), cv::Vec3b(127, 127, 127)) << border;
        for (const cv::Point& centre : {cv::Point(960, 540), cv::Point(502, 152), cv::Point(1417, 917)})
            EXPECT_EQ(stored.at<cv::Vec3b>(centre), cv::Vec3b(255, 255, 255)) << centre;
    }
    // No image holds a chessboard, so no calibration file may appear.
    EXPECT_FALSE(Exists("calib.xml"));
}
} // namespace
