/*
 * Moves whole traces between a packet's records and the shapes of the two sides. Reading walks the
 * packet once with mCurrentRecord as shared cursor: Parse finds a format record, picks and sizes
 * the shape, and ParseTrace takes the radius run and then the angle run, each moving the cursor
 * on. After the last trace a side still empty may get the mirror image of the other. Writing adds
 * the records in the same order that reading expects: format, radii, then angles unless they are
 * evenly spaced.
 */
#include "NDcsRecordTRCFMT.h"

#include <algorithm>

#include "DCS2STR.h"
#include "NAngle.h"
#include "NBoolParam.h"
#include "NDcsPacket.h"
#include "NDcsParser.h"
#include "NDcsRecordRA.h"
#include "NShape.h"
#include "NShapePointValues.h"

namespace
{
const unsigned DECIMAL_VALUES_PER_RECORD = 10;
const double PI = NAngle::TWO_PI / 2.0;

// Into [-pi, pi] by one step, as the angle steps of a trace are judged.
double SignedStep(double step)
{
    // A trace crossing the zero angle jumps by nearly a turn: from 350 to 10 degrees the raw step
    // is -340, which becomes +20. One correction is enough for steps within one and a half turns.
    if (step > PI)
        step -= NAngle::TWO_PI;
    else if (step < -PI)
        step += NAngle::TWO_PI;
    return step;
}

std::string FormatText(int format)
{
    switch (format)
    {
    case NDcsRecordTRCFMT::FORMAT_ABSOLUTE:
    case NDcsRecordTRCFMT::FORMAT_DIFFERENTIAL:
    case NDcsRecordTRCFMT::FORMAT_PACKED:
        return DCS2STR<int>(format);
    default:
        return "1";
    }
}

// The line a working record is rebuilt from.
std::string LineOf(const NDcsRecord& record)
{
    // Only a record without a raw line is put together again from its fields.
    return record.GetRawLine().empty() ? record.ToString() : record.GetRawLine();
}
} // namespace

NDcsRecordTRCFMT::NDcsRecordTRCFMT(const std::string& line)
    : NDcsRecordNonChiral(line), mRightShape(nullptr), mLeftShape(nullptr), mRightGiven(false), mLeftGiven(false),
      mCurrentRecord(nullptr)
{
}

NDcsRecordTRCFMT::~NDcsRecordTRCFMT() = default;

void NDcsRecordTRCFMT::GetRadiusAndAngleLabels(std::string* radiusLabel, std::string* angleLabel) const
{
    NDcsParser::GetTraceLabels(mLabel->Get(), radiusLabel, angleLabel);
}

unsigned NDcsRecordTRCFMT::ParseRun(NDcsPacket* packet, const std::string& label, NJob::NShape* shape, int format,
                                    std::vector<NJob::NShapePointValues>* values)
{
    unsigned next = 0;
    // The search starts from the cursor, so the run must follow the record reached last; the first
    // record with another label ends it.
    for (NDcsRecord* record = packet->findNextRecord(label, mCurrentRecord); record != nullptr;
         record = packet->findNextRecord(label, mCurrentRecord))
    {
        // A binary text is taken from the line as received: rebuilt from fields it
        // would lose the blanks and commas it codes.
        NDcsRecordRA trace(LineOf(*record), format != FORMAT_DECIMAL);
        // Decimal records continue at the index the record before them returned. Without a shape
        // the cursor still moves on, so the angle run after a skipped radius run is found.
        if (shape != nullptr)
            next = trace.Parse(label, next, shape, static_cast<unsigned>(format), values);
        mCurrentRecord = record;
    }
    return next;
}

