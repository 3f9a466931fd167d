#pragma once

#include <string>

#include "NDcsRecordNonChiral.h"

class NDcsPacket;

namespace NJob
{
class NEdgeAngle;
class NEdgeAngleSegment;
} // namespace NJob

// One segment of an edge angle of one lens, "_LBEVEL=side;start min;start max;
// end max;end min;type;modifier", the angles in degrees. The largest end angle
// comes before the smallest.
class NDcsRecordLBEVEL : public NDcsRecordNonChiral
{
public:
    explicit NDcsRecordLBEVEL(const std::string& line);
    NDcsRecordLBEVEL(std::string label, std::string side, const NJob::NEdgeAngleSegment& segment);
    ~NDcsRecordLBEVEL() override;

    // Appends one record per segment of the right edge angle (side "R"), then of the
    // left one ("L"). A segment count above the list throws the edge angle's
    // "ERR_EDGE_ANGLE_OUT_OF_RANGE" with the records before it added.
    void Parse(NDcsPacket* packet, const NJob::NEdgeAngle* right, const NJob::NEdgeAngle* left);
    // Appends the record's segment to the target edge angle. A record with fewer
    // than seven values, an unknown value or a side other than 'R' or 'L' adds
    // nothing, nor do angles out of order (logged). A segment whose range from its
    // start minimum to its end minimum overlaps that of a segment of the target
    // throws "ERR_EDGE_ANGLE_CONFLICT" and adds nothing.
    void Parse(char side, NJob::NEdgeAngle* target);
};
