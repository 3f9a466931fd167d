#pragma once

#include <memory>
#include <string>

#include <opencv2/core.hpp>

// JPEG files of the pictures a page streams: the very bytes OpenCV's encoder
// writes for ".jpg" at the same quality, coded straight from the picture's rows.
// OpenCV copies every row into a buffer of its own to swap its colours (and to
// drop a fourth channel) before the coder reads it; here the coder reads blue,
// green, red (and a fourth byte it skips) where they lie, so that a picture
// composed with alpha is coded as it stands. One encoder keeps its coder and
// its output's room from picture to picture.
class NJpegEncoder
{
public:
    explicit NJpegEncoder(int quality);
    ~NJpegEncoder();

    NJpegEncoder(const NJpegEncoder&) = delete;
    NJpegEncoder& operator=(const NJpegEncoder&) = delete;

    // Writes the file of an 8-bit picture of one, three or four channels over
    // the bytes. Throws std::invalid_argument for any other picture and
    // std::runtime_error with the coder's message when it fails.
    void Encode(const cv::Mat& picture, std::string& bytes);

private:
    struct Coder;
    const int mQuality;
    std::unique_ptr<Coder> mCoder;
};
