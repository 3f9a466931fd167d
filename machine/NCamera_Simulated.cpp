/*
 * Both captures ask Draw first and fall back to a uniform random fill when no scene is set.
 * SetScene may run on another thread than the captures, so it and Draw share mSceneLock.
 */
#include "NCamera_Simulated.h"

#include <cstdlib>

namespace
{
const int kWidth = 1024;
const int kHeight = 768;

void MakeIfEmpty(cv::Mat& image)
{
    if (image.empty())
        image.create(kHeight, kWidth, CV_8UC3);
}

double RandomLevel()
{
    // The remainder runs from 0 to 254: a rand() of 300 gives 45, one of 255 gives 0.
    return std::rand() % 255;
}
} // namespace

NCamera_Simulated::NCamera_Simulated(NUIBoolParam* lightOn, NUIDoubleParam* lightIntensity)
    : NCamera("Simulated", lightOn, lightIntensity)
{
    InstallCommands();
}

void NCamera_Simulated::StartPart() {}

int NCamera_Simulated::GetImageWidth()
{
    return kWidth;
}

int NCamera_Simulated::GetImageHeight()
{
    return kHeight;
}

void NCamera_Simulated::SetScene(Scene scene)
{
    std::lock_guard<std::mutex> lock(mSceneLock);
    mScene = std::move(scene);
}

bool NCamera_Simulated::Draw(cv::Mat& image)
{
    std::lock_guard<std::mutex> lock(mSceneLock);
    if (!mScene)
        return false;
    // The scene runs with the lock held, so it must not call SetScene on this camera. copyTo gives
    // the caller its own pixels, apart from whatever the scene keeps.
    mScene(mExposureuSec.GetValue()).copyTo(image);
    return true;
}

void NCamera_Simulated::CaptureSingleImage(cv::Mat& image, bool, bool)
{
    if (Draw(image))
        return;
    MakeIfEmpty(image);
    const double level = RandomLevel();
    // A non-empty image keeps the caller's size and type; a single-channel one uses just the first
    // element of the Scalar.
    image.setTo(image.channels() == 3 ? cv::Scalar(level, level, level) : cv::Scalar(level, 0, 0, 0));
}

void NCamera_Simulated::CaptureSingleImage(cv::Mat* image, bool, bool)
{
    if (image == nullptr || Draw(*image))
        return;
    MakeIfEmpty(*image);
    if (image->channels() == 3)
    {
        const double blue = RandomLevel();
        const double green = RandomLevel();
        const double red = RandomLevel();
        image->setTo(cv::Scalar(blue, green, red));
    }
    else
    {
        image->setTo(cv::Scalar(RandomLevel(), 0, 0, 0));
    }
}
