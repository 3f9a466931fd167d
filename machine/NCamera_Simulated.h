#pragma once

#include <opencv2/core.hpp>

#include "NCamera.h"

// The camera without hardware: captures paint a uniform random picture of the
// nominal size, ignoring distortion and zoom.
class NCamera_Simulated : public NCamera
{
public:
    NCamera_Simulated(NUIBoolParam* lightOn, NUIDoubleParam* lightIntensity);

    void StartPart() override;
    int GetImageWidth() override;
    int GetImageHeight() override;
    // One random grey.
    void CaptureSingleImage(cv::Mat& image, bool undistort, bool crop) override;
    // One random colour.
    void CaptureSingleImage(cv::Mat* image, bool undistort, bool crop) override;
};
