#pragma once

#include <string>

#include "NDcsRecordNonChiral.h"

class NDcsPacket;
class NParam;

namespace NJob
{
class NEdgeAngle;
}

// The bevel angle ("_KVZ_BEVA") or groove angle ("_KVZ_GRVA") of the job: "F" and
// the fixed angle in degrees, or the letter of a dynamic angle. One record serves
// both lenses.
class NDcsRecordBEVA : public NDcsRecordNonChiral
{
public:
    explicit NDcsRecordBEVA(const std::string& line, bool singleValueForBoth = true);
    ~NDcsRecordBEVA() override;

    // Appends the record of the right edge angle ("F;12.50;", "D;", or an empty
    // record when no type is selected); the left one is not read.
    void Parse(NDcsPacket* packet, const NJob::NEdgeAngle* right, const NJob::NEdgeAngle* left);
    // Gives both edge angles the record's type (fixed for "F", dynamic for any other
    // value) and angle; a missing or unknown value leaves that part as it is.
    void Read(NJob::NEdgeAngle* right, NJob::NEdgeAngle* left) const;

    // The record of two list parameters: their selected ids, one character each.
    void Parse(const NParam* right, const NParam* left);
    // Parameters of an edge angle, each side on its own: a list parameter (the
    // angle's type) selects the id of field 0's character, an angle parameter (its
    // modifier) takes field 1 in degrees; other kinds and missing values are skipped.
    void Read(NParam* right, NParam* left) const;
};
