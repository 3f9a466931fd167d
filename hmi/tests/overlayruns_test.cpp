// The production picture's overlay is laid into the camera picture at every pixel
// that both have: opaque overlay pixels always show, half transparent ones only
// over a bright picture, nearly transparent ones never, whatever the picture's
// size and channels.

#include <gtest/gtest.h>

#include <vector>

#include <opencv2/core.hpp>

#include "NOverlayRuns.h"

namespace
{
// What the pixel of the picture becomes, by the rule itself.
cv::Mat Expected(const cv::Mat& overlay, const cv::Mat& picture)
{
    cv::Mat expected = picture.clone();
    const int channels = picture.channels();
    for (int y = 0; y < std::min(overlay.rows, picture.rows); ++y)
        for (int x = 0; x < std::min(overlay.cols, picture.cols); ++x)
        {
            const cv::Vec4b o = overlay.at<cv::Vec4b>(y, x);
            uchar* p = expected.ptr<uchar>(y) + channels * x;
            if (o[3] == 255 || (o[3] > 126 && p[0] + 2 * p[1] > 525))
                for (int c = 0; c < 3; ++c)
                    p[c] = o[c];
        }
    return expected;
}

TEST(OverlayRunsTest, TheOverlayShowsWhereItsRuleSaysAtEveryPixelThatBothHave)
{
    // Rows of opaque, half transparent and nearly transparent pixels, with runs
    // that reach the overlay's right edge and go on in the next row.
    cv::Mat overlay(4, 9, CV_8UC4, cv::Scalar(255, 255, 255, 0));
    const std::vector<std::pair<cv::Point, cv::Scalar>> pixels = {
        {{0, 0}, {10, 20, 30, 255}}, {{5, 0}, {11, 21, 31, 255}}, {{6, 0}, {12, 22, 32, 200}},
        {{7, 0}, {13, 23, 33, 255}}, {{8, 0}, {14, 24, 34, 127}}, {{0, 1}, {15, 25, 35, 255}},
        {{1, 1}, {16, 26, 36, 126}}, {{2, 1}, {17, 27, 37, 200}}, {{3, 1}, {18, 28, 38, 255}},
        {{6, 2}, {19, 29, 39, 255}}, {{7, 2}, {40, 50, 60, 255}}, {{8, 2}, {41, 51, 61, 255}},
        {{0, 3}, {42, 52, 62, 255}}, {{4, 3}, {43, 53, 63, 180}},
    };
    for (const auto& [at, colour] : pixels)
        overlay.at<cv::Vec4b>(at) = cv::Vec4b(colour[0], colour[1], colour[2], colour[3]);
    NOverlayRuns runs;
    runs.Find(overlay);

    struct Case
    {
        const char* what;
        cv::Size size;
        int type;
    };
    const std::vector<Case> cases = {
        {"as large, with alpha", overlay.size(), CV_8UC4},
        {"as large, three channels", overlay.size(), CV_8UC3},
        {"narrower than the overlay", {6, 4}, CV_8UC4},
        {"narrower and lower", {4, 2}, CV_8UC3},
        {"wider and higher", {12, 6}, CV_8UC4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Bright and dark columns in turn: half transparent pixels show only over
        // the bright ones.
        cv::Mat picture(c.size, c.type);
        for (int y = 0; y < picture.rows; ++y)
            for (int x = 0; x < picture.cols; ++x)
            {
                uchar* p = picture.ptr<uchar>(y) + picture.channels() * x;
                const uchar level = x % 2 == 0 ? 250 : 90;
                for (int k = 0; k < picture.channels(); ++k)
                    p[k] = level;
            }
        const cv::Mat expected = Expected(overlay, picture);
        runs.Blend(picture);
        EXPECT_EQ(cv::norm(picture, expected, cv::NORM_INF), 0);
    }
}
} // namespace
