/*
 * Writes the segments of two edge angles as one record each and reads a record back into a segment
 * of an edge angle. Reading goes in stages: the values fill a local segment, whose setters may
 * throw; that segment is checked against the ones the target already holds; only then is a copy
 * made and appended. Angles that the segment rejects are logged and dropped here, while a conflict
 * is thrown to the caller.
 */
#include "NDcsRecordLBEVEL.h"

#include <cmath>
#include <memory>

#include "DCS2STR.h"
#include "NAngle.h"
#include "NDcsPacket.h"
#include "NEdgeAngle.h"
#include "NLog.h"
#include "NWException.h"

namespace
{
const int FIELD_COUNT = 7;

// The remainder of x divided by a full turn, in [0, 2 pi).
double Turn(double x)
{
    // fmod keeps the sign of x, so a difference of -30 degrees stays negative here and becomes 330
    // by the added turn.
    double rest = std::fmod(x, NAngle::TWO_PI);
    if (rest < 0.0)
        rest += NAngle::TWO_PI;
    return rest;
}

// Each range runs from its start minimum to its end minimum the way the angles
// grow, across 0 when it must; ranges that touch conflict.
bool Overlaps(const NJob::NEdgeAngleSegment& existing, const NJob::NEdgeAngleSegment& added)
{
    const double a = existing.StartAngleMin.GetValue();
    const double b = existing.EndAngleMin.GetValue();
    const double s = added.StartAngleMin.GetValue();
    const double e = added.EndAngleMin.GetValue();
    // A negative difference means the range crosses 0: 350 to 10 degrees gives -340, hence a span
    // of 20. Equal angles give a span of 0, a single point and not a full turn.
    const double spanExisting = b - a < 0.0 ? b - a + NAngle::TWO_PI : b - a;
    const double spanAdded = e - s < 0.0 ? e - s + NAngle::TWO_PI : e - s;
    // Each test asks whether an end of one range lies in the other; the last two catch an existing
    // range that lies wholly inside the added one. With 350 to 10 degrees present, a start at 5 is
    // 15 past 350, within the span of 20, so it conflicts.
    return Turn(s - a) <= spanExisting || Turn(e - a) <= spanExisting || Turn(a - s) <= spanAdded ||
           Turn(b - s) <= spanAdded;
}

// Type, modifier and range of source, as stored (an angle out of its limits stays
// invalid); the segment judges its range once the last of the four is set.
void CopySegment(const NJob::NEdgeAngleSegment& source, NJob::NEdgeAngleSegment& target)
{
    target.Type.GoToID(source.Type.GetId(), NListParam::CHANGE_SELECTED);
    target.Modifier.SetRadians(source.Modifier.GetRawValue());
    target.StartAngleMin.SetRadians(source.StartAngleMin.GetRawValue());
    target.StartAngleMax.SetRadians(source.StartAngleMax.GetRawValue());
    target.EndAngleMax.SetRadians(source.EndAngleMax.GetRawValue());
    target.EndAngleMin.SetRadians(source.EndAngleMin.GetRawValue());
}
} // namespace

NDcsRecordLBEVEL::NDcsRecordLBEVEL(const std::string& line) : NDcsRecordNonChiral(line, true) {}

NDcsRecordLBEVEL::NDcsRecordLBEVEL(std::string label, std::string side, const NJob::NEdgeAngleSegment& segment)
    : NDcsRecordNonChiral(label, true)
{
    const int type = segment.Type.GetId();
    for (const std::string& text :
         {side, DCS2STR<double>(segment.StartAngleMin.GetDegrees()),
          DCS2STR<double>(segment.StartAngleMax.GetDegrees()), DCS2STR<double>(segment.EndAngleMax.GetDegrees()),
          DCS2STR<double>(segment.EndAngleMin.GetDegrees()),
          segment.Type.GetListItem(-1) != nullptr ? std::string(1, static_cast<char>(type)) : std::string(),
          DCS2STR<double>(segment.Modifier.GetDegrees())})
        mValues.emplace_back(text);
    mRawLine = ToString();
}

NDcsRecordLBEVEL::~NDcsRecordLBEVEL() = default;

void NDcsRecordLBEVEL::Parse(NDcsPacket* packet, const NJob::NEdgeAngle* right, const NJob::NEdgeAngle* left)
{
    const std::string& label = mLabel->Get();
    for (int i = 0; i < right->NumSegments.GetValue(); ++i)
        packet->addRecord(new NDcsRecordLBEVEL(label, "R", (*right)[i]));
    for (int i = 0; i < left->NumSegments.GetValue(); ++i)
        packet->addRecord(new NDcsRecordLBEVEL(label, "L", (*left)[i]));
}

void NDcsRecordLBEVEL::Parse(char side, NJob::NEdgeAngle* target)
{
    // The side comes from the caller; the record's own side value only has to be present.
    if (side != 'R' && side != 'L')
        return;
    for (int i = 0; i < FIELD_COUNT; ++i)
    {
        if (!HasValue(i))
            return;
    }
    NJob::NEdgeAngleSegment segment("", nullptr);
    try
    {
        segment.Type.GoToID(mValues[5].GetChar(), NListParam::CHANGE_SELECTED);
        segment.Modifier.SetDegrees(mValues[6].GetFloat());
        segment.StartAngleMin.SetDegrees(mValues[1].GetFloat());
        segment.StartAngleMax.SetDegrees(mValues[2].GetFloat());
        segment.EndAngleMax.SetDegrees(mValues[3].GetFloat());
        segment.EndAngleMin.SetDegrees(mValues[4].GetFloat());
    }
    catch (const NUtils::NWException& e)
    {
        NLog::Log("NDcsRecordLBEVEL", NLog::LOG_DCS, NLog::LOG_ERROR, "Edge angle segment not taken from %s: %s",
                  NLog::GetCStyleSafeString(ToString()).c_str(), e.ToString().c_str());
        return;
    }
    // Runs outside the try block, so that a conflict reaches the caller and is not logged and
    // dropped like a rejected angle.
    for (const NJob::NEdgeAngleSegment* existing : target->mSegments)
    {
        if (Overlaps(*existing, segment))
            throw NUtils::NWException(target, "ERR_EDGE_ANGLE_CONFLICT");
    }
    // The unique_ptr frees the segment if copying throws; after release the target's list holds
    // the bare pointer.
    auto added = std::make_unique<NJob::NEdgeAngleSegment>(
        NJob::NEdgeAngle::NameSegment(static_cast<unsigned int>(target->mSegments.size())).c_str(), target->GetGroup());
    CopySegment(segment, *added);
    target->mSegments.push_back(added.release());
    // Has to follow the push, since writing runs up to NumSegments and not over the list.
    target->UpdateNumSegments();
}
