#pragma once

#include <string>
#include <vector>

#include "NDcsRecordNonChiral.h"

namespace NJob
{
class NShape;
class NShapePointValues;
} // namespace NJob

// One radius ("R", "S", "_S") or angle ("A", "SA", "_SA") record of a trace:
// radii in hundredths of a millimetre, angles in hundredths of a degree, either as
// decimal fields or as one binary text of the formats 2 to 4. Records of any other
// label carry no values.
class NDcsRecordRA : public NDcsRecordNonChiral
{
public:
    // A received record; with binaryValue the text after the first "=" is the one
    // field, byte for byte (blanks, "," and ";" are coded data there).
    NDcsRecordRA(const std::string& line, bool binaryValue);
    // A decimal record of the values of the points first to first + count - 1.
    NDcsRecordRA(std::string label, unsigned count, unsigned first, const NJob::NShape* shape);
    // A binary record of the values of all points. Throws NUtils::NWException
    // "Unable to convert trace data to appropriate format" for a format outside 2 to 4.
    NDcsRecordRA(std::string label, const NJob::NShape* shape, int format);
    ~NDcsRecordRA() override;

    // Applies the values to the shape from point next on (a binary record always
    // from point 0) and gives the index after the last point filled. A value for a
    // point the shape does not have throws the shape's "ERR_SHAPE_POINT_OUT_OF_RANGE"
    // with the values before it applied. With values (those of the shape's new
    // points while it fills them, NJob::NShape::AllocateStorage), the writes go
    // to the values instead of the points.
    unsigned Parse(std::string label, unsigned next, NJob::NShape* shape, unsigned format,
                   std::vector<NJob::NShapePointValues>* values = nullptr);
    // The binary branch of Parse: decodes as many values as the shape has points.
    // A text too short for them throws the decoder's error before any point changes.
    unsigned ParseBinaryTrace(std::string label, unsigned next, NJob::NShape* shape, unsigned format,
                              std::vector<NJob::NShapePointValues>* values = nullptr);

    // The point's value as the record carries it: rounded hundredths.
    static int RadiusHundredths(double millimetres);
    static int AngleHundredths(double degrees);
    // A binary angle in degrees. Binary values are 16 bits wide, so an angle below 0
    // arrives raised by 655.36 degrees; a trace's angles lie within one turn, so a
    // value beyond 360 degrees is the negative angle it stands for.
    static double BinaryAngleDegrees(double hundredths);
};
