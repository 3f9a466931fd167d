#pragma once

// A camera for the frame observer where there is none. Each frame is drawn by the
// test's scene as the sensor would see it at the exposure the camera runs with:
// its own automatic value while AeEnable is on, else the ExposureTime it was
// last sent. It emulates the automatic focus (scanning with a blurred picture
// for a few frames after a trigger, then focused) and reports ExposureTime and
// AfState with every frame. Rows carry padding beyond the picture, as camera
// buffers do. The scene outlives the wrappers, which the frame observer builds
// and destroys with each run, and records what the camera was sent and did.
// No gtest here: benchmarks use it too.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <libcamera/control_ids.h>
#include <libcamera/controls.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "LibCamera.h"
#include "NCamera_RevA_FrameObserver.h"

namespace vqxtest
{

struct SyntheticScene
{
    // The picture of the stream's size at an exposure time in µs (8-bit, three
    // channels); without one the camera delivers no frames.
    std::function<cv::Mat(cv::Size size, int exposureUs)> mRender;
    // The size the camera streams whatever it was asked for; empty: as asked.
    cv::Size mSensorSize;
    // Frames of scanning after an autofocus trigger; below 0 it never focuses.
    int mFramesToFocus = 2;
    // The exposure the camera's automatic exposure chooses.
    int mAutoExposureUs = 8000;
    // Damages a frame before it is handed over.
    std::function<void(LibCameraFrame&)> mDamage;
    // Thrown by the start of capture, as libcamera's configuration errors are.
    std::string mStartError;

    // What happened, in order: "open WxH", "destroy".
    std::vector<std::string> mEvents;
    // The controls that went out at the start and with each request.
    std::vector<libcamera::ControlList> mSent;
    std::atomic<int> mFramesDelivered{0};

    mutable std::mutex mLock;

    template <class T>
    std::optional<T> LastSent(const libcamera::Control<T>& control) const
    {
        std::lock_guard<std::mutex> lock(mLock);
        for (auto it = mSent.rbegin(); it != mSent.rend(); ++it)
            if (const auto value = it->get(control))
                return value;
        return std::nullopt;
    }

    std::vector<std::string> Events() const
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mEvents;
    }

    // The frame observer's camera maker for this scene, which must outlive the
    // cameras it builds.
    NCamera_RevA_FrameObserver::CameraMaker Maker();
};

class SyntheticCamera : public LibCamera
{
public:
    // The scene is not owned.
    explicit SyntheticCamera(SyntheticScene* scene) : mScene(scene) {}

    ~SyntheticCamera() override
    {
        std::lock_guard<std::mutex> lock(mScene->mLock);
        mScene->mEvents.push_back("destroy");
    }

    int Open(unsigned int width, unsigned int height) override
    {
        std::lock_guard<std::mutex> lock(mScene->mLock);
        mSize = mScene->mSensorSize.empty() ? cv::Size(static_cast<int>(width), static_cast<int>(height))
                                            : mScene->mSensorSize;
        mScene->mEvents.push_back("open " + std::to_string(mSize.width) + "x" + std::to_string(mSize.height));
        return 0;
    }

    void ConfigureAndStart() override
    {
        std::lock_guard<std::mutex> lock(mScene->mLock);
        if (!mScene->mStartError.empty())
            throw std::runtime_error(mScene->mStartError);
        Apply(TakePendingControls());
        mRunning = true;
    }

    bool GetStreamGeometry(int& width, int& height, int& stride) const override
    {
        if (!mRunning)
            return false;
        width = mSize.width;
        height = mSize.height;
        stride = Stride();
        return true;
    }

    bool TakeFrame(LibCameraFrame& frame) override
    {
        std::lock_guard<std::mutex> lock(mScene->mLock);
        // One buffer: the next frame comes once the last one is back.
        if (!mRunning || !mScene->mRender || mOut)
            return false;
        const int exposure = mAutoExposure ? mScene->mAutoExposureUs : mExposure;
        cv::Mat picture = mScene->mRender(mSize, exposure);
        if (mAfState == libcamera::controls::AfStateScanning)
            cv::GaussianBlur(picture, picture, cv::Size(15, 15), 5);
        mBuffer.create(mSize.height, Stride(), CV_8UC1);
        mBuffer.setTo(0xEE);
        picture.copyTo(mBuffer(cv::Rect(0, 0, mSize.width * 3, mSize.height)).reshape(3, mSize.height));

        libcamera::ControlList metadata;
        metadata.set(libcamera::controls::ExposureTime, exposure);
        metadata.set(libcamera::controls::AfState, mAfState);
        NoteMetadata(metadata);
        AdvanceFocus();

        frame = LibCameraFrame();
        frame.mData = mBuffer.data;
        frame.mLength = mBuffer.total();
        if (mScene->mDamage)
            mScene->mDamage(frame);
        mOut = true;
        return true;
    }

    int ReturnFrame(LibCameraFrame&) override
    {
        std::lock_guard<std::mutex> lock(mScene->mLock);
        mOut = false;
        ++mScene->mFramesDelivered;
        Apply(TakePendingControls());
        return 0;
    }

private:
    int Stride() const { return mSize.width * 3 + 32; }

    // The camera takes the controls that came with a request.
    void Apply(const libcamera::ControlList& controls)
    {
        if (controls.empty())
            return;
        mScene->mSent.push_back(controls);
        if (const auto ae = controls.get(libcamera::controls::AeEnable))
            mAutoExposure = *ae;
        if (const auto exposure = controls.get(libcamera::controls::ExposureTime))
            mExposure = *exposure;
        const auto mode = controls.get(libcamera::controls::AfMode);
        const auto trigger = controls.get(libcamera::controls::AfTrigger);
        if (mode && *mode == libcamera::controls::AfModeAuto && trigger &&
            *trigger == libcamera::controls::AfTriggerStart)
        {
            mAfState = libcamera::controls::AfStateScanning;
            mScanFrames = 0;
        }
        else if ((trigger && *trigger == libcamera::controls::AfTriggerCancel) ||
                 (mode && *mode == libcamera::controls::AfModeManual))
        {
            mAfState = libcamera::controls::AfStateIdle;
        }
    }

    void AdvanceFocus()
    {
        if (mAfState != libcamera::controls::AfStateScanning || mScene->mFramesToFocus < 0)
            return;
        if (++mScanFrames >= mScene->mFramesToFocus)
            mAfState = libcamera::controls::AfStateFocused;
    }

    SyntheticScene* mScene;
    cv::Size mSize;
    bool mRunning = false;
    bool mOut = false;
    cv::Mat mBuffer;
    bool mAutoExposure = true;
    int mExposure = 0;
    std::int32_t mAfState = libcamera::controls::AfStateIdle;
    int mScanFrames = 0;
};

inline NCamera_RevA_FrameObserver::CameraMaker SyntheticScene::Maker()
{
    return [this] { return std::make_unique<SyntheticCamera>(this); };
}

} // namespace vqxtest
