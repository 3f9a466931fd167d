// What the production page's image thread pays per frame: one capture of the
// real camera with undistortion and crop, i.e. the hand-over of the latest
// 1536 x 836 frame (a copy taken under the image lock), the correction with the
// calibration of "calib.xml" and the 768 x 768 crop of the normal zoom (the time
// column, in ms per frame). The frames
// come from the synthetic camera of the tests (machine/tests/SyntheticCamera.h),
// which keeps the frame observer busy at its own rate meanwhile.
//
// Beside it, the floor: the same work done plainly with OpenCV calls, i.e. the
// copy of the frame and the correction of the crop alone through maps built once
// (fixed-point, bilinear, black outside the picture), as a capture would cost
// without the camera part. Both print the target: under 5 ms per frame, so that
// 30 frames per second leave most of a core free.
//
//   build/ci/bench/bench_machine_camera

#include "NCamera_RevA.h"
#include "NSetupSystem.h"
#include "QuietStdout.h"
#include "SyntheticCamera.h"

#include <benchmark/benchmark.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
constexpr double kTargetMs = 5;
const cv::Size kFrame(1536, 836);
const cv::Rect kCrop(384, 34, 768, 768);

cv::Mat CameraMatrix()
{
    return (cv::Mat_<double>(3, 3) << 1100, 0, 768, 0, 1100, 418, 0, 0, 1);
}

cv::Mat Distortion()
{
    return (cv::Mat_<double>(1, 5) << -0.3, 0.1, 0.001, -0.001, 0);
}

cv::Mat Scene()
{
    cv::Mat scene(kFrame, CV_8UC3);
    cv::randu(scene, cv::Scalar::all(0), cv::Scalar::all(255));
    return scene;
}

// A working folder with the calibration and the camera settings.
class Folder
{
public:
    Folder()
        : mPrevious(std::filesystem::current_path()),
          mPath(std::filesystem::temp_directory_path() / ("vqx-bench-camera-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(mPath);
        std::filesystem::current_path(mPath);
        NSetupSystem::mSetupSys.mRootFolder = mPath.string() + "/";
        cv::FileStorage storage("calib.xml", cv::FileStorage::WRITE);
        storage << "cameraMatrix" << CameraMatrix() << "distCoeffs" << Distortion();
    }
    ~Folder()
    {
        std::filesystem::current_path(mPrevious);
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }

private:
    std::filesystem::path mPrevious;
    std::filesystem::path mPath;
};

void Report(benchmark::State& state)
{
    state.counters["target_ms"] = kTargetMs;
}

void BM_CaptureUndistortCrop(benchmark::State& state)
{
    Folder folder;
    QuietStdout quiet;
    const cv::Mat scene = Scene();
    vqxtest::SyntheticScene synthetic;
    synthetic.mRender = [&scene](cv::Size, int) { return scene; };
    NUIBoolParam lightOn;
    NUIDoubleParam intensity;
    lightOn.Init(true, "");
    intensity.Init(100, 0, 100, "Intensity");
    {
        NCamera_RevA camera(&lightOn, &intensity, synthetic.Maker());
        camera.StartPart();
        cv::Mat image;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (image.empty() && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            camera.CaptureSingleImage(image, true, true);
        }
        if (image.size() != kCrop.size())
            state.SkipWithError("the camera delivered no frame");
        for (auto _ : state)
        {
            camera.CaptureSingleImage(image, true, true);
            benchmark::DoNotOptimize(image.data);
        }
        NSetupSystem::ShutDown();
    }
    NSetupSystem::mSetupSys.mStop = false;
    Report(state);
}
BENCHMARK(BM_CaptureUndistortCrop)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCvCopyRemapCropFloor(benchmark::State& state)
{
    const cv::Mat frame = Scene();
    cv::Mat mapX, mapY;
    cv::initUndistortRectifyMap(CameraMatrix(), Distortion(), cv::Mat(), CameraMatrix(), kFrame, CV_16SC2, mapX, mapY);
    for (auto _ : state)
    {
        const cv::Mat copy = frame.clone();
        cv::Mat cropped;
        cv::remap(copy, cropped, mapX(kCrop), mapY(kCrop), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
        benchmark::DoNotOptimize(cropped.data);
    }
    Report(state);
}
BENCHMARK(BM_OpenCvCopyRemapCropFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
