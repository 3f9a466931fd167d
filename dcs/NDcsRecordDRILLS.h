#pragma once

#include <string>

#include "NDcsRecordNonChiral.h"
#include "NDcsSideMatching.h"

namespace NJob
{
class NSideDrill;
class NSideDrillFeature;
} // namespace NJob

// One side drill of an eye, 10 values: side; type; start angle; start distance;
// end angle; end distance; diameter; depth; lateral angle; rotational angle.
// Lengths in mm, angles in degrees. Side "B" gives the left eye the mirror image.
class NDcsRecordDRILLS : public NDcsRecordNonChiral
{
public:
    static constexpr int FIELD_COUNT = 10;

    explicit NDcsRecordDRILLS(const std::string& line);
    NDcsRecordDRILLS(std::string label, std::string side, const NJob::NSideDrillFeature& feature);
    ~NDcsRecordDRILLS() override;

    // Appends the record's feature to target and, with a mirror list, its mirror
    // image to mirror. A record with fewer than ten values or an unknown one adds
    // nothing; values out of the feature's ranges stay invalid.
    void Parse(NJob::NSideDrill* target, NJob::NSideDrill* mirror);

    // The upload of both eyes' side drills (see NDcsSideMatching).
    static void FindMatchingSegments(NDcsIndexPairs& pairs, const NJob::NSideDrill* right,
                                     const NJob::NSideDrill* left);
    void ProcessMatchingSegments(const NDcsIndexPairs& pairs, NDcsPacket* packet, const NJob::NSideDrill* right);
    void ProcessRightSegments(const NDcsIndexPairs& pairs, NDcsPacket* packet, const NJob::NSideDrill* right);
    void ProcessLeftSegments(const NDcsIndexPairs& pairs, NDcsPacket* packet, const NJob::NSideDrill* left);

    // Members of the side matching.
    static int Count(const NJob::NSideDrill& sideDrill);
    static bool Mirrors(const NJob::NSideDrillFeature& right, const NJob::NSideDrillFeature& left,
                        const NJob::NSideDrill& rightSideDrill);
};
