#pragma once

#include <functional>
#include <mutex>

#include <opencv2/core.hpp>

#include "NCamera.h"

// The camera without hardware: captures paint a uniform random picture of the
// nominal size, ignoring distortion and zoom, unless a scene is given that draws
// what the camera would see.
class NCamera_Simulated : public NCamera
{
public:
    // Draws the picture (8-bit BGR) a capture delivers at the exposure time in µs
    // that the camera runs with.
    using Scene = std::function<cv::Mat(int exposureUs)>;

    NCamera_Simulated(NUIBoolParam* lightOn, NUIDoubleParam* lightIntensity);

    void StartPart() override;
    int GetImageWidth() override;
    int GetImageHeight() override;
    // One random grey.
    void CaptureSingleImage(cv::Mat& image, bool undistort, bool crop) override;
    // One random colour.
    void CaptureSingleImage(cv::Mat* image, bool undistort, bool crop) override;

    // Captures deliver the scene's pictures from now on; an empty scene brings
    // back the random ones.
    void SetScene(Scene scene);

private:
    // True when the scene drew the picture.
    bool Draw(cv::Mat& image);

    std::mutex mSceneLock;
    Scene mScene;
};
