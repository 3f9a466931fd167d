/*
 * Drives the NCamera_RevA part with a synthetic libcamera camera, and NCamera_Simulated without
 * one. A test hands a render function to mScene, starts the part, and then checks captured
 * pictures, parameter values and the controls the scene has recorded. Progress is measured in
 * delivered frames and sent controls, because the camera works alongside the test thread. Scene
 * fields are set freely before StartPart; once the camera runs, changes to them and reads of the
 * list of sent controls go through mScene.mLock. Recorders have to be attached before the event
 * they are meant to see.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <libcamera/control_ids.h>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "MachineTestSupport.h"
#include "NCamera_RevA.h"
#include "NCamera_Simulated.h"
#include "NPartCommand.h"
#include "SyntheticCamera.h"
#include "ValueRecorder.h"

using namespace vqxtest;
namespace controls = libcamera::controls;

namespace
{
using Strings = std::vector<std::string>;

cv::Mat Uniform(cv::Size size, double level)
{
    return cv::Mat(size, CV_8UC3, cv::Scalar::all(level));
}

// Every pixel differs from its neighbours, so a shifted or mis-strided copy shows.
cv::Mat Pattern(cv::Size size)
{
    // The third channel tells apart columns where the first one repeats: at y = 0, x = 0 and x =
    // 251 both give 0 in the first channel, but 0 and 1757 % 256 = 221 in the third.
    cv::Mat pattern(size, CV_8UC3);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            pattern.at<cv::Vec3b>(y, x) = cv::Vec3b(x % 251, y % 241, (x * 7 + y * 3) % 256);
    return pattern;
}

bool Same(const cv::Mat& a, const cv::Mat& b)
{
    // Size and type are compared first because cv::norm throws on matrices that differ in either.
    // NORM_INF is the largest single difference, so 0 means equal in each byte.
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// The real camera over the synthetic one, with the light's two parameters.
class CameraTest : public PartTest
{
protected:
    CameraTest()
    {
        // The final 0 keeps a level already set in the environment, so a developer can still turn
        // libcamera's log up from outside. It is set here so that it is in place before a test
        // makes its camera.
        setenv("LIBCAMERA_LOG_LEVELS", "*:ERROR", 0);
        mLightOn.Init(true, "");
        mIntensity.Init(100, 0, 100, "Intensity");
    }

    // Constructs the part without starting it, which leaves a test room to set parameters, scene
    // fields or recorders before StartPart. With `synthetic` false the part gets a
    // default-constructed maker and the scene is not involved.
    NCamera_RevA* MakeCamera(bool synthetic = true)
    {
        return Make<NCamera_RevA>(&mLightOn, &mIntensity,
                                  synthetic ? mScene.Maker() : NCamera_RevA_FrameObserver::CameraMaker());
    }

    // The camera started, delivering the scene.
    NCamera_RevA* StartCamera(std::function<cv::Mat(cv::Size, int)> render)
    {
        // The render function goes in before the camera exists, so no lock is needed here.
        mScene.mRender = std::move(render);
        NCamera_RevA* camera = MakeCamera();
        camera->StartPart();
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. The caller gets the camera even when no frame came.
        EXPECT_TRUE(WaitFrames(1));
        return camera;
    }

    // The deadline is for a loaded machine that renders a few frames a second: the
    // wait is for the frames, whatever time they take.
    static constexpr std::chrono::minutes kFrameDeadline{3};

    // Waits for `count` frames beyond those delivered at the time of the call, so earlier frames
    // don't count. A frame already under way at the call does, which is why tests that change the
    // scene ask for a few more than one.
    bool WaitFrames(int count)
    {
        const int start = mScene.mFramesDelivered;
        return WaitFor([&] { return mScene.mFramesDelivered >= start + count; }, kFrameDeadline);
    }

    // Posts a request and waits until its controls have gone out with a request.
    void Request(const std::function<void()>& post)
    {
        // The count is taken before posting: taken afterwards, it could already include the
        // request's controls, and the wait would run to its deadline. A failed ASSERT leaves this
        // helper but not the test that called it.
        const std::size_t sent = SentCount();
        post();
        ASSERT_TRUE(WaitFor([&] { return SentCount() > sent; }, kFrameDeadline));
    }

    // Locks the scene because the list grows from the camera's side while a test polls it.
    std::size_t SentCount() const
    {
        std::lock_guard<std::mutex> lock(mScene.mLock);
        return mScene.mSent.size();
    }

    // Starts from an empty image, so an empty result means that the capture wrote nothing. The
    // tests for missing frames rely on this.
    static cv::Mat Capture(NCamera& camera, bool undistort, bool crop)
    {
        cv::Mat image;
        camera.CaptureSingleImage(image, undistort, crop);
        return image;
    }

    // Attaches a recorder that collects the values `param` takes from now on. mRecorders owns it;
    // moving the unique_ptr doesn't move the recorder, so the returned pointer stays valid as long
    // as the fixture does.
    template <class Param>
    ValueRecorder<Param>* Record(Param& param)
    {
        auto recorder = std::make_unique<ValueRecorder<Param>>(param);
        auto* raw = recorder.get();
        mRecorders.push_back(std::move(recorder));
        return raw;
    }

    // Declared first, so that they outlive the parts torn down by PartTest.
    std::vector<std::unique_ptr<NObserver>> mRecorders;
    SyntheticScene mScene;
    NUIBoolParam mLightOn;
    NUIDoubleParam mIntensity;
};

// The file stores two of the six settings and starts with a UTF-8 byte order mark. It has to exist
// before MakeCamera, since the values are checked straight after construction. IdealColor is not
// in the file and shows that a missing entry keeps its default, 175.
TEST_F(CameraTest, SettingsLoadFromCameraXmlInTheirOrder)
{
    WriteSetupFile("camera.xml", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<root>\n"
                                 "\t<ExposureuSec valid=\"yes\" empty=\"no\">5000</ExposureuSec>\n"
                                 "\t<Auto_Exposure valid=\"yes\" empty=\"no\">false</Auto_Exposure>\n</root>\n");
    NCamera_RevA* camera = MakeCamera();
    EXPECT_EQ(camera->mExposureuSec.GetValue(), 5000);
    EXPECT_FALSE(camera->mAutoExposure.GetValue());
    EXPECT_DOUBLE_EQ(camera->mIdealColor.GetValue(), 175);
    Strings names;
    for (const auto& setting : camera->GetSettings())
        names.push_back(setting->GetParam()->GetName());
    EXPECT_EQ(names, (Strings{"ExposureuSec", "Auto_Exposure", "ExposureIncPer", "IdealColor", "IdealColorROIRadius",
                              "CanAdjustLight"}));
}

TEST_F(CameraTest, CaptureCopiesTheLatestFrameAndCropsItsCentre)
{
    // The scene lives on until the camera is gone, after the test's own locals.
    auto frames = std::make_shared<int>(0);
    NCamera_RevA* camera = StartCamera([frames](cv::Size size, int) {
        cv::Mat picture = Pattern(size);
        // Stamps the frame's number into one pixel, so that two captures of an otherwise constant
        // picture can be told apart.
        picture.at<cv::Vec3b>(0, 0) = cv::Vec3b((*frames)++ % 256, 0, 0);
        return picture;
    });
    const cv::Mat expected = Pattern(cv::Size(1536, 836));

    cv::Mat first = Capture(*camera, false, false);
    ASSERT_EQ(first.size(), cv::Size(1536, 836));
    // Column 0 is left out because its top pixel carries the frame number and differs from the
    // plain pattern.
    EXPECT_TRUE(Same(first(cv::Rect(1, 0, 1535, 836)), expected(cv::Rect(1, 0, 1535, 836))));
    ASSERT_TRUE(WaitFrames(3));
    cv::Mat later;
    camera->CaptureSingleImage(&later, false, false);
    EXPECT_GT(later.at<cv::Vec3b>(0, 0)[0], first.at<cv::Vec3b>(0, 0)[0]) << "not the latest frame";

    const cv::Mat cropped = Capture(*camera, true, true);
    // The crop is the central 768x768 square: (1536 - 768) / 2 = 384 columns in and (836 - 768) /
    // 2 = 34 rows down. Undistortion is asked for too, but without calibration data the pixels
    // must come through unchanged.
    EXPECT_TRUE(Same(cropped, expected(cv::Rect(384, 34, 768, 768)))) << "no calib.xml: cropped only";
}

// ConfigureZoom toggles between index 0, at 1536x836, and index 2, at 1920x1080. The centre crop
// follows the size: 768x768 for the fast camera and 1080x1080, the full picture height, for the
// large one.
TEST_F(CameraTest, ZoomAlternatesBetweenTheFastAndTheLargeCamera)
{
    NCamera_RevA* camera = StartCamera([](cv::Size size, int) { return Pattern(size); });
    camera->ConfigureFast();
    EXPECT_EQ(mScene.Events(), (Strings{"open 1536x836"})) << "already fast: nothing changes";

    camera->ConfigureZoom();
    EXPECT_EQ(camera->GetZoomIndex(), 2);
    EXPECT_FALSE(camera->IsZoomChanging());
    // The old run lets its camera go before the new one opens.
    EXPECT_TRUE(WaitFor([&] { return mScene.Events().size() == 3; }));
    EXPECT_EQ(mScene.Events(), (Strings{"open 1536x836", "destroy", "open 1920x1080"}));
    // Polled, because the zoom index changes at once while the first frame of the new size arrives
    // later.
    EXPECT_TRUE(WaitFor([&] { return Capture(*camera, false, true).size() == cv::Size(1080, 1080); }));

    camera->ConfigureZoom();
    EXPECT_EQ(camera->GetZoomIndex(), 0);
    EXPECT_TRUE(WaitFor([&] { return Capture(*camera, false, true).size() == cv::Size(768, 768); }));
}

// Walks through the states in which there is nothing to capture: before StartPart, and after it
// while the scene has no render function. In the first state the caller's 10x10 image must
// survive, not be emptied.
TEST_F(CameraTest, CaptureLeavesTheImageAloneWithoutAFrame)
{
    NCamera_RevA* camera = MakeCamera();
    cv::Mat image = Uniform(cv::Size(10, 10), 7);
    camera->CaptureSingleImage(image, true, true);
    EXPECT_EQ(image.size(), cv::Size(10, 10)) << "no frame observer yet";

    // Requests before the frame observer exists are dropped.
    camera->IncreaseExposure();
    camera->StartPart();
    EXPECT_TRUE(Capture(*camera, true, true).empty());
    EXPECT_TRUE(Capture(*camera, true, true).empty());

    {
        // The part has been started by now, so the scene is changed under its lock.
        std::lock_guard<std::mutex> lock(mScene.mLock);
        mScene.mSensorSize = cv::Size(700, 500);
        mScene.mRender = [](cv::Size size, int) { return Pattern(size); };
    }
    // Two zoom changes lead back to the fast setting, but through a reopened camera, which then
    // delivers the new sensor size. At 700x500 the sensor is smaller than the 768x768 window in
    // both directions, and the crop must return the whole frame.
    camera->ConfigureZoom();
    camera->ConfigureZoom();
    ASSERT_TRUE(WaitFrames(2));
    EXPECT_EQ(Capture(*camera, false, true).size(), cv::Size(700, 500)) << "smaller than the crop window";
    // Still the starting value, so the step requested before StartPart was not kept and applied
    // later.
    EXPECT_EQ(camera->mExposureuSec.GetValue(), 1000);
}

TEST_F(CameraTest, FramesWithoutUsableBuffersAreDroppedAndCounted)
{
    struct Case
    {
        const char* name;
        std::function<void(LibCameraFrame&)> damage;
    };
    const std::vector<Case> cases = {
        {"no mapping", [](LibCameraFrame& frame) { frame.mData = nullptr; }},
        {"short buffer", [](LibCameraFrame& frame) { frame.mLength -= 100; }},
        {"empty buffer", [](LibCameraFrame& frame) { frame.mLength = 0; }},
    };
    {
        std::lock_guard<std::mutex> lock(mScene.mLock);
        // The first damage is in place before the camera starts. Otherwise a good frame could
        // arrive first, and the capture expected to be empty would return it.
        mScene.mDamage = cases[0].damage;
    }
    NCamera_RevA* camera = StartCamera([](cv::Size size, int) { return Uniform(size, 90); });
    NCamera_RevA_FrameObserver* observer = camera->GetFrameObserver();
    for (const Case& c : cases)
    {
        {
            std::lock_guard<std::mutex> lock(mScene.mLock);
            mScene.mDamage = c.damage;
        }
        // Read after the new damage is installed, so the frames counted from here on belong to
        // this case, apart from one that may be under way.
        const std::uint64_t dropped = observer->GetDroppedFrameCount();
        // Three more frames can arrive just when the dropped ones have been handed back for reuse.
        // The count is asked to rise by 2, not 3, which leaves room for a frame still in transit.
        ASSERT_TRUE(WaitFrames(3)) << c.name << ": the request must go back to the camera";
        EXPECT_GE(observer->GetDroppedFrameCount(), dropped + 2) << c.name;
        EXPECT_TRUE(Capture(*camera, false, false).empty()) << c.name;
    }
    {
        std::lock_guard<std::mutex> lock(mScene.mLock);
        mScene.mDamage = nullptr;
    }
    // Once the damage is gone, captures must work again without a restart.
    EXPECT_TRUE(WaitFor([&] { return !Capture(*camera, false, false).empty(); }));
}

// A step changes the exposure by a percentage of its current value and keeps the result within 1
// to 25000 µs. Up by 10 % takes 1000 to 1100 and then 1100 to 1210; down by 10 % takes 1000 to
// 900. At the upper limit 24000 would become 26400 and ends at 25000; at the lower one, 1 less 33
// % stays 1.
TEST_F(CameraTest, ExposureStepsStayWithinTheLimits)
{
    NCamera_RevA* camera = StartCamera([](cv::Size size, int) { return Uniform(size, 175); });
    struct Case
    {
        bool automatic;
        int start;
        double step;
        bool up;
        int expected;
    };
    // The camera runs its automatic exposure until the first step: that step
    // starts from the 8000 µs it reports.
    for (const Case& c :
         {Case{true, 1000, 10, true, 8800}, Case{false, 1000, 10, true, 1100}, Case{false, 1100, 10, true, 1210},
          Case{false, 1000, 10, false, 900}, Case{false, 24000, 10, true, 25000}, Case{false, 25000, 33, true, 25000},
          Case{false, 1, 33, false, 1}})
    {
        // A step switches the automatic exposure off, so it is set anew for each case. In the
        // first case it is on, and the start value 1000 is ignored in favour of the reported 8000:
        // 8000 * 1.1 = 8800.
        camera->mAutoExposure.SetValue(c.automatic);
        camera->mExposureuSec.SetValue(c.start);
        camera->mExposureIncPer.SetValue(c.step);
        // Request waits for controls to be sent even where the value can't change, as at 25000 up.
        // A step at the limit must therefore still reach the camera.
        Request([&] { c.up ? camera->IncreaseExposure() : camera->DecreaseExposure(); });
        EXPECT_EQ(camera->mExposureuSec.GetValue(), c.expected) << c.start << (c.up ? " up" : " down");
        EXPECT_FALSE(camera->mAutoExposure.GetValue());
        EXPECT_EQ(mScene.LastSent(controls::ExposureTime), c.expected);
        EXPECT_EQ(mScene.LastSent(controls::AeEnable), false);
    }
}

// The lens starts at 5 and a step moves it by 1. Lowering the focus raises the lens position, so
// three steps give 8 and one step back gives 7. A reset returns to 5 and starts an autofocus run.
TEST_F(CameraTest, FocusRequestsMoveTheLensByHand)
{
    NCamera_RevA* camera = StartCamera([](cv::Size size, int) { return Uniform(size, 175); });
    for (int i = 0; i < 3; ++i)
        Request([&] { camera->LowerFocus(); });
    EXPECT_EQ(mScene.LastSent(controls::LensPosition), 8.0f);
    EXPECT_EQ(mScene.LastSent(controls::AfMode), controls::AfModeManual);
    Request([&] { camera->RaiseFocus(); });
    EXPECT_EQ(mScene.LastSent(controls::LensPosition), 7.0f);

    Request([&] { camera->ResetFocus(); });
    EXPECT_EQ(camera->GetFrameObserver()->GetLensPosition(), 5);
    EXPECT_EQ(mScene.LastSent(controls::AfTrigger), controls::AfTriggerStart);
}

TEST_F(CameraTest, WithoutRequestsTheCameraKeepsItsOwnExposure)
{
    NCamera_RevA* camera = MakeCamera();
    // Recorders are attached before StartPart, so a change made during the start would be seen as
    // well.
    auto* exposure = Record(camera->mExposureuSec);
    auto* automatic = Record(camera->mAutoExposure);
    // A brightness of 60 is far from the ideal 175, so steering that ran without being asked would
    // show within the 30 frames.
    mScene.mRender = [](cv::Size size, int) { return Uniform(size, 60); };
    camera->StartPart();
    ASSERT_TRUE(WaitFrames(30));
    EXPECT_EQ(exposure->Count(), 0u);
    EXPECT_EQ(automatic->Count(), 0u);
    EXPECT_EQ(SentCount(), 1u) << "only the controls of the start";
}

TEST_F(CameraTest, AResetWaitsForFocusThenSteersADarkCentreUp)
{
    NCamera_RevA* camera = StartCamera([](cv::Size size, int) { return Uniform(size, 100); });
    auto* exposure = Record(camera->mExposureuSec);
    // With the automatic exposure off, steering starts from the parameter's 1000 µs and not from
    // the exposure the camera reports. The first expected value, 1000 * 1.2 = 1200, depends on it.
    camera->mAutoExposure.SetValue(false);
    camera->ResetExposure();
    ASSERT_TRUE(WaitFor([&] { return exposure->Count() >= 3; }, kFrameDeadline));
    // Clamped to 1.2 first, then damped to 1.1 because the last factor was above 1.
    const std::vector<int> steps = exposure->Values();
    // The ideal 175 over the measured 100 asks for a factor of 1.75, hence the clamping. The
    // picture never gets brighter, so corrections go on, and the comparison stops at the first
    // three.
    EXPECT_EQ(std::vector<int>(steps.begin(), steps.begin() + 3), (std::vector<int>{1200, 1320, 1452}));
    EXPECT_FALSE(camera->mAutoExposure.GetValue());
    EXPECT_EQ(mScene.LastSent(controls::AfMode), controls::AfModeManual);
    EXPECT_EQ(mScene.LastSent(controls::AfTrigger), controls::AfTriggerCancel);
    EXPECT_EQ(mScene.LastSent(controls::AeEnable), false);
}

TEST_F(CameraTest, AResetWithoutFocusLeavesTheCameraInCharge)
{
    // With -1 the scene never reports focus. The reset must then stay in its focusing phase:
    // autofocus and automatic exposure remain on, and the exposure parameter isn't touched.
    mScene.mFramesToFocus = -1;
    NCamera_RevA* camera = StartCamera([](cv::Size size, int) { return Uniform(size, 100); });
    auto* exposure = Record(camera->mExposureuSec);
    Request([&] { camera->ResetExposure(); });
    ASSERT_TRUE(WaitFrames(30));
    EXPECT_EQ(exposure->Count(), 0u);
    EXPECT_TRUE(camera->mAutoExposure.GetValue());
    EXPECT_EQ(mScene.LastSent(controls::AfMode), controls::AfModeAuto);
    EXPECT_EQ(mScene.LastSent(controls::AeEnable), true);
}

// Brightness is the exposure in µs times 0.05, capped at 255, so the ideal 175 lies at 3500 µs.
// The accepted deviation of 3 % is 5.25 levels, or 3395 to 3605 µs.
TEST_F(CameraTest, SteeringSettlesOnTheIdealBrightness)
{
    // The centre's brightness follows the exposure time.
    NCamera_RevA* camera =
        StartCamera([](cv::Size size, int exposureUs) { return Uniform(size, std::min(255.0, exposureUs * 0.05)); });
    auto* exposure = Record(camera->mExposureuSec);
    camera->ResetExposure();
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::vector<int> values = exposure->Values();
            return values.size() >= 3 && values.back() * 0.05 > 169;
        },
        kFrameDeadline));
    // The wait above ends as soon as the brightness passes 169, which may be before the last
    // correction. These frames let the steering finish; the next 40 must then bring no change at
    // all.
    ASSERT_TRUE(WaitFrames(40));
    const int settled = camera->mExposureuSec.GetValue();
    EXPECT_NEAR(settled * 0.05, 175, 175 * 0.03);
    ASSERT_TRUE(WaitFrames(40));
    EXPECT_EQ(camera->mExposureuSec.GetValue(), settled) << "steady: no more corrections";

    // Steady: the conditional reset leaves focus and exposure alone.
    camera->ResetExposureIfNotSteady();
    ASSERT_TRUE(WaitFrames(20));
    // The last trigger is still the cancel that ended focusing, so no new autofocus run has been
    // started.
    EXPECT_EQ(mScene.LastSent(controls::AfTrigger), controls::AfTriggerCancel);
    EXPECT_FALSE(camera->mAutoExposure.GetValue());
}

// The picture stays at 250 whatever the exposure, so lowering the exposure can't help and the
// steering turns to the light. It dims in steps of 10, from 70 to 60 to 50, and stops there.
TEST_F(CameraTest, ATooBrightCentreDimsTheLightDownToHalf)
{
    NCamera_RevA* camera = StartCamera([](cv::Size size, int) { return Uniform(size, 250); });
    // The frames have been too bright since the start: the first dimming may come
    // as soon as the light may be adjusted, so the light's start value and its
    // recorder are in place before.
    mIntensity.SetValue(70);
    // Attached after the value is set to 70, so the recorded list holds the dimmings alone.
    auto* intensity = Record(mIntensity);
    camera->mCanAdjustLight.SetValue(true);
    camera->ResetExposure();
    // Two dimmings take many frames of steering.
    ASSERT_TRUE(WaitFor([&] { return mIntensity.GetValue() == 50; }, kFrameDeadline));
    // Enough frames for more dimming, had the floor allowed it.
    ASSERT_TRUE(WaitFrames(80));
    EXPECT_EQ(intensity->Values(), (std::vector<double>{60, 50}));
    EXPECT_LT(camera->mExposureuSec.GetValue(), 100) << "the exposure went as low as the steering takes it first";

    // A light already below the floor is never brightened by dimming.
    mIntensity.SetValue(45);
    ASSERT_TRUE(WaitFrames(80));
    EXPECT_DOUBLE_EQ(mIntensity.GetValue(), 45);
}

// The scene's start error has to be set before StartPart. Its text must arrive unchanged in the
// observer's mStartupError, and NeedsReboot must turn true from it; before the start it is false.
TEST_F(CameraTest, AStartupErrorAsksForAReboot)
{
    mScene.mStartError = "illegal rotation value, Please use 0 or 180";
    NCamera_RevA* camera = MakeCamera();
    EXPECT_FALSE(camera->NeedsReboot());
    camera->StartPart();
    ASSERT_TRUE(WaitFor([&] { return camera->NeedsReboot(); }));
    EXPECT_EQ(camera->GetFrameObserver()->mStartupError.GetValue(), mScene.mStartError);
}

TEST_F(CameraTest, WithoutACameraTheObserverRunsEmptyAndRestarts)
{
    NCamera_RevA* camera = MakeCamera(false);
    camera->StartPart();
    EXPECT_TRUE(Capture(*camera, false, false).empty());
    camera->ConfigureZoom();
    camera->ConfigureZoom();
    // Even with no camera to open, a zoom change has to come to an end, or the part would report
    // IsZoomChanging for good.
    EXPECT_TRUE(WaitFor([&] { return !camera->IsZoomChanging(); }));
    EXPECT_TRUE(Capture(*camera, true, true).empty());
    EXPECT_FALSE(camera->NeedsReboot()) << "a missing camera is no start-up error";
}

TEST_F(CameraTest, CommandsAreAlwaysDoneAndConnectStartsTheCamera)
{
    mScene.mRender = [](cv::Size size, int) { return Uniform(size, 90); };
    NCamera_RevA* camera = MakeCamera();
    auto* simulated = Make<NCamera_Simulated>(&mLightOn, &mIntensity);
    // The casts give both parts one element type, which a braced list in a range-for needs.
    for (NCamera* part : {static_cast<NCamera*>(camera), static_cast<NCamera*>(simulated)})
    {
        Strings ids;
        for (NPartCommand* command : part->GetListedCommands())
        {
            ids.push_back(command->GetCommandId().GetId());
            EXPECT_TRUE(command->mDone.GetValue());
        }
        EXPECT_EQ(ids, (Strings{"COMMAND_CONNECT", "COMMAND_DISCONNECT", "COMMAND_LIVEFEED", "COMMAND_SINGLEIMAGE"}));
        // Commands run in listed order. Connect comes first and is what starts the camera, as this
        // test never calls StartPart; disconnect follows and must leave it running.
        for (NPartCommand* command : part->GetListedCommands())
            EXPECT_NO_THROW(command->Do(true)) << ids.size();
    }
    // The operations that no camera of this machine needs change nothing.
    const NCamera_RevA_FrameObserver* observer = camera->GetFrameObserver();
    for (NCamera* part : {static_cast<NCamera*>(camera), static_cast<NCamera*>(simulated)})
    {
        part->ResetPart();
        part->Resume();
        part->Terminate();
        part->Execute();
        part->StartContinuousCapture();
        part->StopContinuousCapture();
    }
    EXPECT_EQ(camera->GetFrameObserver(), observer);
    ASSERT_NE(camera->GetFrameObserver(), nullptr);
    EXPECT_TRUE(WaitFrames(1)) << "disconnect leaves the camera running";
}

TEST_F(CameraTest, TheSimulatedCameraPaintsUniformRandomPictures)
{
    auto* camera = Make<NCamera_Simulated>(&mLightOn, &mIntensity);
    EXPECT_EQ(camera->GetImageWidth(), 1024);
    EXPECT_EQ(camera->GetImageHeight(), 768);

    cv::Mat grey;
    camera->CaptureSingleImage(grey, true, true);
    ASSERT_EQ(grey.size(), cv::Size(1024, 768));
    ASSERT_EQ(grey.type(), CV_8UC3);
    const cv::Vec3b first = grey.at<cv::Vec3b>(0, 0);
    EXPECT_EQ(first[0], first[1]);
    EXPECT_EQ(first[1], first[2]);
    // reshape(1) views the three channels as one wide channel, which countNonZero requires, so a
    // single comparison covers every byte of the picture.
    EXPECT_EQ(cv::countNonZero(grey.reshape(1) != first[0]), 0);

    // A matrix that already has a size and type is painted as it is, not reallocated to 1024x768.
    // The constructor takes rows first, so 20 by 30 is Size(30, 20).
    cv::Mat single(20, 30, CV_8UC1, cv::Scalar(0));
    camera->CaptureSingleImage(single, false, false);
    EXPECT_EQ(single.size(), cv::Size(30, 20));
    EXPECT_EQ(cv::countNonZero(single != single.at<std::uint8_t>(0, 0)), 0);

    // The pointer form draws the three channels apart: some capture differs.
    bool coloured = false;
    // A random draw can give three equal channels, so one grey picture proves nothing. Up to 20
    // captures are tried, and the loop ends at the first coloured one.
    for (int i = 0; i < 20 && !coloured; ++i)
    {
        cv::Mat colour;
        camera->CaptureSingleImage(&colour, false, false);
        ASSERT_EQ(colour.size(), cv::Size(1024, 768));
        const cv::Vec3b pixel = colour.at<cv::Vec3b>(5, 5);
        // The picture is viewed as a single row of 1024 * 768 pixels and compared with a row of
        // that length filled with the sampled pixel.
        EXPECT_EQ(cv::norm(colour.reshape(3, 1), cv::Mat(1, 1024 * 768, CV_8UC3, cv::Scalar(pixel)), cv::NORM_INF), 0);
        coloured = pixel[0] != pixel[1] || pixel[1] != pixel[2];
    }
    EXPECT_TRUE(coloured);
}

// A grid of straight lines seen through a lens with barrel distortion: the
// capture must give the lines back straight.
TEST_F(CameraTest, UndistortionStraightensTheLinesOfAGrid)
{
    const cv::Size size(1536, 836);
    const cv::Mat cameraMatrix = (cv::Mat_<double>(3, 3) << 1100, 0, 768, 0, 1100, 418, 0, 0, 1);
    // In OpenCV's order k1, k2, p1, p2, k3. The negative k1 makes the barrel shape, and the zero
    // p1 and p2 mean no tangential shift.
    const cv::Mat distortion = (cv::Mat_<double>(1, 5) << -0.3, 0.1, 0, 0, 0);
    {
        // The inner block closes the storage, and so completes the file, before the camera is
        // made.
        cv::FileStorage storage("calib.xml", cv::FileStorage::WRITE);
        storage << "cameraMatrix" << cameraMatrix << "distCoeffs" << distortion;
    }

    cv::Mat grid = Uniform(size, 0);
    for (int x = 16; x < size.width; x += 64)
        cv::line(grid, {x, 0}, {x, size.height - 1}, cv::Scalar::all(255), 3);
    // Each pixel of the picture shows the point of the grid the lens bends onto it.
    std::vector<cv::Point2f> pixels;
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            pixels.emplace_back(x, y);
    std::vector<cv::Point2f> sources;
    // Passing cameraMatrix again as the last argument gives results in pixels; without it they
    // would be normalised coordinates, useless as a map for remap.
    cv::undistortPoints(pixels, sources, cameraMatrix, distortion, cv::noArray(), cameraMatrix);
    // Wraps the vector without copying, so `sources` must live until remap is done. The points
    // were added row by row, which is the layout a matrix of this size expects.
    cv::Mat map(size, CV_32FC2, sources.data());
    cv::Mat distorted;
    cv::remap(grid, distorted, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_CONSTANT);

    // The clone gives each frame its own pixels; copying the cv::Mat alone would share them
    // between frames.
    NCamera_RevA* camera = StartCamera([distorted](cv::Size, int) { return distorted.clone(); });
    const cv::Mat corrected = Capture(*camera, true, true);
    ASSERT_EQ(corrected.size(), cv::Size(768, 768));
    cv::Mat reference;
    cv::undistort(distorted, reference, cameraMatrix, distortion);
    EXPECT_LE(cv::norm(corrected, reference(cv::Rect(384, 34, 768, 768)), cv::NORM_INF), 1)
        << "OpenCV's own undistortion";

    // The centre of each line along its whole height, in the crop's columns.
    const auto worstBend = [](const cv::Mat& image, int left) {
        double worst = 0;
        for (int x = 16; x < 1536; x += 64)
        {
            const int column = x - left;
            if (column < 20 || column > image.cols - 20)
                continue;
            for (int y = 0; y < image.rows; ++y)
            {
                double sum = 0;
                double weight = 0;
                // The brightness-weighted mean of the offsets: equal values at offsets 3, 4 and 5
                // give 4. A row without light in the window has weight 0 and is skipped, which
                // avoids dividing by zero.
                for (int dx = -20; dx <= 20; ++dx)
                {
                    const double value = image.at<cv::Vec3b>(y, column + dx)[0];
                    sum += value * dx;
                    weight += value;
                }
                if (weight > 0)
                    worst = std::max(worst, std::abs(sum / weight));
            }
        }
        return worst;
    };
    EXPECT_LT(worstBend(corrected, 384), 1.0);
    // Measures the uncorrected picture too. If the lens barely bent the lines, the check before
    // this one would pass without any correction.
    EXPECT_GT(worstBend(distorted(cv::Rect(384, 34, 768, 768)), 384), 5.0) << "the lens must bend the lines";
}

} // namespace
