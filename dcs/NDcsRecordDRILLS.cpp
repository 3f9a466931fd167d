/*
 * Converts a side drill feature into ten positional values and back. The constructor writes them
 * in the order in which Parse reads them; Parse fills a local feature, appends it to the target
 * and, when a mirror list is given, appends a flipped copy there. When both eyes are sent, Mirrors
 * decides whether two features form a pair by flipping the left one and comparing it with the
 * right one. FindMatchingSegments has to fill the pairs before the Process methods use them.
 */
#include "NDcsRecordDRILLS.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "DCS2STR.h"
#include "NSideDrill.h"

namespace
{
using NJob::NSideDrillFeature;
using Matching = NDcsSideMatching<NDcsRecordDRILLS, NJob::NSideDrill>;

// About 0.0006 degrees; it absorbs the rounding that flipping an angle can bring.
const double SAME_ANGLE_RADIANS = 1e-5;

// Writes six decimals always, so 1.5 becomes "1.500000". snprintf cuts a text that would not fit
// at 63 characters.
std::string Fixed(double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%f", value);
    return text;
}

bool SameAngle(const NAngleParam& a, const NAngleParam& b)
{
    return std::fabs(a.GetValue() - b.GetValue()) <= SAME_ANGLE_RADIANS;
}

// The values the side drill copies as read; out-of-range ones must stay invalid.
void KeepInvalidValues(const NSideDrillFeature& read, NSideDrillFeature& added)
{
    NDcsRecord::KeepInvalid({{&read.StartAngle, &added.StartAngle},
                             {&read.StartDistance, &added.StartDistance},
                             {&read.EndAngle, &added.EndAngle},
                             {&read.EndDistance, &added.EndDistance},
                             {&read.Diameter, &added.Diameter},
                             {&read.Depth, &added.Depth},
                             {&read.LateralAngle, &added.LateralAngle},
                             {&read.RotationalAngle, &added.RotationalAngle}});
}
} // namespace

NDcsRecordDRILLS::NDcsRecordDRILLS(const std::string& line) : NDcsRecordNonChiral(line, true) {}

NDcsRecordDRILLS::NDcsRecordDRILLS(std::string label, std::string side, const NSideDrillFeature& feature)
    : NDcsRecordNonChiral(label, true)
{
    // The position in this list is the value's index in Parse. Lengths go out as raw values with
    // fixed decimals, angles in degrees.
    for (const std::string& text :
         {side, DCS2STR<int>(feature.Type.GetId()), DCS2STR<double>(feature.StartAngle.GetDegrees()),
          Fixed(feature.StartDistance.GetRawValue()), DCS2STR<double>(feature.EndAngle.GetDegrees()),
          Fixed(feature.EndDistance.GetRawValue()), Fixed(feature.Diameter.GetRawValue()),
          Fixed(feature.Depth.GetRawValue()), DCS2STR<double>(feature.LateralAngle.GetDegrees()),
          DCS2STR<double>(feature.RotationalAngle.GetDegrees())})
        mValues.emplace_back(text);
    mRawLine = ToString();
}

NDcsRecordDRILLS::~NDcsRecordDRILLS() = default;

void NDcsRecordDRILLS::Parse(NJob::NSideDrill* target, NJob::NSideDrill* mirror)
{
    // A gap anywhere rejects the record, as no value has a default; the lists are touched only
    // after this check.
    for (int i = 0; i < FIELD_COUNT; ++i)
    {
        if (!HasValue(i))
            return;
    }
    const auto text = [this](int i) { return mValues[static_cast<std::size_t>(i)].Get(); };
    // strtod reads the leading number and returns 0 for a text without one; text(i) returns a copy
    // that lives until the call ends.
    const auto number = [&text](int i) { return std::strtod(text(i).c_str(), nullptr); };

    NSideDrillFeature feature("", nullptr);
    feature.Type.GoToID(static_cast<int>(std::strtol(text(1).c_str(), nullptr, 10)), NListParam::CHANGE_SELECTED);
    feature.StartAngle.SetValueAsString(text(2), false, nullptr, true);
    feature.StartDistance.SetValue(number(3));
    feature.EndAngle.SetValueAsString(text(4), false, nullptr, true);
    feature.EndDistance.SetValue(number(5));
    feature.Diameter.SetValue(number(6));
    feature.Depth.SetValue(number(7));
    feature.LateralAngle.SetValueAsString(text(8), false, nullptr, true);
    feature.RotationalAngle.SetValueAsString(text(9), false, nullptr, true);

    target->InsertFeature(static_cast<unsigned int>(target->mFeatures.size()), feature);
    KeepInvalidValues(feature, *target->mFeatures.back());
    if (mirror != nullptr)
    {
        // The copy leaves feature as read, because it is still needed for the invalid values of
        // the mirrored entry.
        NSideDrillFeature mirrored(feature);
        mirrored.FlipFeature();
        mirror->InsertFeature(static_cast<unsigned int>(mirror->mFeatures.size()), mirrored);
        KeepInvalidValues(feature, *mirror->mFeatures.back());
    }
}

int NDcsRecordDRILLS::Count(const NJob::NSideDrill& sideDrill)
{
    return sideDrill.NumFeatures.GetValue();
}

bool NDcsRecordDRILLS::Mirrors(const NSideDrillFeature& right, const NSideDrillFeature& left, const NJob::NSideDrill&)
{
    NSideDrillFeature mirrored(left);
    mirrored.FlipFeature();
    // Start, end and rotational angles may differ by SAME_ANGLE_RADIANS, while the lengths and the
    // lateral angle must be exactly equal: start angles 0.000004 radians apart still match,
    // diameters of 2.0 and 2.000001 do not.
    return right.Type.GetId() == mirrored.Type.GetId() && SameAngle(right.StartAngle, mirrored.StartAngle) &&
           SameAngle(right.EndAngle, mirrored.EndAngle) && SameAngle(right.RotationalAngle, mirrored.RotationalAngle) &&
           right.StartDistance.GetValue() == mirrored.StartDistance.GetValue() &&
           right.EndDistance.GetValue() == mirrored.EndDistance.GetValue() &&
           right.Diameter.GetValue() == mirrored.Diameter.GetValue() &&
           right.Depth.GetValue() == mirrored.Depth.GetValue() &&
           right.LateralAngle.GetValue() == mirrored.LateralAngle.GetValue();
}

void NDcsRecordDRILLS::FindMatchingSegments(NDcsIndexPairs& pairs, const NJob::NSideDrill* right,
                                            const NJob::NSideDrill* left)
{
    Matching::Find(pairs, *right, *left);
}

void NDcsRecordDRILLS::ProcessMatchingSegments(const NDcsIndexPairs& pairs, NDcsPacket* packet,
                                               const NJob::NSideDrill* right)
{
    Matching::AddMatching(pairs, packet, *right, mLabel->Get());
}

void NDcsRecordDRILLS::ProcessRightSegments(const NDcsIndexPairs& pairs, NDcsPacket* packet,
                                            const NJob::NSideDrill* right)
{
    // The flag tells the sides apart: true for the right list, false for the left.
    Matching::AddUnmatched(pairs, packet, *right, mLabel->Get(), true);
}

void NDcsRecordDRILLS::ProcessLeftSegments(const NDcsIndexPairs& pairs, NDcsPacket* packet,
                                           const NJob::NSideDrill* left)
{
    Matching::AddUnmatched(pairs, packet, *left, mLabel->Get(), false);
}
