#pragma once

#include <opencv2/core.hpp>

#include <cstdlib>
#include <string>

// Pixel checks of the blocking overlay at its display size (768 x 768, the lens
// centre in the middle): shared by the overlay's own tests and by the tests that
// download a job and look where the overlay puts it.
namespace OverlayPixels
{

// The pixel of the overlay for a point of the lens plane in mm.
inline cv::Point At(double x, double y)
{
    const double perMm = 11.263;
    return cv::Point(cvRound(384 + x * perMm), cvRound(384 - y * perMm));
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

} // namespace OverlayPixels
