// The streams' JPEG coder writes the bytes OpenCV's encoder writes for the same
// picture and quality, whatever the picture's channels, size and row layout.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "NJpegEncoder.h"

namespace
{
// A picture with edges, a gradient and noise, so that every part of the coder
// has work: colour conversion, subsampling of odd sizes, the entropy coder.
cv::Mat Picture(int width, int height, int type)
{
    cv::Mat picture(height, width, type);
    cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(255));
    cv::GaussianBlur(picture, picture, cv::Size(5, 5), 2);
    cv::circle(picture, {width / 2, height / 2}, std::max(1, width / 3), cv::Scalar(30, 200, 240, 255), -1);
    cv::putText(picture, "R", {width / 4, height / 2}, cv::FONT_HERSHEY_DUPLEX, 2, cv::Scalar(0, 0, 0, 255), 3);
    return picture;
}

std::string OpenCvBytes(const cv::Mat& picture, int quality)
{
    std::vector<uchar> bytes;
    EXPECT_TRUE(cv::imencode(".jpg", picture, bytes, {cv::IMWRITE_JPEG_QUALITY, quality}));
    return std::string(bytes.begin(), bytes.end());
}

TEST(JpegEncoderTest, WritesOpenCvsBytesForEveryKindOfPicture)
{
    const cv::Mat wide = Picture(900, 700, CV_8UC4);
    struct Case
    {
        const char* what;
        cv::Mat picture;
        int quality;
    };
    const std::vector<Case> cases = {
        {"colour with alpha, the production picture", Picture(768, 768, CV_8UC4), 90},
        {"colour", Picture(768, 768, CV_8UC3), 90},
        {"grey", Picture(640, 480, CV_8UC1), 90},
        {"odd sizes, subsampled at the edges", Picture(37, 23, CV_8UC3), 90},
        {"a single pixel", Picture(1, 1, CV_8UC4), 90},
        {"rows of a larger picture", wide(cv::Rect(13, 7, 611, 401)), 90},
        {"another quality", Picture(320, 240, CV_8UC3), 50},
    };
    NJpegEncoder encoder90(90);
    NJpegEncoder encoder50(50);
    // One string for all: a file shorter than the one before leaves nothing of it.
    std::string bytes(1 << 21, 'x');
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        (c.quality == 90 ? encoder90 : encoder50).Encode(c.picture, bytes);
        EXPECT_EQ(bytes, OpenCvBytes(c.picture, c.quality));
    }
}

TEST(JpegEncoderTest, RefusesPicturesItCannotCodeAndCodesTheNextOne)
{
    NJpegEncoder encoder(90);
    std::string bytes = "kept";
    for (const cv::Mat& picture :
         {cv::Mat(), cv::Mat(8, 8, CV_32FC3, cv::Scalar::all(0.5)), cv::Mat(8, 8, CV_8UC2, cv::Scalar::all(9))})
        EXPECT_THROW(encoder.Encode(picture, bytes), std::invalid_argument);
    EXPECT_EQ(bytes, "kept");
    // Wider than a JPEG file can be: the library's own error, not an exit.
    try
    {
        encoder.Encode(cv::Mat(1, 70000, CV_8UC3, cv::Scalar::all(128)), bytes);
        ADD_FAILURE() << "a picture 70000 pixels wide was coded";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_NE(std::string(error.what()).find("JPEG coding failed"), std::string::npos) << error.what();
    }
    const cv::Mat picture = Picture(64, 48, CV_8UC4);
    encoder.Encode(picture, bytes);
    EXPECT_EQ(bytes, OpenCvBytes(picture, 90));
}
} // namespace
