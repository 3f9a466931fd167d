/*
 * Runs the camera on one thread: each run opens it, loops over passes until a stop is seen, then
 * releases it. A pass takes one posted request, fetches one frame, copies it for the readers and
 * gives the same copy to the exposure steering. Steering waits for a reset request and ends with a
 * manual step or a lock. The latest frame is shared with other threads under a lock, the request
 * code as an atomic.
 */
#include "NCamera_RevA_FrameObserver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <iostream>
#include <numeric>
#include <thread>

#include <libcamera/control_ids.h>
#include <opencv2/core.hpp>

#include "LibCamera.h"
#include "NLog.h"
#include "NSemaphoreLock.h"
#include "NUIBoolParam.h"
#include "NUIDoubleParam.h"
#include "NUIIntParam.h"

namespace
{
namespace controls = libcamera::controls;

const int kInitialLensPosition = 5;
// Sent as both the lower and the upper limit, which asks for a fixed frame duration: 10000
// microseconds is 100 frames a second.
const std::int64_t kFrameDurationUs = 10000;
// Stands in for samples not yet taken; one slot still holds it at the first adjustment of the
// first run.
const double kInitialBrightness = 127.0;
const std::size_t kHistorySize = 5;
const double kDefaultIdealColor = 175;
const double kDefaultRoiRadius = 150;
// Above this many unsteady adjustments in a row the light may be dimmed, when the
// exposure the steering wants is below the bound: the picture is too bright for
// any exposure the camera can go down to.
const int kUnsteadyBeforeDimming = 10;
const double kDimmingExposureBoundUs = 100;
const double kDimmingStep = 10;
const double kLowestDimmedIntensity = 50;

void Pause(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
} // namespace

NCamera_RevA_FrameObserver::NCamera_RevA_FrameObserver(unsigned int width, unsigned int height, CameraMaker maker,
                                                       NUIIntParam* exposure, NUIBoolParam* autoExposure,
                                                       NUIDoubleParam* exposureStep, NUIDoubleParam* idealColor,
                                                       NUIDoubleParam* roiRadius, NUIBoolParam* canAdjustLight,
                                                       NUIBoolParam* lightOn, NUIDoubleParam* lightIntensity)
    : NThreadNew("CameraFrameObserver"), mImageLock("ReceiveImageSema", 1, 1), mMaker(std::move(maker)),
      mWrapper(nullptr), mFrameWidth(static_cast<int>(width)), mFrameHeight(static_cast<int>(height)),
      mFrameStride(static_cast<int>(width) * 3), mRequestCode(REQUEST_NONE), mExposure(exposure),
      mAutoExposure(autoExposure), mExposureStep(exposureStep), mLensPosition(kInitialLensPosition),
      mIdealColor(idealColor), mRoiRadius(roiRadius), mCanAdjustLight(canAdjustLight), mLightOn(lightOn),
      mLightIntensity(lightIntensity), mRequestedWidth(width), mRequestedHeight(height), mDroppedFrames(0)
{
    mStartupError.Init("", "StartupError");
}

NCamera_RevA_FrameObserver::~NCamera_RevA_FrameObserver()
{
    // The run uses members of this class, so it must end before they are destroyed; a wrapper kept
    // after a failed release can be deleted only then.
    StopAndJoin();
    delete mWrapper.exchange(nullptr);
}

void NCamera_RevA_FrameObserver::SetRequestedSize(unsigned int width, unsigned int height)
{
    // The running camera keeps its size; a run reads these values as it starts, so set them
    // between stop and resume.
    mRequestedWidth = width;
    mRequestedHeight = height;
}

void NCamera_RevA_FrameObserver::CopyLatestFrame(cv::Mat& image)
{
    NSemaphoreLock lock(mImageLock);
    image = mLatestFrame.clone();
}

void NCamera_RevA_FrameObserver::Execute()
{
    mRequestCode = REQUEST_NONE;
    mFrameWidth = static_cast<int>(mRequestedWidth.load());
    mFrameHeight = static_cast<int>(mRequestedHeight.load());
    mFrameStride = mFrameWidth * 3;
    std::cout << "Start NCamera_RevA_FrameObserver " << std::endl;

    StartCamera();
    if (!mAutoExposure->GetValue())
    {
        mInitialControls.set(controls::AeEnable, false);
        mInitialControls.set(controls::ExposureTime, mExposure->GetValue());
        Send(mInitialControls);
    }
    // The history outlives the run: only the first run fills it, and a later one begins with old
    // samples, whereas the steering state below starts anew.
    while (mBrightnessHistory.size() < kHistorySize)
        mBrightnessHistory.push_back(kInitialBrightness);

    Steering steering;
    for (;;)
    {
        if (mStopThread)
        {
            // Cleared before the release because HasReleasedCamera wants both a clear flag and a
            // null wrapper, so a waiting caller sees true only after the camera was closed. If the
            // release throws, the answer stays false.
            mStopThread = false;
            try
            {
                ReleaseCamera();
            }
            catch (const std::exception& e)
            {
                // The wrapper stays: libcamera may still hold its requests.
                std::cerr << e.what() << std::endl;
                mLastError = NUtils::NWException(std::string(e.what()));
                mErrorFlag.SetValue(true);
            }
            return;
        }
        try
        {
            RunPass(steering);
        }
        catch (const std::exception&)
        {
            std::cout << "Error capturing image " << std::endl;
            Pause(100);
            Pause(30);
        }
    }
}

void NCamera_RevA_FrameObserver::StartCamera()
{
    try
    {
        if (mWrapper.load() == nullptr)
        {
            std::unique_ptr<LibCamera> camera = mMaker ? mMaker() : std::make_unique<LibCamera>();
            if (!camera)
                return;
            LibCamera* opened = camera.release();
            // Stored before it is opened, so that a failing or throwing Open still leaves the
            // wrapper where ReleaseCamera finds it.
            mWrapper = opened;
            if (opened->Open(mRequestedWidth, mRequestedHeight) != 0)
                return;
        }
        mLensPosition = kInitialLensPosition;
        mInitialControls.set(controls::FrameDurationLimits,
                             libcamera::Span<const std::int64_t, 2>({kFrameDurationUs, kFrameDurationUs}));
        mInitialControls.set(controls::Brightness, 0.5f);
        mInitialControls.set(controls::Contrast, 1.5f);
        mInitialControls.set(controls::AeEnable, mAutoExposure->GetValue());
        mInitialControls.set(controls::ExposureTime, mExposure->GetValue());
        std::cout << "SetCameraControls " << std::endl;
        Send(mInitialControls);
        mWrapper.load()->ConfigureAndStart();
        int width = 0;
        int height = 0;
        int stride = 0;
        // The stream may differ from the requested size or pad its rows, so its own geometry
        // replaces the assumed one. Otherwise the stride stays width times 3, 4608 bytes for 1536.
        if (mWrapper.load()->GetStreamGeometry(width, height, stride))
        {
            mFrameWidth = width;
            mFrameHeight = height;
            mFrameStride = stride;
        }
    }
    catch (const std::exception& e)
    {
        // Notifies the camera part on this thread, which then asks for a reboot. The run still
        // enters its loop, so a later stop releases the wrapper.
        mStartupError.SetValue(e.what());
        NLog::Log("Camera", NLog::LOG_CYCLE, NLog::LOG_DETAIL, "Camera error during startup %s", e.what());
        std::cerr << e.what() << std::endl;
    }
}

void NCamera_RevA_FrameObserver::ReleaseCamera()
{
    LibCamera* camera = mWrapper.load();
    if (camera == nullptr)
        return;
    std::cout << "Start Cleanup LibCamera" << std::endl;
    // The pointer turns null only after stop and close, as HasReleasedCamera relies on it. An
    // exception from either skips the delete and leaves the wrapper to the next run or the
    // destructor.
    camera->stopCamera();
    camera->closeCamera();
    delete mWrapper.exchange(nullptr);
    std::cout << "End Cleanup LibCamera" << std::endl;
}

void NCamera_RevA_FrameObserver::RunPass(Steering& steering)
{
    libcamera::ControlList passControls;
    // The exchange takes and clears the request in one step, so one posted meanwhile is kept for
    // the next pass. Handled before the fetch, a request works even when no frame arrives.
    HandleRequest(mRequestCode.exchange(REQUEST_NONE), passControls, steering);
    Pause(10);

    LibCamera* camera = mWrapper.load();
    LibCameraFrame frame;
    if (camera == nullptr || !camera->TakeFrame(frame))
        return;
    cv::Mat copy;
    std::exception_ptr failure;
    try
    {
        copy = CopyFrame(frame);
    }
    catch (...)
    {
        failure = std::current_exception();
    }
    // The request goes back whatever happened to the copy, or the camera would
    // run out of requests and deliver nothing more.
    camera->ReturnFrame(frame);
    if (failure)
        std::rethrow_exception(failure);
    if (copy.empty())
        return;
    Steer(copy, passControls, steering);
    if (mStopThread)
        Pause(30);
}

cv::Mat NCamera_RevA_FrameObserver::CopyFrame(const LibCameraFrame& frame)
{
    const std::size_t rowBytes = static_cast<std::size_t>(std::max(mFrameWidth, 0)) * 3;
    // The last row needs no padding: 1536x836 with stride 4608 needs 835 * 4608 + 4608 = 3852288
    // bytes. The sizes are tested for being positive first, because height - 1 would wrap round in
    // the unsigned product for a height of 0.
    const bool fits = frame.mData != nullptr && mFrameWidth > 0 && mFrameHeight > 0 &&
                      static_cast<std::size_t>(mFrameStride) >= rowBytes &&
                      frame.mLength >= static_cast<std::size_t>(mFrameHeight - 1) * mFrameStride + rowBytes;
    if (!fits)
    {
        const std::uint64_t dropped = ++mDroppedFrames;
        if (dropped == 1 || dropped % 1000 == 0)
            NLog::Log("Camera", NLog::LOG_CYCLE, NLog::LOG_DETAIL,
                      "Camera frame dropped (%llu so far): buffer %s, %zu bytes for %dx%d with stride %d",
                      static_cast<unsigned long long>(dropped), frame.mData == nullptr ? "missing" : "present",
                      frame.mLength, mFrameWidth, mFrameHeight, mFrameStride);
        return cv::Mat();
    }
    const cv::Mat inPlace(mFrameHeight, mFrameWidth, CV_8UC3, const_cast<std::uint8_t*>(frame.mData),
                          static_cast<std::size_t>(mFrameStride));
    // Cloned before the lock is taken, so readers do not wait for the copying, and before the
    // buffer goes back to the camera.
    cv::Mat copy = inPlace.clone();
    // The lock is held only to swap the frame in; readers clone it under the lock
    // and nobody writes to a frame once it is handed over.
    NSemaphoreLock lock(mImageLock);
    mLatestFrame = copy;
    return copy;
}

void NCamera_RevA_FrameObserver::HandleRequest(int code, libcamera::ControlList& controls, Steering& steering)
{
    switch (code)
    {
    case REQUEST_RESET:
        ResetFocus(controls);
        ResetExposure(controls, steering);
        break;
    case REQUEST_RESET_EXPOSURE:
        ResetExposure(controls, steering);
        break;
    case REQUEST_EXPOSURE_UP:
        StepExposure(true, controls, steering);
        break;
    case REQUEST_EXPOSURE_DOWN:
        StepExposure(false, controls, steering);
        break;
    case REQUEST_LOCK_EXPOSURE:
        LockExposure(controls, steering);
        break;
    case REQUEST_RAISE_FOCUS:
        std::cout << "Raise focus" << std::endl;
        MoveFocus(-1, controls);
        break;
    case REQUEST_LOWER_FOCUS:
        std::cout << "Lower focus" << std::endl;
        MoveFocus(1, controls);
        break;
    case REQUEST_RESET_IF_NOT_STEADY:
        std::cout << "Reset if not stable" << std::endl;
        // The flag is set by an adjustment within 3 % of the target, so before a run's first
        // adjustment this request does a full reset.
        if (!steering.mSteady)
        {
            ResetFocus(controls);
            ResetExposure(controls, steering);
        }
        break;
    default:
        break;
    }
}

void NCamera_RevA_FrameObserver::ResetFocus(libcamera::ControlList& controls)
{
    std::cout << "Reset focus" << std::endl;
    controls.set(controls::AfMode, static_cast<std::int32_t>(controls::AfModeAuto));
    controls.set(controls::AfTrigger, static_cast<std::int32_t>(controls::AfTriggerStart));
    Send(controls);
    // Set back whatever position autofocus finds, so the next manual step counts from 5: a raise
    // sends 4, a lower sends 6.
    mLensPosition = kInitialLensPosition;
}

void NCamera_RevA_FrameObserver::ResetExposure(libcamera::ControlList& controls, Steering& steering)
{
    std::cout << "Reset Exposure" << std::endl;
    mAutoExposure->SetValue(true);
    controls.set(controls::AeEnable, true);
    Send(controls);
    // Steer now waits for the focus, even after an exposure-only reset. Clearing mSampling makes
    // it go through the takeover again if it was already steering.
    steering.mResetPending = true;
    steering.mSampling = false;
}

void NCamera_RevA_FrameObserver::StepExposure(bool up, libcamera::ControlList& controls, Steering& steering)
{
    LibCamera* camera = mWrapper.load();
    // Under automatic exposure the step starts from the camera's own value, once
    // it has reported one.
    if (mAutoExposure->GetValue() && camera != nullptr && camera->GetExposureReportCount() > 0)
        WriteExposure(camera->GetLastExposureTime());
    const double step = mExposureStep->GetValue() / 100.0;
    // With a step of 10 %, 1005 becomes 1105 going up and 904 going down, fractions cut off,
    // before the limits apply.
    WriteExposure(std::trunc(mExposure->GetValue() * (up ? 1 + step : 1 - step)));
    std::cout << "Set exposure to " << mExposure->GetValue() << std::endl;
    mAutoExposure->SetValue(false);
    controls.set(controls::AeEnable, false);
    controls.set(controls::ExposureTime, mExposure->GetValue());
    Send(controls);
    // With both flags down Steer does nothing, so the operator's exposure stays until the next
    // reset request.
    steering.mResetPending = false;
    steering.mSampling = false;
}

void NCamera_RevA_FrameObserver::LockExposure(libcamera::ControlList& controls, Steering& steering)
{
    if (mAutoExposure->GetValue())
    {
        mAutoExposure->SetValue(false);
        controls.set(controls::AeEnable, false);
    }
    controls.set(controls::ExposureTime, mExposure->GetValue());
    Send(controls);
    steering.mResetPending = false;
    steering.mSampling = false;
}

void NCamera_RevA_FrameObserver::MoveFocus(int step, libcamera::ControlList& controls)
{
    mLensPosition += step;
    controls.set(controls::AfMode, static_cast<std::int32_t>(controls::AfModeManual));
    controls.set(controls::LensPosition, static_cast<float>(mLensPosition));
    Send(controls);
}

void NCamera_RevA_FrameObserver::Steer(const cv::Mat& frame, libcamera::ControlList& controls, Steering& steering)
{
    // Not null here: RunPass got the frame from this wrapper, and only this thread replaces it
    // during a run. mResetPending stays set while steering is active; mSampling is clear while the
    // camera adjusts itself and set once this thread has taken over.
    const LibCamera* camera = mWrapper.load();
    if (!steering.mResetPending)
    {
        if (steering.mSampling && camera->IsIdle())
            MeasureAndAdjust(frame, controls, steering);
        return;
    }
    if (!steering.mSampling)
    {
        // The camera's automatic phase runs until it reports the lens focused.
        if (!camera->IsFocused())
            return;
        std::cout << "Disable auto adjustments and take over control " << std::endl;
        mAutoExposure->SetValue(false);
        controls.set(controls::AfTrigger, static_cast<std::int32_t>(controls::AfTriggerCancel));
        controls.set(controls::AfMode, static_cast<std::int32_t>(controls::AfModeManual));
        controls.set(controls::AeEnable, false);
        controls.set(controls::ExposureTime, mExposure->GetValue());
        Send(controls);
        steering.mHistoryPosition = 0;
    }
    if (!camera->IsIdle())
    {
        steering.mSampling = true;
        return;
    }
    MeasureAndAdjust(frame, controls, steering);
}

void NCamera_RevA_FrameObserver::MeasureAndAdjust(const cv::Mat& frame, libcamera::ControlList& controls,
                                                  Steering& steering)
{
    const int radius = static_cast<int>(mRoiRadius != nullptr ? mRoiRadius->GetValue() : kDefaultRoiRadius);
    // A 1536x836 frame with radius 150 gives a 300x300 window at (618, 268). There a radius above
    // 418 reaches outside the frame, OpenCV throws and the pass ends without a sample. Only the
    // first channel is averaged.
    const cv::Rect centre(frame.cols / 2 - radius, frame.rows / 2 - radius, 2 * radius, 2 * radius);
    mBrightnessHistory[steering.mHistoryPosition] = cv::mean(frame(centre))[0];
    steering.mHistoryPosition = (steering.mHistoryPosition + 1) % static_cast<int>(kHistorySize);
    steering.mSampling = true;
    // After a takeover slots 0 to 3 are filled before the position turns 4 and the first
    // adjustment runs; then one follows every five samples.
    if (steering.mHistoryPosition == static_cast<int>(kHistorySize) - 1)
        Adjust(controls, steering);
}

// Scales the exposure by target over average, held between 0.8 and 1.2. With target 175 and
// average 100, 1.75 becomes 1.2 and an exposure of 1000 goes to 1200; if the next average is still
// 100, the previous factor above 1 halves the step to 1.1, giving 1320. For a positive target a
// black picture yields infinity, which is cut to 1.2 too.
void NCamera_RevA_FrameObserver::Adjust(libcamera::ControlList& controls, Steering& steering)
{
    const double average =
        std::accumulate(mBrightnessHistory.begin(), mBrightnessHistory.end(), 0.0) / mBrightnessHistory.size();
    const double target = mIdealColor != nullptr ? mIdealColor->GetValue() : kDefaultIdealColor;
    double factor = target / average;
    bool unsteady = false;
    if (factor > 1.2)
    {
        factor = 1.2;
        unsteady = true;
    }
    else if (factor < 0.8)
    {
        // This branch counts for itself and leaves the flag down, so the block below does not
        // count it twice.
        factor = 0.8;
        ++steering.mUnsteadyCount;
        steering.mSteady = false;
    }
    else if (std::fabs(factor - 1) < 0.03)
    {
        factor = 1;
        steering.mSteady = true;
        steering.mUnsteadyCount = 0;
    }
    else
    {
        unsteady = true;
    }
    const double previous = steering.mPreviousFactor;
    if (unsteady)
    {
        ++steering.mUnsteadyCount;
        steering.mSteady = false;
        // A swing from darkening to brightening is taken at half strength, 1.2 as 1.1, which damps
        // oscillation.
        if (previous != 0 && previous < 1 && factor > 1)
            factor = (factor + 1) / 2;
    }
    // A request posted during this pass has its own say on the exposure.
    if (previous != 0 && mRequestCode < REQUEST_RESET_EXPOSURE && previous > 1)
        factor = (factor + 1) / 2;

    DimLightIfNeeded(factor, steering);

    const int exposure = mExposure->GetValue();
    const double wanted = exposure * factor;
    // Changes under 3 microseconds are dropped: 12 * 1.2 = 14.4 adds only 2 after truncation, so
    // 12 stays.
    WriteExposure(std::fabs(std::trunc(wanted - exposure)) >= 3 ? std::trunc(wanted) : exposure);
    mAutoExposure->SetValue(false);
    controls.set(controls::ExposureTime, mExposure->GetValue());
    Send(controls);
    steering.mPreviousFactor = factor;
}

void NCamera_RevA_FrameObserver::DimLightIfNeeded(double factor, Steering& steering)
{
    if (mLightOn == nullptr || mLightIntensity == nullptr || mCanAdjustLight == nullptr)
        return;
    if (!mLightOn->GetValue() || !mCanAdjustLight->GetValue())
        return;
    // Dimming needs an eleventh unsteady count and, for example, an exposure of 110 with factor
    // 0.8, which wants 88. The light then goes from 100 to 90 or from 55 to 50, while 40 stays.
    if (steering.mUnsteadyCount <= kUnsteadyBeforeDimming || factor >= 1 ||
        mExposure->GetValue() * factor >= kDimmingExposureBoundUs)
        return;
    const double intensity = mLightIntensity->GetValue();
    const double dimmed = std::max(intensity - kDimmingStep, kLowestDimmedIntensity);
    // Dimming never brightens a light that already burns below the floor.
    if (dimmed < intensity)
    {
        mLightIntensity->SetValue(dimmed);
        NLog::Log("Camera", NLog::LOG_CYCLE, NLog::LOG_DETAIL, "Light dimmed to %.0f %% for the camera", dimmed);
    }
    // The count restarts even if the light stayed as it was, so the next dimming needs eleven more
    // unsteady adjustments.
    steering.mUnsteadyCount = 0;
}

void NCamera_RevA_FrameObserver::WriteExposure(double microseconds)
{
    // Out of its limits the setting would read back as its default: a step up
    // from the top would fall back to 1000.
    const double limited = std::clamp(microseconds, static_cast<double>(mExposure->GetMinValue()),
                                      static_cast<double>(mExposure->GetMaxValue()));
    // Clamped before the cast, because converting a double outside the range of int is undefined.
    mExposure->SetValue(static_cast<int>(limited));
}

void NCamera_RevA_FrameObserver::Send(const libcamera::ControlList& controls)
{
    LibCamera* camera = mWrapper.load();
    if (camera != nullptr)
        camera->set(controls);
}
