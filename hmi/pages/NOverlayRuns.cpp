/*
 * Find turns an overlay into runs of visible pixels plus one flat list of their colours, and Blend
 * walks both in step to paint them into a picture. The two lists must stay in the same order,
 * because a run holds no index into the colours.
 */
#include "NOverlayRuns.h"

#include <algorithm>

void NOverlayRuns::Find(const cv::Mat& overlay)
{
    mRuns.clear();
    mColours.clear();
    for (int y = 0; y < overlay.rows; ++y)
    {
        const uchar* o = overlay.ptr<uchar>(y);
        for (int x = 0; x < overlay.cols;)
        {
            if (o[4 * x + 3] <= 126)
            {
                ++x;
                continue;
            }
            Run run{y, x, x, true};
            for (; x < overlay.cols && o[4 * x + 3] > 126; ++x)
            {
                const uchar* pixel = o + 4 * x;
                mColours.insert(mColours.end(), {pixel[0], pixel[1], pixel[2], uchar(pixel[3] == 255 ? 1 : 0)});
                run.opaque = run.opaque && pixel[3] == 255;
            }
            run.to = x;
            mRuns.push_back(run);
        }
    }
}

void NOverlayRuns::Blend(cv::Mat& image) const
{
    const int channels = image.channels();
    const uchar* next = mColours.data();
    for (const Run& run : mRuns)
    {
        if (run.row >= image.rows)
            break;
        // A run the image is narrower than keeps its colours for it: the next
        // run's start where they end.
        const uchar* c = next;
        next += 4 * (run.to - run.from);
        const int to = std::min(run.to, image.cols);
        uchar* q = image.ptr<uchar>(run.row) + channels * run.from;
        for (int x = run.from; x < to; ++x, c += 4, q += channels)
        {
            // Half transparent pixels need a bright picture below, weighed as blue plus twice
            // green: a grey of 175 gives 525 and stays, 176 gives 528 and is painted over.
            if (run.opaque || c[3] != 0 || q[0] + 2 * q[1] > 525)
            {
                q[0] = c[0];
                q[1] = c[1];
                q[2] = c[2];
            }
        }
    }
}
