#pragma once

#include <atomic>
#include <string>

#include <opencv2/core.hpp>

#include "NCamera.h"
#include "NCamera_RevA_FrameObserver.h"
#include "NObserver.h"
#include "NSemaphore.h"

// The real camera: a frame observer thread runs it through libcamera in the fast
// size (1536 x 836) or, for the large zoom, in the large size (1920 x 1080).
// Captures copy the observer's latest frame, correct it with the calibration of
// "calib.xml" (normal sizes) or "calib_large.xml" (large zoom) and crop it to the
// zoom window.
class NCamera_RevA : public NCamera, public NObserver
{
public:
    // Reads the calibration files. The maker builds the camera wrapper of each
    // run of the frame observer; without one it is libcamera's.
    NCamera_RevA(NUIBoolParam* lightOn, NUIDoubleParam* lightIntensity,
                 NCamera_RevA_FrameObserver::CameraMaker cameraMaker = nullptr);
    // Stops the frame observer, which lets the camera go, before anything else.
    ~NCamera_RevA() override;

    // Starts the frame observer in the fast size.
    void StartPart() override;
    int GetImageWidth() override;
    int GetImageHeight() override;
    void CaptureSingleImage(cv::Mat& image, bool undistort, bool crop) override;
    void CaptureSingleImage(cv::Mat* image, bool undistort, bool crop) override;
    void ResetFocus() override;
    void ResetExposure() override;
    void RaiseFocus() override;
    void LowerFocus() override;
    void LockExposure() override;
    void IncreaseExposure() override;
    void DecreaseExposure() override;
    void LoadDistortionMatrix() override;
    void ResetExposureIfNotSteady() override;
    void ConfigureFast() override;
    void ConfigureSlowLarge() override;
    // A start-up failure of the frame observer: the machine needs a reboot.
    void UpdateObserver(NObservable* subject, void* data) override;

    // The frame observer; null until the camera is first configured.
    NCamera_RevA_FrameObserver* GetFrameObserver() const { return mFrameObserver; }

private:
    // Runs (or reruns) the frame observer in the given size.
    void Configure(unsigned int width, unsigned int height, const char* sizeName);
    void PostRequest(int code);
    // Corrects the lens distortion with the calibration of the current zoom,
    // when its file exists, keeping only the centred window of the given size.
    void UndistortImage(cv::Mat& image, const cv::Size& window);
    // Keeps the centre of the image in the given size; an image smaller than
    // that stays as it is.
    static void CropImage(cv::Mat& image, const cv::Size& size);
    // The centred window of the size, or the whole image when it is smaller.
    static cv::Rect CentredWindow(const cv::Size& image, const cv::Size& window);

    // One calibration: the matrices read once, and the undistortion maps built
    // from them for the frame size last seen.
    struct Calibration
    {
        void Load(const std::string& file);
        // The maps for the size, rebuilt when the size changed. False without
        // usable matrices.
        bool PrepareMaps(const cv::Size& size);

        std::string mFile;
        cv::Mat mCameraMatrix;
        cv::Mat mDistortionCoefficients;
        cv::Size mMapSize;
        cv::Mat mMapX;
        cv::Mat mMapY;
    };

    NCamera_RevA_FrameObserver::CameraMaker mCameraMaker;
    // Owned. Set once under the observer lock; the requests read it without.
    std::atomic<NCamera_RevA_FrameObserver*> mFrameObserver;
    Calibration mNormalCalibration;
    Calibration mLargeCalibration;
    NSemaphore mObserverLock;
};
