/*
 * Carries the radii or angles of a trace between a shape's points and one record, as rounded
 * hundredths in decimal fields or in one binary text. The label decides which of the two a record
 * holds. When writing, a constructor collects the points' values and builds the raw line from
 * them. When reading, Parse scales each value back and hands it to Write, which puts it into a
 * point or into the separate values of a shape being filled.
 */
#include "NDcsRecordRA.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "DCS2STR.h"
#include "NAngle.h"
#include "NDcsBinaryTrace.h"
#include "NDcsParser.h"
#include "NShape.h"
#include "NShapePointValues.h"

namespace
{
const double FULL_TURN_HUNDREDTHS = 36000.0;
const double WORD_RANGE = 65536.0;

// The label part of a line: everything before its first "=".
std::string LabelOf(const std::string& line)
{
    return line.substr(0, line.find('='));
}

bool IsTraceValueLabel(const std::string& label)
{
    return NDcsParser::IsTraceRadiusLabel(label) || NDcsParser::IsTraceAngleLabel(label);
}

int Hundredths(double value)
{
    // Half away from zero: the usual +0.5 cut toward zero would write -1.234 as
    // -1.22 and -180.00 as -179.99.
    const double scaled = std::round(value * 100.0);
    // The negated comparisons also catch NaN, which ends as INT_MIN; the cast below is undefined
    // for it and for values beyond int.
    if (!(scaled > INT_MIN) || !(scaled < INT_MAX))
        return scaled > 0 ? INT_MAX : INT_MIN;
    return static_cast<int>(scaled);
}

int PointHundredths(const NJob::NShapePoint& point, bool angle)
{
    return angle ? NDcsRecordRA::AngleHundredths(point.A.GetDegrees())
                 : NDcsRecordRA::RadiusHundredths(point.R.GetValue());
}

// Point i takes a radius (mm) or an angle (degrees), written with notification:
// into the point, or into its values when the shape fills its new points.
void Write(NJob::NShape* shape, std::vector<NJob::NShapePointValues>* values, std::size_t i, bool radius, double value)
{
    // The shape is indexed first even when the write goes to the values, because it throws for a
    // missing point while the vector's index is unchecked.
    NJob::NShapePoint& point = (*shape)[static_cast<int>(i)];
    if (values != nullptr && radius)
        (*values)[i].SetRadius(value);
    else if (values != nullptr)
        (*values)[i].SetRadians(NAngle::DegreesToRadians(value));
    else if (radius)
        point.R.SetValue(value);
    else
        point.A.SetDegrees(value);
}
} // namespace

NDcsRecordRA::NDcsRecordRA(const std::string& line, bool binaryValue)
    : NDcsRecordNonChiral(binaryValue ? LabelOf(line) : line)
{
    // The base got only the label, so blanks and separators among the coded bytes never go through
    // its field decoding.
    const std::size_t equals = line.find('=');
    if (binaryValue && equals != std::string::npos)
        SetBinaryValue(line.substr(equals + 1));
}

NDcsRecordRA::NDcsRecordRA(std::string label, unsigned count, unsigned first, const NJob::NShape* shape)
    : NDcsRecordNonChiral(label)
{
    const std::string& own = mLabel->Get();
    if (IsTraceValueLabel(own))
    {
        const bool angle = NDcsParser::IsTraceAngleLabel(own);
        // Points past the end are left out: first 20 and count 10 on 24 points give the four
        // values 20 to 23.
        const std::size_t end = std::min<std::size_t>(static_cast<std::size_t>(first) + count, shape->mPoints.size());
        for (std::size_t i = first; i < end; ++i)
            mValues.emplace_back(DCS2STR<int>(PointHundredths(*shape->mPoints[i], angle)));
    }
    mRawLine = ToString();
}

NDcsRecordRA::NDcsRecordRA(std::string label, const NJob::NShape* shape, int format) : NDcsRecordNonChiral(label)
{
    const std::string& own = mLabel->Get();
    if (IsTraceValueLabel(own))
    {
        const bool angle = NDcsParser::IsTraceAngleLabel(own);
        std::vector<short> values;
        values.reserve(shape->mPoints.size());
        // Kept as 16-bit values: a negative angle travels as its two's complement.
        for (const NJob::NShapePoint* point : shape->mPoints)
            values.push_back(static_cast<short>(static_cast<unsigned short>(PointHundredths(*point, angle))));
        const std::vector<unsigned char> bytes = NDcsBinaryTrace::ConvertToBinaryData(values, format);
        // Built from the byte range, not as a C string, so zero bytes stay in the value.
        SetBinaryValue(std::string(bytes.begin(), bytes.end()));
    }
    mRawLine = ToString();
}

NDcsRecordRA::~NDcsRecordRA() = default;

int NDcsRecordRA::RadiusHundredths(double millimetres)
{
    return Hundredths(millimetres);
}

int NDcsRecordRA::AngleHundredths(double degrees)
{
    return Hundredths(degrees);
}

double NDcsRecordRA::BinaryAngleDegrees(double hundredths)
{
    // Reduced to one 16-bit range first, so values below 0 or beyond 65536 wrap alike. 47536 is
    // above 36000, becomes -18000 and gives -180 degrees; 9000 stays 90 degrees.
    double value = std::fmod(hundredths, WORD_RANGE);
    if (value < 0.0)
        value += WORD_RANGE;
    if (value > FULL_TURN_HUNDREDTHS)
        value -= WORD_RANGE;
    return value / 100.0;
}

unsigned NDcsRecordRA::Parse(std::string label, unsigned next, NJob::NShape* shape, unsigned format,
                             std::vector<NJob::NShapePointValues>* values)
{
    if (format != 1)
        return ParseBinaryTrace(label, next, shape, format, values);
    const bool radius = NDcsParser::IsTraceRadiusLabel(label);
    if (!radius && !NDcsParser::IsTraceAngleLabel(label))
        return next;
    // Filling ends at the first empty or unknown field: "2512;2498;?;2500" from point 10 sets
    // points 10 and 11 to 25.12 and 24.98 and returns 12.
    for (const auto& field : mValues)
    {
        const std::string& text = field.Get();
        if (text.empty() || text == NDcsFieldValue::mUnknownData)
            break;
        // Whole hundredths only: "25.5" is no radius and reads as 0.
        Write(shape, values, next, radius, field.GetInt() / 100.0);
        ++next;
    }
    return next;
}

unsigned NDcsRecordRA::ParseBinaryTrace(std::string label, unsigned next, NJob::NShape* shape, unsigned format,
                                        std::vector<NJob::NShapePointValues>* values)
{
    const bool radius = NDcsParser::IsTraceRadiusLabel(label);
    if (!radius && !NDcsParser::IsTraceAngleLabel(label))
        return next;
    NDcsBinaryTrace decoder;
    // The shape's point count sets how many values are decoded, so the shape must have its size
    // before this call.
    const std::vector<double> decoded =
        decoder.Decode(GetBinaryValue(), static_cast<int>(format), shape->GetNumPoints());
    // Writing starts at point 0; next only raises the returned index. Angles are wrapped back from
    // 16 bits, radii are only scaled.
    for (std::size_t i = 0; i < decoded.size(); ++i)
        Write(shape, values, i, radius, radius ? decoded[i] / 100.0 : BinaryAngleDegrees(decoded[i]));
    return next + static_cast<unsigned>(decoded.size());
}
