#include "NCamera_RevA.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <thread>

#include <opencv2/calib3d.hpp>
#include <opencv2/core/persistence.hpp>
#include <opencv2/imgproc.hpp>

#include "NLog.h"
#include "NSemaphoreLock.h"

namespace
{
const unsigned int kFastWidth = 1536;
const unsigned int kFastHeight = 836;
const unsigned int kLargeWidth = 1920;
const unsigned int kLargeHeight = 1080;
// The zoom windows of the indices 0, 1 and 2.
const cv::Size kZoomWindows[] = {{768, 768}, {836, 836}, {1080, 1080}};
// A restart waits this many times this long for the observer to let the camera go.
const int kReleaseChecks = 10;
const auto kReleaseCheckPause = std::chrono::milliseconds(100);
} // namespace

NCamera_RevA::NCamera_RevA(NUIBoolParam* lightOn, NUIDoubleParam* lightIntensity,
                           NCamera_RevA_FrameObserver::CameraMaker cameraMaker)
    : NCamera("RevA", lightOn, lightIntensity), mCameraMaker(std::move(cameraMaker)), mFrameObserver(nullptr),
      mObserverLock("ObserverLockSema", 1, 1)
{
    mNormalCalibration.mFile = "calib.xml";
    mLargeCalibration.mFile = "calib_large.xml";
    InstallCommands();
    LoadDistortionMatrix();
}

NCamera_RevA::~NCamera_RevA()
{
    NSemaphoreLock lock(mObserverLock);
    // The observer's thread may notify this camera until it has been joined.
    delete mFrameObserver.load();
    mFrameObserver = nullptr;
}

void NCamera_RevA::StartPart()
{
    ConfigureFast();
}

int NCamera_RevA::GetImageWidth()
{
    return kFastWidth;
}

int NCamera_RevA::GetImageHeight()
{
    return kFastHeight;
}

void NCamera_RevA::CaptureSingleImage(cv::Mat& image, bool undistort, bool crop)
{
    NSemaphoreLock lock(mObserverLock);
    NCamera_RevA_FrameObserver* observer = mFrameObserver;
    if (observer == nullptr)
        return;
    try
    {
        observer->CopyLatestFrame(image);
        if (image.empty())
            return;
        const int zoom = mZoomIndex;
        const cv::Size window =
            crop && zoom >= 0 && zoom < static_cast<int>(std::size(kZoomWindows)) ? kZoomWindows[zoom] : image.size();
        if (undistort)
            UndistortImage(image, window);
        CropImage(image, window);
    }
    catch (const std::exception&)
    {
        // The image keeps what it had got so far; callers test for an empty one.
    }
}

void NCamera_RevA::CaptureSingleImage(cv::Mat* image, bool undistort, bool crop)
{
    if (image != nullptr)
        CaptureSingleImage(*image, undistort, crop);
}

void NCamera_RevA::ResetFocus()
{
    PostRequest(NCamera_RevA_FrameObserver::REQUEST_RESET);
}

void NCamera_RevA::ResetExposure()
{
    PostRequest(NCamera_RevA_FrameObserver::REQUEST_RESET);
}

void NCamera_RevA::RaiseFocus()
{
    PostRequest(NCamera_RevA_FrameObserver::REQUEST_RAISE_FOCUS);
}

void NCamera_RevA::LowerFocus()
{
    PostRequest(NCamera_RevA_FrameObserver::REQUEST_LOWER_FOCUS);
}

void NCamera_RevA::LockExposure()
{
    PostRequest(NCamera_RevA_FrameObserver::REQUEST_LOCK_EXPOSURE);
}

void NCamera_RevA::IncreaseExposure()
{
    PostRequest(NCamera_RevA_FrameObserver::REQUEST_EXPOSURE_UP);
}

void NCamera_RevA::DecreaseExposure()
{
    PostRequest(NCamera_RevA_FrameObserver::REQUEST_EXPOSURE_DOWN);
}

void NCamera_RevA::LoadDistortionMatrix()
{
    mNormalCalibration.Load(mNormalCalibration.mFile);
    mLargeCalibration.Load(mLargeCalibration.mFile);
}

void NCamera_RevA::ResetExposureIfNotSteady()
{
    PostRequest(NCamera_RevA_FrameObserver::REQUEST_RESET_IF_NOT_STEADY);
}

void NCamera_RevA::ConfigureFast()
{
    Configure(kFastWidth, kFastHeight, "fast");
}

void NCamera_RevA::ConfigureSlowLarge()
{
    Configure(kLargeWidth, kLargeHeight, "large");
}

