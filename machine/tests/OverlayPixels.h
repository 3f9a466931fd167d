#pragma once

#include <opencv2/core.hpp>

#include <cstdlib>
#include <string>

// Pixel checks of the blocking overlay at its display size (768 x 768, the lens
// centre in the middle): shared by the overlay's own tests and by the tests that
// download a job and look where the overlay puts it.
namespace OverlayPixels
{

// The overlay's pixels per mm and the pixel of the lens centre (on both axes).
constexpr double kPerMm = 11.263;
constexpr double kCentre = 384.0;

// The pixel of the overlay for a point of the lens plane in mm.
inline cv::Point At(double x, double y)
{
    return cv::Point(cvRound(kCentre + x * kPerMm), cvRound(kCentre - y * kPerMm));
}

// True when a pixel within two pixels of the point has the colour (each
// channel within the tolerance).
inline bool Near(const cv::Mat& image, cv::Point point, cv::Scalar colour, int tolerance = 40)
{
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
        {
            const cv::Vec4b pixel = image.at<cv::Vec4b>(point.y + dy, point.x + dx);
            bool same = true;
            for (int c = 0; c < 4; ++c)
                same = same && std::abs(pixel[c] - colour[c]) <= tolerance;
            if (same)
                return true;
        }
    return false;
}

inline std::string Describe(const cv::Mat& image, cv::Point point)
{
    const cv::Vec4b p = image.at<cv::Vec4b>(point);
    return "at (" + std::to_string(point.x) + "," + std::to_string(point.y) + "): " + std::to_string(p[0]) + "," +
           std::to_string(p[1]) + "," + std::to_string(p[2]) + "," + std::to_string(p[3]);
}

// The colour of the block pattern's marks.
const cv::Scalar kMark{44, 106, 251, 255};

// The lens-plane point (mm) at the centre of the block pattern in a picture of the
// production stream (BGR, the overlay mirrored left to right over the camera image,
// its marks opaque or half transparent): the mean of the pixels of the marks'
// orange, about which the pattern is symmetric. False when none shows.
inline bool BlockCentreInPicture(const cv::Mat& picture, double& x, double& y)
{
    double sumX = 0.0;
    double sumY = 0.0;
    int count = 0;
    for (int row = 0; row < picture.rows; ++row)
        for (int column = 0; column < picture.cols; ++column)
        {
            const cv::Vec3b pixel = picture.at<cv::Vec3b>(row, column);
            if (pixel[2] - pixel[0] > 45 && pixel[2] - pixel[1] > 25)
            {
                sumX += picture.cols - 1 - column;
                sumY += row;
                ++count;
            }
        }
    if (count == 0)
        return false;
    x = (sumX / count - kCentre) / kPerMm;
    y = (kCentre - sumY / count) / kPerMm;
    return true;
}

} // namespace OverlayPixels
