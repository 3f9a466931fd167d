#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <libcamera/controls.h>
#include <opencv2/core.hpp>

#include "NSemaphore.h"
#include "NStringParam.h"
#include "NThreadNew.h"

class LibCamera;
struct LibCameraFrame;
class NUIBoolParam;
class NUIDoubleParam;
class NUIIntParam;

// The thread that runs the real camera for the camera part. Each run opens the
// camera in the requested size through a fresh wrapper, keeps a copy of the
// latest frame for the part's captures, carries out the operator's focus and
// exposure requests, and after an automatic focus and exposure phase steers the
// exposure itself so that the centre of the picture keeps the ideal brightness,
// dimming the light when the exposure cannot go low enough. A failure while the
// camera starts is published in "StartupError".
class NCamera_RevA_FrameObserver : public NThreadNew
{
public:
    // Builds the wrapper of each run; without one the run builds the libcamera
    // wrapper. Tests give a stand-in that feeds frames.
    using CameraMaker = std::function<std::unique_ptr<LibCamera>()>;

    // The requests the camera part posts; a newer one replaces one not yet taken.
    enum RequestCode
    {
        REQUEST_NONE = -1,
        REQUEST_RESET = 0,
        REQUEST_RESET_EXPOSURE = 1,
        REQUEST_EXPOSURE_UP = 2,
        REQUEST_EXPOSURE_DOWN = 3,
        REQUEST_LOCK_EXPOSURE = 4,
        REQUEST_RAISE_FOCUS = 5,
        REQUEST_LOWER_FOCUS = 6,
        REQUEST_RESET_IF_NOT_STEADY = 7
    };

    // The parameters are the camera part's settings and the light part's on
    // state and intensity; none is owned, the light's may be null.
    NCamera_RevA_FrameObserver(unsigned int width, unsigned int height, CameraMaker maker, NUIIntParam* exposure,
                               NUIBoolParam* autoExposure, NUIDoubleParam* exposureStep, NUIDoubleParam* idealColor,
                               NUIDoubleParam* roiRadius, NUIBoolParam* canAdjustLight, NUIBoolParam* lightOn,
                               NUIDoubleParam* lightIntensity);
    // Stops the run, which lets the camera go, then frees a wrapper left behind.
    ~NCamera_RevA_FrameObserver() override;

    void Execute() override;

    void PostRequest(int code) { mRequestCode = code; }
    // Replaces the image by a deep copy of the latest frame (empty before the first).
    void CopyLatestFrame(cv::Mat& image);

    void SetRequestedSize(unsigned int width, unsigned int height);
    unsigned int GetRequestedWidth() const { return mRequestedWidth; }
    unsigned int GetRequestedHeight() const { return mRequestedHeight; }

    // Asks the running thread to let the camera go and end.
    void RequestStop() { mStopThread = true; }
    // True once a run has seen the stop and released the camera.
    bool HasReleasedCamera() const { return !mStopThread && mWrapper.load() == nullptr; }

    // Frames whose buffer was missing or too small for the stream; never read.
    std::uint64_t GetDroppedFrameCount() const { return mDroppedFrames; }
    int GetLensPosition() const { return mLensPosition; }

    NStringParam mStartupError;

private:
    // How the exposure steering of one run stands; zero at the start of a run.
    struct Steering
    {
        bool mResetPending = false;
        bool mSampling = false;
        double mPreviousFactor = 0;
        bool mSteady = false;
        int mUnsteadyCount = 0;
        int mHistoryPosition = 0;
    };

    void StartCamera();
    void ReleaseCamera();
    void RunPass(Steering& steering);
    // The frame copied out of the camera's buffer; empty when the buffer cannot
    // hold the stream's frame.
    cv::Mat CopyFrame(const LibCameraFrame& frame);
    void HandleRequest(int code, libcamera::ControlList& controls, Steering& steering);
    void ResetFocus(libcamera::ControlList& controls);
    void ResetExposure(libcamera::ControlList& controls, Steering& steering);
    void StepExposure(bool up, libcamera::ControlList& controls, Steering& steering);
    void LockExposure(libcamera::ControlList& controls, Steering& steering);
    void MoveFocus(int step, libcamera::ControlList& controls);
    void Steer(const cv::Mat& frame, libcamera::ControlList& controls, Steering& steering);
    void MeasureAndAdjust(const cv::Mat& frame, libcamera::ControlList& controls, Steering& steering);
    void Adjust(libcamera::ControlList& controls, Steering& steering);
    void DimLightIfNeeded(double factor, Steering& steering);
    // Stores an exposure time within the setting's limits.
    void WriteExposure(double microseconds);
    // Sends a copy of the controls with the next request.
    void Send(const libcamera::ControlList& controls);

    libcamera::ControlList mInitialControls;
    NSemaphore mImageLock;
    CameraMaker mMaker;
    std::atomic<LibCamera*> mWrapper;
    int mFrameWidth;
    int mFrameHeight;
    int mFrameStride;
    cv::Mat mLatestFrame;
    std::atomic<int> mRequestCode;
    NUIIntParam* mExposure;
    NUIBoolParam* mAutoExposure;
    NUIDoubleParam* mExposureStep;
    std::atomic<int> mLensPosition;
    std::vector<double> mBrightnessHistory;
    NUIDoubleParam* mIdealColor;
    NUIDoubleParam* mRoiRadius;
    NUIBoolParam* mCanAdjustLight;
    NUIBoolParam* mLightOn;
    NUIDoubleParam* mLightIntensity;
    std::atomic<unsigned int> mRequestedWidth;
    std::atomic<unsigned int> mRequestedHeight;
    std::atomic<std::uint64_t> mDroppedFrames;
};
