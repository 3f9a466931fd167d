/*
 * Converts a drill feature into the 17 positional values of a record and back. The feature
 * constructor writes the values and the raw line; Parse reads the same positions into a feature,
 * appends it to one drill and, for a linked pair, adds its flipped counterpart to the other. The
 * letter helpers work in opposite directions and have to agree with each other. For sending both
 * eyes, FindMatchingSegments fills the index pairs first, and the three Process methods then use
 * those pairs with the record's own label.
 */
#include "NDcsRecordDRILLE.h"

#include <cmath>

#include "DCS2STR.h"
#include "NDrill.h"

namespace
{
using NJob::NDrillFeature;
using Matching = NDcsSideMatching<NDcsRecordDRILLE, NJob::NDrill>;

// Builds one or two letters: a box reference on the nasal side gives "BN", an edge reference
// without a side gives "E".
std::string Reference(const NDrillFeature& feature)
{
    std::string text;
    switch (feature.CoordSystem.GetId())
    {
    case NDrillFeature::COORD_CENTER:
        // A centre reference has no side.
        return "C";
    case NDrillFeature::COORD_BOX:
        text = "B";
        break;
    case NDrillFeature::COORD_EDGE:
        text = "E";
        break;
    default:
        break;
    }
    if (feature.Side.GetId() == NDrillFeature::SIDE_NASAL)
        text += "N";
    else if (feature.Side.GetId() == NDrillFeature::SIDE_TEMPORAL)
        text += "T";
    return text;
}

std::string AngleModeLetter(int mode)
{
    if (mode == NDrillFeature::ANGLE_MODE_FRONT)
        return "F";
    return mode == NDrillFeature::ANGLE_MODE_ANGLE ? "A" : "B";
}

int CoordSystemOf(char letter)
{
    switch (letter)
    {
    case 'C':
        return NDrillFeature::COORD_CENTER;
    case 'B':
        return NDrillFeature::COORD_BOX;
    case 'E':
        return NDrillFeature::COORD_EDGE;
    default:
        return NDrillFeature::COORD_NONE;
    }
}

int SideOf(char letter)
{
    if (letter == 'N')
        return NDrillFeature::SIDE_NASAL;
    return letter == 'T' ? NDrillFeature::SIDE_TEMPORAL : NDrillFeature::SIDE_NONE;
}

// Front is the fallback for a missing or unlisted letter, so only 'A' and 'B' select another mode.
int AngleModeOf(char letter)
{
    if (letter == 'A')
        return NDrillFeature::ANGLE_MODE_ANGLE;
    return letter == 'B' ? NDrillFeature::ANGLE_MODE_BACK : NDrillFeature::ANGLE_MODE_FRONT;
}

// The values the drill copies as read; out-of-range ones must stay invalid.
void KeepInvalidValues(const NDrillFeature& read, NDrillFeature& added)
{
    NDcsRecord::KeepInvalid({{&read.StartX, &added.StartX},
                             {&read.StartY, &added.StartY},
                             {&read.EndX, &added.EndX},
                             {&read.EndY, &added.EndY},
                             {&read.Diameter, &added.Diameter},
                             {&read.Depth, &added.Depth},
                             {&read.UIDepthEntry, &added.UIDepthEntry}});
}
} // namespace

NDcsRecordDRILLE::NDcsRecordDRILLE(const std::string& line) : NDcsRecordNonChiral(line, true) {}

NDcsRecordDRILLE::NDcsRecordDRILLE(std::string label, std::string side, const NDrillFeature& feature)
    : NDcsRecordNonChiral(label, true)
{
    // The order of this list is the record format, because Parse reads the values back by index. A
    // slot gets shape "1" like a hole, since Parse tells the two apart by the end point. Values 11
    // to 15 are written empty, so the reserve values of a feature are not sent.
    for (const std::string& text :
         {side, Reference(feature), DCS2STR<double>(feature.StartX.GetValue()),
          DCS2STR<double>(feature.StartY.GetValue()), DCS2STR<double>(feature.Diameter.GetValue()),
          DCS2STR<double>(feature.EndX.GetValue()), DCS2STR<double>(feature.EndY.GetValue()),
          DCS2STR<double>(feature.Depth.GetValue()),
          std::string(feature.Type.GetId() == NDrillFeature::TYPE_RECT ? "2" : "1"),
          AngleModeLetter(feature.AngleMode.GetId()), DCS2STR<double>(feature.Angle.GetDegrees()), std::string(),
          std::string(), std::string(), std::string(), std::string(), DCS2STR<int>(feature.DrillTag.GetValue())})
        mValues.emplace_back(text);
    mRawLine = ToString();
}

NDcsRecordDRILLE::~NDcsRecordDRILLE() = default;

