#pragma once

#include <vector>

#include <opencv2/core.hpp>

// Where an overlay of four channels may show over a picture, found once per
// overlay: the stretches of each row where its alpha is over 126, with each of
// their pixels' colours and whether it is opaque. Laying it into a picture then
// visits only those stretches, with their colours read in one sweep: testing
// each pixel of a whole overlay cost about as much as coding the picture.
class NOverlayRuns
{
public:
    // Finds the runs of the overlay anew.
    void Find(const cv::Mat& overlay);
    // Lays the overlay into the image (three or four channels) where it shows,
    // in place, at every pixel that both have: opaque, or half transparent over
    // a bright image, whose brightness the image holds until the overlay's
    // colours are written.
    void Blend(cv::Mat& image) const;

private:
    // A stretch of one row, [from, to), where the overlay may show; opaque when
    // it shows there over any image.
    struct Run
    {
        int row;
        int from;
        int to;
        bool opaque;
    };

    std::vector<Run> mRuns;
    std::vector<unsigned char> mColours; // blue, green, red, opaque for each pixel of the runs
};
