#pragma once

#include <string>

#include "NDcsRecordNonChiral.h"
#include "NDcsSideMatching.h"

namespace NJob
{
class NDrill;
class NDrillFeature;
} // namespace NJob

// One drill hole, slot or rectangle of an eye, 17 values: side; reference (system
// letter C, B or E and side letter N or T); start X; start Y; diameter; end X;
// end Y; depth; shape; angle mode; angle; an unused value; four reserve values;
// drill tag. Lengths in mm, angles in degrees. Side "B" gives the left eye the
// mirror image.
class NDcsRecordDRILLE : public NDcsRecordNonChiral
{
public:
    static constexpr int FIELD_COUNT = 17;

    explicit NDcsRecordDRILLE(const std::string& line);
    NDcsRecordDRILLE(std::string label, std::string side, const NJob::NDrillFeature& feature);
    ~NDcsRecordDRILLE() override;

    // Appends the record's feature to target: alone (not linked) when single is set,
    // otherwise linked and with its mirror image appended to other. A record without
    // side, reference or start point adds nothing; missing further values read as
    // "?"; values out of the feature's ranges stay invalid.
    void Parse(NJob::NDrill* target, NJob::NDrill* other, bool single);

    // The upload of both eyes' features (see NDcsSideMatching).
    static void FindMatchingSegments(NDcsIndexPairs& pairs, const NJob::NDrill* right, const NJob::NDrill* left);
    void ProcessMatchingSegments(const NDcsIndexPairs& pairs, NDcsPacket* packet, const NJob::NDrill* right);
    void ProcessRightSegments(const NDcsIndexPairs& pairs, NDcsPacket* packet, const NJob::NDrill* right);
    void ProcessLeftSegments(const NDcsIndexPairs& pairs, NDcsPacket* packet, const NJob::NDrill* left);

    // Members of the side matching.
    static int Count(const NJob::NDrill& drill);
    static bool Mirrors(const NJob::NDrillFeature& right, const NJob::NDrillFeature& left,
                        const NJob::NDrill& rightDrill);
};