void NDcsRecordTRCFMT::Parse(NDcsPacket* packet, NJob::NShape* right, NJob::NShape* left, NBoolParam* rightReceived,
                             NBoolParam* leftReceived)
{
    // The traces are written point by point: under their tray's lock throughout.
    const auto rightLock = right != nullptr ? right->LockTrace() : std::unique_lock<std::recursive_mutex>();
    // An absent shape gets an empty lock. The mutex is recursive, so this thread may lock it again
    // if both shapes share one.
    const auto leftLock = left != nullptr ? left->LockTrace() : std::unique_lock<std::recursive_mutex>();
    mRightShape = right;
    mLeftShape = left;
    std::string radiusLabel;
    std::string angleLabel;
    GetRadiusAndAngleLabels(&radiusLabel, &angleLabel);
    mRightGiven = false;
    mLeftGiven = false;

    const std::string& label = mLabel->Get();
    // The cursor has been moved past the last trace's runs by then, so the search for the next
    // format record goes on behind them.
    for (mCurrentRecord = packet->findRecord(label); mCurrentRecord != nullptr;
         mCurrentRecord = packet->findRecord(label, mCurrentRecord))
    {
        const NDcsRecord& format = *mCurrentRecord;
        // A missing or zero format means no trace follows for this record; neither the shapes nor
        // the given flags are touched.
        if (!format.HasValue(0) || format.GetValue(0)->GetInt() == 0)
            continue;
        NJob::NShape* shape = nullptr;
        if (format.HasValue(3))
        {
            const char side = format.GetValue(3)->GetChar();
            // A trace for both sides is read into the right shape only; the left one gets it
            // through the mirroring below, provided it holds no points.
            if (side == 'R' || side == 'B')
            {
                shape = mRightShape;
                mRightGiven = true;
            }
            else if (side == 'L')
            {
                shape = mLeftShape;
                mLeftGiven = true;
            }
        }
        const int formatNumber = format.GetValue(0)->GetInt();
        // Only a format record with all five fields resizes the shape. With fewer, the values go
        // into the points the shape already has.
        if (shape != nullptr && format.HasValue(0) && format.HasValue(1) && format.HasValue(2) && format.HasValue(3) &&
            format.HasValue(4))
        {
            const int count = format.GetValue(1)->GetInt();
            // The check must come before the count is stored and storage is made, since it throws
            // for a count above the cap.
            shape->CheckPointCount(count);
            shape->NumPoints.SetValue(count);
            // The new points take the whole trace at once.
            shape->AllocateStorage([&](std::vector<NJob::NShapePointValues>& values) {
                ParseTrace(packet, radiusLabel, angleLabel, shape, formatNumber, &values);
            });
        }
        else
        {
            // Also reached without a shape, to move the cursor past the runs of this trace.
            ParseTrace(packet, radiusLabel, angleLabel, shape, formatNumber, nullptr);
        }
    }

    if (mRightShape != nullptr && mLeftShape != nullptr)
    {
        const NAngle quarterTurn(PI / 2.0);
        // A side is filled only while it has no points, so a trace of its own, or one it held
        // before, is never replaced by a mirror image.
        if (mRightGiven && mLeftShape->GetNumPoints() == 0)
        {
            *mLeftShape = *mRightShape;
            mLeftShape->FlipPoints(quarterTurn);
        }
        else if (mLeftGiven && mRightShape->GetNumPoints() == 0)
        {
            *mRightShape = *mLeftShape;
            mRightShape->FlipPoints(quarterTurn);
        }
    }
    // After the mirroring: a trace sent for both eyes ("B") has reached both.
    if (rightReceived != nullptr && mRightShape != nullptr && mRightShape->GetNumPoints() > 0)
        rightReceived->SetValue(true);
    // The flags are only raised here; a side without points leaves its flag as it was.
    if (leftReceived != nullptr && mLeftShape != nullptr && mLeftShape->GetNumPoints() > 0)
        leftReceived->SetValue(true);
}

