/*
 * Turns edge-style segments into records and back, and pairs the segments of both eyes for the
 * upload. On reading, Parse appends one segment per record and, on request, its flipped copy for
 * the other eye. On writing, FindMatchingSegments fills the index pairs first, and the three
 * Process methods then need those same pairs to tell shared segments from one-sided ones. The
 * shared matching template does the walking, with Count and Mirrors supplied here.
 */
#include "NDcsRecordBEVEL.h"

#include <climits>
#include <cmath>

#include "DCS2STR.h"
#include "NEdgeStyle.h"
#include "NLog.h"
#include "NWException.h"

namespace
{
using Matching = NDcsSideMatching<NDcsRecordBEVEL, NJob::NEdgeStyle>;

const double SAME_ANGLE_DEGREES = 1e-4;
// Angles come back from radians with rounding noise (10 degrees as 9.999999999999998);
// a cut toward zero must not turn that into the hundredth below.
const double HUNDREDTHS_NOISE = 1e-6;
} // namespace

NDcsRecordBEVEL::NDcsRecordBEVEL(const std::string& line) : NDcsRecordNonChiral(line, true) {}

// The list order is the field order that Parse reads back: side "B", type 1 and angles of 10 and
// 20 degrees give the values B;1;1000;2000.
NDcsRecordBEVEL::NDcsRecordBEVEL(std::string label, std::string side, const NJob::NEdgeStyleSegment& segment)
    : NDcsRecordNonChiral(label, true)
{
    for (const std::string& text :
         {side, DCS2STR<int>(segment.Type.GetId()), DCS2STR<int>(HundredthsTowardZero(segment.StartAngle.GetDegrees())),
          DCS2STR<int>(HundredthsTowardZero(segment.EndAngle.GetDegrees()))})
        mValues.emplace_back(text);
    mRawLine = ToString();
}

NDcsRecordBEVEL::~NDcsRecordBEVEL() = default;

int NDcsRecordBEVEL::HundredthsTowardZero(double degrees)
{
    const double scaled = degrees * 100.0;
    // The noise is added away from zero: 9.999999999999998 degrees scales to just under 1000 and
    // would be cut to 999, but now gives 1000.
    const double cut = std::trunc(scaled + (scaled < 0.0 ? -HUNDREDTHS_NOISE : HUNDREDTHS_NOISE));
    // Converting a double outside the int range is undefined, so such values are clamped. The
    // negated comparisons also catch NaN, which ends as INT_MIN.
    if (!(cut > INT_MIN) || !(cut < INT_MAX))
        return cut > 0 ? INT_MAX : INT_MIN;
    return static_cast<int>(cut);
}

// The side field only has to be present here; the caller decides which eyes target and mirror
// stand for.
void NDcsRecordBEVEL::Parse(NJob::NEdgeStyle* target, NJob::NEdgeStyle* mirror)
{
    for (int i = 0; i < 4; ++i)
    {
        if (!HasValue(i))
            return;
    }
    try
    {
        NJob::NEdgeStyleSegment segment("", nullptr);
        segment.Type.GoToID(mValues[1].GetInt(), NListParam::CHANGE_SELECTED);
        segment.StartAngle.SetDegrees(mValues[2].GetFloat() / 100.0);
        segment.EndAngle.SetDegrees(mValues[3].GetFloat() / 100.0);
        // Inserting at the current size keeps the segments in record order. The target goes first,
        // so a segment it refuses never reaches the mirror.
        target->InsertSegment(static_cast<unsigned int>(target->mSegments.size()), segment);
        if (mirror != nullptr)
        {
            NJob::NEdgeStyleSegment mirrored(segment);
            mirrored.FlipSegment();
            mirror->InsertSegment(static_cast<unsigned int>(mirror->mSegments.size()), mirrored);
        }
    }
    catch (const NUtils::NWException& e)
    {
        NLog::Log("NDcsRecordBEVEL", NLog::LOG_DCS, NLog::LOG_ERROR, "Edge style segment not taken from %s: %s",
                  NLog::GetCStyleSafeString(ToString()).c_str(), e.ToString().c_str());
    }
}

int NDcsRecordBEVEL::Count(const NJob::NEdgeStyle& style)
{
    return style.NumSegments.GetValue();
}

// Flips a copy of the left segment and compares it with the right one. Types must be equal, while
// angles may differ by 0.0001 degrees, a hundredth of the unit the record is written in.
bool NDcsRecordBEVEL::Mirrors(const NJob::NEdgeStyleSegment& right, const NJob::NEdgeStyleSegment& left,
                              const NJob::NEdgeStyle&)
{
    NJob::NEdgeStyleSegment mirrored(left);
    mirrored.FlipSegment();
    return right.Type.GetId() == mirrored.Type.GetId() &&
           std::fabs(right.StartAngle.GetDegrees() - mirrored.StartAngle.GetDegrees()) <= SAME_ANGLE_DEGREES &&
           std::fabs(right.EndAngle.GetDegrees() - mirrored.EndAngle.GetDegrees()) <= SAME_ANGLE_DEGREES;
}

void NDcsRecordBEVEL::FindMatchingSegments(NDcsIndexPairs& pairs, const NJob::NEdgeStyle* right,
                                           const NJob::NEdgeStyle* left)
{
    Matching::Find(pairs, *right, *left);
}

// The right eye's segments are enough here, since each paired left segment is their mirror image
// within the tolerance of Mirrors.
void NDcsRecordBEVEL::ProcessMatchingSegments(const NDcsIndexPairs& pairs, NDcsPacket* packet,
                                              const NJob::NEdgeStyle* right)
{
    Matching::AddMatching(pairs, packet, *right, mLabel->Get());
}

void NDcsRecordBEVEL::ProcessRightSegments(const NDcsIndexPairs& pairs, NDcsPacket* packet,
                                           const NJob::NEdgeStyle* right)
{
    Matching::AddUnmatched(pairs, packet, *right, mLabel->Get(), true);
}

void NDcsRecordBEVEL::ProcessLeftSegments(const NDcsIndexPairs& pairs, NDcsPacket* packet, const NJob::NEdgeStyle* left)
{
    Matching::AddUnmatched(pairs, packet, *left, mLabel->Get(), false);
}