void NDcsRecordDRILLE::Parse(NJob::NDrill* target, NJob::NDrill* other, bool single)
{
    for (int i = 0; i < 4; ++i)
    {
        if (!HasValue(i))
            return;
    }
    // Padding makes every index up to 16 usable; a record of 8 values gets nine more. It has to
    // happen before the reference to value 1 is taken below, because growing the list may move its
    // elements.
    while (mValues.size() < FIELD_COUNT)
        mValues.emplace_back(NDcsFieldValue::mUnknownData);
    const auto number = [this](int i) { return mValues[static_cast<std::size_t>(i)].GetFloat(); };
    const std::string& reference = mValues[1].Get();

    NDrillFeature feature("", nullptr);
    int type = NDrillFeature::TYPE_HOLE;
    // Shape 2 wins over the end point. Otherwise a start of 10;5 with an end of 14;5 is a slot,
    // while an end of 10;5 or a missing end coordinate leaves a hole.
    if (mValues[8].GetInt() == 2)
        type = NDrillFeature::TYPE_RECT;
    else if ((number(2) != number(5) || number(3) != number(6)) && HasValue(5) && HasValue(6))
        type = NDrillFeature::TYPE_SLOT;
    feature.Type.GoToID(type, NListParam::CHANGE_SELECTED);
    const int system = CoordSystemOf(reference.empty() ? '\0' : reference[0]);
    feature.CoordSystem.GoToID(system, NListParam::CHANGE_SELECTED);
    feature.Side.GoToID(SideOf(reference.size() > 1 ? reference[1] : '\0'), NListParam::CHANGE_SELECTED);
    feature.StartX.SetValue(number(2));
    feature.StartY.SetValue(number(3));
    // In centre values an end of 0 is no end.
    const bool centre = system == NDrillFeature::COORD_CENTER;
    // A missing end coordinate takes the start's value, each axis on its own, so the end point is
    // never left unset.
    feature.EndX.SetValue(!HasValue(5) || (centre && number(5) == 0.0) ? number(2) : number(5));
    feature.EndY.SetValue(!HasValue(6) || (centre && number(6) == 0.0) ? number(3) : number(6));
    feature.Diameter.SetValue(HasValue(4) ? number(4) : 1.0);
    const double depth = number(7);
    feature.Depth.SetValue(depth);
    // The sign of the depth picks the type and the entry takes its size: -1.5 gives DEPTH_REMAIN
    // with an entry of 1.5, and 0 gives DEPTH_THROUGH.
    feature.UIDepthType.GoToID(depth == 0.0  ? NDrillFeature::DEPTH_THROUGH
                               : depth > 0.0 ? NDrillFeature::DEPTH_REMOVE
                                             : NDrillFeature::DEPTH_REMAIN,
                               NListParam::CHANGE_SELECTED);
    feature.UIDepthEntry.SetValue(std::fabs(depth));
    const std::string& mode = mValues[9].Get();
    feature.AngleMode.GoToID(AngleModeOf(mode.empty() ? '\0' : mode[0]), NListParam::CHANGE_SELECTED);
    feature.Angle.SetDegrees(number(10));
    feature.mReserveNumber1 = number(12);
    feature.mReserveNumber2 = number(13);
    feature.mReserveText = mValues[14].Get();
    feature.mReserveInteger = mValues[15].GetInt();
    feature.DrillTag.SetValue(mValues[16].GetInt());
    feature.Linked.SetValue(!single);

    // Inserting at the current size puts the feature last, which is why back() is the one to
    // correct afterwards.
    target->InsertFeature(static_cast<unsigned int>(target->mFeatures.size()), feature, false);
    KeepInvalidValues(feature, *target->mFeatures.back());
    // A caller that passes single as false has to supply other as well.
    if (!single)
    {
        other->AddFlippedFeature(feature, false);
        KeepInvalidValues(feature, *other->mFeatures.back());
    }
}

int NDcsRecordDRILLE::Count(const NJob::NDrill& drill)
{
    return drill.NumFeatures.GetValue();
}

bool NDcsRecordDRILLE::Mirrors(const NDrillFeature& right, const NDrillFeature& left, const NJob::NDrill& rightDrill)
{
    return right.IsMirrorImage(left, rightDrill.mShape);
}

void NDcsRecordDRILLE::FindMatchingSegments(NDcsIndexPairs& pairs, const NJob::NDrill* right, const NJob::NDrill* left)
{
    Matching::Find(pairs, *right, *left);
}

void NDcsRecordDRILLE::ProcessMatchingSegments(const NDcsIndexPairs& pairs, NDcsPacket* packet,
                                               const NJob::NDrill* right)
{
    Matching::AddMatching(pairs, packet, *right, mLabel->Get());
}

void NDcsRecordDRILLE::ProcessRightSegments(const NDcsIndexPairs& pairs, NDcsPacket* packet, const NJob::NDrill* right)
{
    // The last argument marks the side: true here, false for the left drill.
    Matching::AddUnmatched(pairs, packet, *right, mLabel->Get(), true);
}

void NDcsRecordDRILLE::ProcessLeftSegments(const NDcsIndexPairs& pairs, NDcsPacket* packet, const NJob::NDrill* left)
{
    Matching::AddUnmatched(pairs, packet, *left, mLabel->Get(), false);
}
