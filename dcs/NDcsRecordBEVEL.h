#pragma once

#include <string>

#include "NDcsRecordNonChiral.h"
#include "NDcsSideMatching.h"

namespace NJob
{
class NEdgeStyle;
class NEdgeStyleSegment;
} // namespace NJob

// One edge-style segment of an eye, "_BEVEL=side;type;start;end", the angles in
// whole hundredths of a degree. Side "B" gives the left eye the mirror image.
class NDcsRecordBEVEL : public NDcsRecordNonChiral
{
public:
    explicit NDcsRecordBEVEL(const std::string& line);
    NDcsRecordBEVEL(std::string label, std::string side, const NJob::NEdgeStyleSegment& segment);
    ~NDcsRecordBEVEL() override;

    // Appends the record's segment to target and, with a mirror style, its mirror
    // image to mirror. A record with fewer than four values, or with an unknown
    // side, type or angle, adds nothing; so does a segment whose angles the edge
    // style refuses (logged).
    void Parse(NJob::NEdgeStyle* target, NJob::NEdgeStyle* mirror);

    // The upload of both eyes' segments: the pairs that mirror each other, then
    // their "B" records, then the "R" and "L" records of the others.
    static void FindMatchingSegments(NDcsIndexPairs& pairs, const NJob::NEdgeStyle* right,
                                     const NJob::NEdgeStyle* left);
    void ProcessMatchingSegments(const NDcsIndexPairs& pairs, NDcsPacket* packet, const NJob::NEdgeStyle* right);
    void ProcessRightSegments(const NDcsIndexPairs& pairs, NDcsPacket* packet, const NJob::NEdgeStyle* right);
    void ProcessLeftSegments(const NDcsIndexPairs& pairs, NDcsPacket* packet, const NJob::NEdgeStyle* left);

    // Members of the side matching.
    static int Count(const NJob::NEdgeStyle& style);
    static bool Mirrors(const NJob::NEdgeStyleSegment& right, const NJob::NEdgeStyleSegment& left,
                        const NJob::NEdgeStyle& rightStyle);
    // Hundredths of a degree cut toward zero (12.345 gives 1234, -0.5 gives -50).
    static int HundredthsTowardZero(double degrees);
};