void NDcsRecordTRCFMT::ParseTrace(NDcsPacket* packet, const std::string& radiusLabel, const std::string& angleLabel,
                                  NJob::NShape* shape, int format, std::vector<NJob::NShapePointValues>* values)
{
    // The radii must be read before the angles, because the cursor only moves forward and the
    // angle run lies behind the radius run.
    ParseRun(packet, radiusLabel, shape, format, values);
    // Only the frame's radius label is checked. A received 4500 is 45.00 mm and passes, 4501 is
    // marked not valid, and so is 0; the points themselves stay in the trace.
    if (shape != nullptr && radiusLabel == "R")
    {
        const std::size_t count = shape->mPoints.size();
        for (std::size_t i = 0; i < count; ++i)
        {
            const double radius = values != nullptr ? (*values)[i].R() : shape->mPoints[i]->R.GetValue();
            if (radius != 0.0 && radius <= MAX_FRAME_RADIUS)
                continue;
            if (values != nullptr)
                (*values)[i].SetRadiusValid(false);
            else
                shape->mPoints[i]->R.SetValid(false);
        }
    }
    const unsigned anglesApplied = ParseRun(packet, angleLabel, shape, format, values);
    // Without applied angles the points are spread evenly from 0: with 400 points, point 1 gets
    // 0.9 and point 399 gets 359.1 degrees. A shape without points skips the loop, so count is
    // never a zero divisor.
    if (shape != nullptr && anglesApplied == 0)
    {
        const int count = shape->GetNumPoints();
        for (int i = 0; i < count; ++i)
        {
            const double degrees = i * 360.0 / count;
            if (values != nullptr)
                (*values)[static_cast<std::size_t>(i)].SetRadians(NAngle::DegreesToRadians(degrees));
            else
                (*shape)[i].A.SetDegrees(degrees);
        }
    }
}

std::string NDcsRecordTRCFMT::SpacingLetter(const NJob::NShape* shape)
{
    if (shape->IsEvenlySpaced())
        return "E";
    const std::vector<NJob::NShapePoint*>& points = shape->mPoints;
    std::size_t forward = 0;
    // Starting from the last point includes the closing step of the contour, so there are as many
    // steps as points. At least one point is needed here.
    const NJob::NShapePoint* previous = points.back();
    for (const NJob::NShapePoint* point : points)
    {
        if (SignedStep(point->A.GetValue() - previous->A.GetValue()) >= 0.0)
            ++forward;
        previous = point;
    }
    // All steps forward or none means one way round; a zero step counts as forward. Angles 0, 100,
    // 250 give three forward steps and "U"; 0, 100, 90 give one of three and "C".
    return forward != 0 && forward != points.size() ? "C" : "U";
}

void NDcsRecordTRCFMT::FormatShapeData(NDcsPacket* packet, const NJob::NShape* shape, const char* side,
                                       NTraceFormat format)
{
    std::string radiusLabel;
    std::string angleLabel;
    GetRadiusAndAngleLabels(&radiusLabel, &angleLabel);
    const std::string spacing = SpacingLetter(shape);
    const unsigned count = static_cast<unsigned>(shape->GetNumPoints());

    auto* record = new NDcsRecordTRCFMT(mLabel->Get() + "=" + FormatText(format) + ";" + DCS2STR<unsigned>(count) +
                                        ";" + spacing + ";" + side + ";F");
    record->SetRawLine(record->ToString());
    packet->addRecord(record);

    // Evenly spaced angles need no records, since ParseTrace makes them from the point count when
    // no angle run follows.
    const bool withAngles = spacing != "E";
    if (format == FORMAT_DECIMAL)
    {
        // 25 points give records of 10, 10 and 5 values. All radius records go before the first
        // angle record, as ParseRun takes one label at a time.
        for (unsigned first = 0; first < count; first += DECIMAL_VALUES_PER_RECORD)
            packet->addRecord(
                new NDcsRecordRA(radiusLabel, std::min(DECIMAL_VALUES_PER_RECORD, count - first), first, shape));
        for (unsigned first = 0; withAngles && first < count; first += DECIMAL_VALUES_PER_RECORD)
            packet->addRecord(
                new NDcsRecordRA(angleLabel, std::min(DECIMAL_VALUES_PER_RECORD, count - first), first, shape));
        return;
    }
    // A binary record holds all points at once, because its reader starts each record at point 0.
    packet->addRecord(new NDcsRecordRA(radiusLabel, shape, format));
    if (withAngles)
        packet->addRecord(new NDcsRecordRA(angleLabel, shape, format));
}