void NCamera_RevA::UpdateObserver(NObservable* subject, void*)
{
    // Runs on the frame observer's thread, which the holder of the observer
    // lock may be waiting for: no lock here.
    const NCamera_RevA_FrameObserver* observer = mFrameObserver;
    if (observer != nullptr && subject == &observer->mStartupError)
        SetNeedToReboot();
}

void NCamera_RevA::Configure(unsigned int width, unsigned int height, const char* sizeName)
{
    NSemaphoreLock lock(mObserverLock);
    NCamera_RevA_FrameObserver* observer = mFrameObserver;
    if (observer == nullptr)
    {
        observer = new NCamera_RevA_FrameObserver(width, height, mCameraMaker, &mExposureuSec, &mAutoExposure,
                                                  &mExposureIncPer, &mIdealColor, &mIdealColorROIRadius,
                                                  &mCanAdjustLight, mLightOn, mLightIntensity);
        observer->mStartupError.AddObserver(this);
        mFrameObserver = observer;
        observer->Resume();
        return;
    }
    if (observer->GetRequestedWidth() == width && observer->GetRequestedHeight() == height)
        return;
    observer->RequestStop();
    for (int i = 0; i < kReleaseChecks && !observer->HasReleasedCamera(); ++i)
        std::this_thread::sleep_for(kReleaseCheckPause);
    observer->SetRequestedSize(width, height);
    std::cout << "Resume Camera Observer with " << sizeName << " size" << std::endl;
    // Resume joins a run that has not ended yet before it starts the next one,
    // so two runs never hold the camera at once.
    observer->Resume();
    if (width == kFastWidth)
        std::cout << "Resume2" << std::endl;
}

void NCamera_RevA::PostRequest(int code)
{
    // Posting is lock-free: a newer request replaces one the thread has not taken.
    NCamera_RevA_FrameObserver* observer = mFrameObserver;
    if (observer != nullptr)
        observer->PostRequest(code);
}

void NCamera_RevA::UndistortImage(cv::Mat& image, const cv::Size& window)
{
    Calibration& calibration = mZoomIndex == 2 ? mLargeCalibration : mNormalCalibration;
    std::error_code error;
    if (!std::filesystem::exists(calibration.mFile, error) || image.empty())
        return;
    if (!calibration.PrepareMaps(image.size()))
        return;
    // Only what the crop keeps is corrected: each pixel of the result depends on
    // its own map entry alone, so this equals correcting all and cropping after.
    const cv::Rect region = CentredWindow(image.size(), window);
    cv::Mat corrected;
    cv::remap(image, corrected, calibration.mMapX(region), calibration.mMapY(region), cv::INTER_LINEAR,
              cv::BORDER_CONSTANT);
    image = corrected;
}

void NCamera_RevA::CropImage(cv::Mat& image, const cv::Size& size)
{
    const cv::Rect window = CentredWindow(image.size(), size);
    if (window.size() != image.size())
        image = image(window).clone();
}

cv::Rect NCamera_RevA::CentredWindow(const cv::Size& image, const cv::Size& window)
{
    if (image.height < window.height || image.width < window.width)
        return cv::Rect(cv::Point(0, 0), image);
    return cv::Rect((image.width - window.width) / 2, (image.height - window.height) / 2, window.width, window.height);
}

void NCamera_RevA::Calibration::Load(const std::string& file)
{
    mCameraMatrix.release();
    mDistortionCoefficients.release();
    mMapSize = cv::Size();
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return;
    try
    {
        cv::FileStorage storage(file, cv::FileStorage::READ);
        storage["cameraMatrix"] >> mCameraMatrix;
        storage["distCoeffs"] >> mDistortionCoefficients;
    }
    catch (const cv::Exception& e)
    {
        mCameraMatrix.release();
        mDistortionCoefficients.release();
        NLog::Log("Camera", NLog::LOG_CYCLE, NLog::LOG_ERROR, "Camera calibration %s unreadable, not used: %s",
                  file.c_str(), e.what());
    }
}

bool NCamera_RevA::Calibration::PrepareMaps(const cv::Size& size)
{
    // A file that appeared after start-up, or one without the two matrices,
    // corrects nothing: the matrices are read once.
    if (mCameraMatrix.empty() || mDistortionCoefficients.empty())
        return false;
    if (size != mMapSize)
    {
        // The same maps OpenCV's undistortion builds for every call, built once
        // per frame size: fixed-point maps, bilinear, black outside the picture.
        cv::initUndistortRectifyMap(mCameraMatrix, mDistortionCoefficients, cv::Mat(), mCameraMatrix, size, CV_16SC2,
                                    mMapX, mMapY);
        mMapSize = size;
    }
    return true;
}
