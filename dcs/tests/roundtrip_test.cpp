// A job written into a packet in each trace format, sent as a framed packet or
// kept as a job file, and read back into a second job.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "DcsJobSupport.h"
#include "DcsTestSupport.h"
#include "NAngle.h"
#include "NDcsPacket.h"

using namespace DcsTest;

namespace
{
// Traces travel in whole hundredths, so rounding to the nearest one moves a value by at most
// 0.005. The extra 1e-9 absorbs floating point noise at that limit. A writer that cut digits off
// could be wrong by nearly 0.01 and would fail.
const double HUNDREDTH = 0.005 + 1e-9;

// Fills a trace from two callbacks. The angle callback gets the point's index and the count, the
// radius callback gets the angle just computed in degrees, so the radius follows uneven angles as
// well.
void SetTrace(NJob::NShape& shape, int count, double (*angle)(int, int), double (*radius)(double))
{
    // The count has to be set first: AllocateStorage takes no argument, and the loop below writes
    // into points that must already exist.
    shape.NumPoints.SetValue(count);
    shape.AllocateStorage();
    for (int i = 0; i < count; ++i)
    {
        const double degrees = angle(i, count);
        shape[i].A.SetDegrees(degrees);
        shape[i].R.SetValue(radius(degrees));
    }
}

// Makes a free-standing segment, returned by value, for InsertSegment to take. The type is a list
// id and both angles are in degrees.
NJob::NEdgeStyleSegment Segment(int type, double start, double end)
{
    NJob::NEdgeStyleSegment segment("", nullptr);
    segment.Type.GoToID(type, NListParam::CHANGE_SELECTED);
    segment.StartAngle.SetDegrees(start);
    segment.EndAngle.SetDegrees(end);
    return segment;
}

// One row of drill data for AddHole. FillJob fills it by position in braces, so a change in the
// order of the fields silently shifts the values of its rows.
struct Hole
{
    // All three are ids that AddHole looks up in the feature's lists.
    int type, system, side;
    // The sign of depth carries meaning: zero, positive and negative each select another depth
    // type in AddHole.
    double startX, startY, endX, endY, diameter, depth;
    int mode;
    double angle;
    int tag;
};

// Turns a row into a feature and adds it to the drill. ExpectedLeft relies on features keeping the
// order of these calls, with the first one added at index 0.
void AddHole(NJob::NDrill& drill, const Hole& h)
{
    NJob::NDrillFeature feature("", nullptr);
    feature.Type.GoToID(h.type, NListParam::CHANGE_SELECTED);
    feature.CoordSystem.GoToID(h.system, NListParam::CHANGE_SELECTED);
    feature.Side.GoToID(h.side, NListParam::CHANGE_SELECTED);
    feature.StartX.SetValue(h.startX);
    feature.StartY.SetValue(h.startY);
    feature.EndX.SetValue(h.endX);
    feature.EndY.SetValue(h.endY);
    feature.Diameter.SetValue(h.diameter);
    feature.Depth.SetValue(h.depth);
    // The depth type and its entry are derived from the signed depth: 0 gives type 0 with entry 0,
    // 1.5 gives type 1 with entry 1.5, and -0.8 gives type 2 with entry 0.8. ExpectSameDrill
    // compares all three, so the reader has to derive them in the same way.
    feature.UIDepthType.GoToID(h.depth == 0.0 ? 0 : (h.depth > 0.0 ? 1 : 2), NListParam::CHANGE_SELECTED);
    feature.UIDepthEntry.SetValue(std::fabs(h.depth));
    feature.AngleMode.GoToID(h.mode, NListParam::CHANGE_SELECTED);
    feature.Angle.SetDegrees(h.angle);
    feature.DrillTag.SetValue(h.tag);
    drill.InsertFeature(0, feature, false);
}

// Distances, diameter, depth and lateral angle are the same for every feature made here. Two
// features whose angles and rotation mirror each other are therefore full mirror images, which
// FillJob uses for a pair shared by both eyes.
void AddSideDrill(NJob::NSideDrill& sideDrill, int type, double start, double end, double rotation)
{
    NJob::NSideDrillFeature feature("", nullptr);
    feature.Type.GoToID(type, NListParam::CHANGE_SELECTED);
    feature.StartAngle.SetDegrees(start);
    feature.StartDistance.SetValue(2.0);
    feature.EndAngle.SetDegrees(end);
    feature.EndDistance.SetValue(2.5);
    feature.Diameter.SetValue(1.2);
    feature.Depth.SetValue(3.0);
    feature.LateralAngle.SetDegrees(5.0);
    feature.RotationalAngle.SetDegrees(rotation);
    sideDrill.InsertFeature(0, feature);
}

// Adds a segment by hand: the count is raised, the segment is appended, its angles are filled in,
// and UpdateNumSegments runs last, when count and vector agree again.
void AddEdgeAngleSegment(NJob::NEdgeAngle& edgeAngle, int type, double modifier, double start, double end)
{
    edgeAngle.NumSegments.SetValue(edgeAngle.NumSegments.GetValue() + 1);
    // The name is built before push_back runs, so size() is still the index of the new segment: 0
    // for the first one.
    edgeAngle.mSegments.push_back(new NJob::NEdgeAngleSegment(
        NJob::NEdgeAngle::NameSegment(static_cast<unsigned>(edgeAngle.mSegments.size())).c_str(),
        edgeAngle.GetGroup()));
    NJob::NEdgeAngleSegment& segment = *edgeAngle.mSegments.back();
    segment.Type.GoToID(type, NListParam::CHANGE_SELECTED);
    segment.Modifier.SetDegrees(modifier);
    // Each limit pair spans 10 degrees. With start 10 and end 80 the segment starts between 10 and
    // 20 and ends between 80 and 90.
    segment.StartAngleMin.SetDegrees(start);
    segment.StartAngleMax.SetDegrees(start + 10.0);
    segment.EndAngleMax.SetDegrees(end + 10.0);
    segment.EndAngleMin.SetDegrees(end);
    edgeAngle.UpdateNumSegments();
}

// A job with something in every record kind. The right frame trace runs from
// -170 degrees with uneven steps, so that binary formats carry negative angles;
// the left one is no mirror of it; the shelf trace is evenly spaced and only on
// the right, so the reader gives the left eye its mirror image.
void FillJob(Job& job)
{
    // 73 points step by about 4.93 degrees, and the sine shifts each by up to 0.37, so the angles
    // have to be sent too. The radii stay between 21.12 and 29.13, well inside the range a frame
    // trace accepts, and 0.1234 keeps them off whole hundredths.
    SetTrace(
        job.right.edgeTrace, 73, [](int i, int n) { return -170.0 + 360.0 * i / n + 0.37 * std::sin(i); },
        [](double a) { return 25.0 + 4.0 * std::cos(2.0 * a * M_PI / 180.0) + 0.1234; });
    // Another point count, another wobble and another radius curve than the right eye, so traces
    // given to the wrong eye cannot pass.
    SetTrace(
        job.left.edgeTrace, 50, [](int i, int n) { return 360.0 * i / n + 0.2 * std::cos(3.0 * i); },
        [](double a) { return 22.0 + 3.0 * std::sin(a * M_PI / 180.0) + 0.0049; });
    // 36 points give exact steps of 10 degrees starting at 0, the one arrangement that is written
    // without angle records.
    SetTrace(
        job.right.shelfTrace, 36, [](int i, int n) { return 360.0 * i / n; },
        [](double a) { return 24.0 + std::cos(a * M_PI / 180.0); });

    // The first segment of each eye forms a mirrored pair: 10 to 90 degrees on the right reflects
    // to 90 to 170 on the left. The second segments, 200 to 250 and 300 to 330.25, have no partner
    // and belong to one eye.
    job.right.style.InsertSegment(0, Segment(4, 10.0, 90.0));
    job.right.style.InsertSegment(0, Segment(2, 200.0, 250.0));
    job.left.style.InsertSegment(0, Segment(4, 90.0, 170.0));
    job.left.style.InsertSegment(0, Segment(3, 300.0, 330.25));

    using F = NJob::NDrillFeature;
    // This hole at x 10 and the first left one at x -10 are mirror images with the same y,
    // diameter and depth, so one record can serve both eyes. ExpectSameJob expects such a pair to
    // be read back as linked.
    AddHole(job.right.drill,
            {F::TYPE_HOLE, F::COORD_CENTER, F::SIDE_NONE, 10, 5, 10, 5, 2.5, 0, F::ANGLE_MODE_FRONT, 0, 0});
    // A slot on the right eye alone, with a positive depth, an angle of its own and different
    // start and end points.
    AddHole(job.right.drill,
            {F::TYPE_SLOT, F::COORD_BOX, F::SIDE_NASAL, 3, -2, 6, -2, 1.2, 1.5, F::ANGLE_MODE_ANGLE, 12.5, 1});
    AddHole(job.left.drill,
            {F::TYPE_HOLE, F::COORD_CENTER, F::SIDE_NONE, -10, 5, -10, 5, 2.5, 0, F::ANGLE_MODE_FRONT, 0, 0});
    // The left eye's own hole has a negative depth, which covers the third depth type.
    AddHole(job.left.drill,
            {F::TYPE_HOLE, F::COORD_EDGE, F::SIDE_TEMPORAL, 2, 4, 2, 4, 1.0, -0.8, F::ANGLE_MODE_BACK, 0, 2});

    // Mirrors the left feature below: 80 and 85 degrees reflect to 100 and 95, and the rotation
    // changes from 10 to -10. The second right feature has no partner.
    AddSideDrill(job.right.sideDrill, 1, 80.0, 85.0, 10.0);
    AddSideDrill(job.right.sideDrill, 2, 250.0, 260.0, 0.0);
    AddSideDrill(job.left.sideDrill, 1, 100.0, 95.0, -10.0);

    // The values differ between the eyes and set high bits. Swapped eyes show up, and so does a
    // reader that keeps 16 bits, since 0x100000 lies above them.
    job.rightLens.Type.SetValue(2 + 0x100 + 0x4000);
    job.leftLens.Type.SetValue(1 + 0x100000 + 0x200000);
    job.rightLens.TIND.SetValue(1.6);
    job.leftLens.TIND.SetValue(1.5);
    job.status.SetValue(0);
    job.statusText.SetValue("OK");
    // The four position types are chosen to differ between the lenses, for the bevel as well as
    // the shelf, so that a mix-up of eyes is noticed.
    job.rightLens.BevelPosition.Type.GoToID(NJob::NBevel::POSITION_CENTER, NListParam::CHANGE_SELECTED);
    job.leftLens.BevelPosition.Type.GoToID(NJob::NBevel::POSITION_FIXED, NListParam::CHANGE_SELECTED);
    job.rightLens.ShelfPostion.Type.GoToID(NJob::NBevel::POSITION_BEVEL, NListParam::CHANGE_SELECTED);
    job.leftLens.ShelfPostion.Type.GoToID(NJob::NBevel::POSITION_BASE, NListParam::CHANGE_SELECTED);
    // The bevel's edge angle and the groove angle's type are set on the right lens alone, yet
    // ExpectSameJob looks for them on both lenses after reading.
    job.rightLens.BevelPosition.EdgeAngle.Type.GoToID(NJob::NEdgeAngle::TYPE_FIXED, NListParam::CHANGE_SELECTED);
    job.rightLens.BevelPosition.EdgeAngle.Modifier.SetDegrees(12.5);
    job.rightLens.GrooveAngle.Type.GoToID(NJob::NEdgeAngle::TYPE_DYNAMIC, NListParam::CHANGE_SELECTED);
    // The groove segments, unlike the type above, are kept for each lens: a fixed one of 15
    // degrees on the right and a dynamic one on the left.
    AddEdgeAngleSegment(job.rightLens.GrooveAngle, NJob::NEdgeAngle::TYPE_FIXED, 15.0, 10.0, 80.0);
    AddEdgeAngleSegment(job.leftLens.GrooveAngle, NJob::NEdgeAngle::TYPE_DYNAMIC, 0.0, 100.0, 170.0);
}

double AngleDifference(double a, double b)
{
    // The remainder is taken to the nearest whole turn, so the result lies between -180 and 180.
    // Angles of -170 and 190 differ by 0, and 359.999 against 0.001 gives -0.002 instead of almost
    // 360.
    return std::remainder(a - b, 360.0);
}

void ExpectSameTrace(const NJob::NShape& read, const NJob::NShape& sent, double tolerance)
{
    // A failed ASSERT leaves this helper but not the test that called it. It keeps the loop from
    // indexing points that the read trace does not have.
    ASSERT_EQ(read.GetNumPoints(), sent.GetNumPoints());
    for (int i = 0; i < sent.GetNumPoints(); ++i)
    {
        const NJob::NShapePoint& a = *read.mPoints[i];
        const NJob::NShapePoint& b = *sent.mPoints[i];
        EXPECT_NEAR(a.R.GetValue(), b.R.GetValue(), tolerance) << "point " << i;
        // Compared modulo a full turn, because the same direction may come back as a negative
        // angle or as one above 180.
        EXPECT_NEAR(AngleDifference(a.A.GetDegrees(), b.A.GetDegrees()), 0.0, tolerance) << "point " << i;
        EXPECT_TRUE(a.R.IsValid() && a.A.IsValid()) << "point " << i;
    }
}

// The tolerance of 1e-9 means style angles may lose nothing on the way, unlike the trace points.
// FillJob's 330.25 has to return with both decimals.
void ExpectSameStyle(const NJob::NEdgeStyle& read, const NJob::NEdgeStyle& expected)
{
    ASSERT_EQ(read.NumSegments.GetValue(), expected.NumSegments.GetValue());
    for (int i = 0; i < expected.NumSegments.GetValue(); ++i)
    {
        EXPECT_EQ(read[i].Type.GetId(), expected[i].Type.GetId()) << i;
        EXPECT_NEAR(read[i].StartAngle.GetDegrees(), expected[i].StartAngle.GetDegrees(), 1e-9) << i;
        EXPECT_NEAR(read[i].EndAngle.GetDegrees(), expected[i].EndAngle.GetDegrees(), 1e-9) << i;
    }
}

// The linked flags come from the caller, one for each expected feature in order, and are not taken
// from the expected drill. The vector must be at least as long as the feature list.
void ExpectSameDrill(const NJob::NDrill& read, const NJob::NDrill& expected, const std::vector<bool>& linked)
{
    ASSERT_EQ(read.NumFeatures.GetValue(), expected.NumFeatures.GetValue());
    for (int i = 0; i < expected.NumFeatures.GetValue(); ++i)
    {
        const NJob::NDrillFeature& a = *read.mFeatures[i];
        const NJob::NDrillFeature& b = *expected.mFeatures[i];
        // The members of a braced list must share one type, so the list parameters are compared
        // here, the numbers in the next loop and the angle by itself. Pointers avoid copying the
        // parameters.
        for (const auto& pair : {std::make_pair(&a.Type, &b.Type), std::make_pair(&a.CoordSystem, &b.CoordSystem),
                                 std::make_pair(&a.Side, &b.Side), std::make_pair(&a.UIDepthType, &b.UIDepthType),
                                 std::make_pair(&a.AngleMode, &b.AngleMode)})
            EXPECT_EQ(pair.first->GetId(), pair.second->GetId()) << pair.first->GetName() << " of feature " << i;
        for (const auto& pair : {std::make_pair(&a.StartX, &b.StartX), std::make_pair(&a.StartY, &b.StartY),
                                 std::make_pair(&a.EndX, &b.EndX), std::make_pair(&a.EndY, &b.EndY),
                                 std::make_pair(&a.Diameter, &b.Diameter), std::make_pair(&a.Depth, &b.Depth),
                                 std::make_pair(&a.UIDepthEntry, &b.UIDepthEntry)})
        {
            EXPECT_NEAR(pair.first->GetValue(), pair.second->GetValue(), 1e-9) << pair.first->GetName() << " " << i;
            // A parameter can hold the right number and still be flagged invalid, so the flag is
            // checked as well.
            EXPECT_TRUE(pair.first->IsValid()) << pair.first->GetName() << " " << i;
        }
        EXPECT_NEAR(a.Angle.GetDegrees(), b.Angle.GetDegrees(), 1e-9) << i;
        EXPECT_EQ(a.DrillTag.GetValue(), b.DrillTag.GetValue()) << i;
        EXPECT_EQ(a.Linked.GetValue(), linked[i]) << i;
    }
}

void ExpectSameSideDrill(const NJob::NSideDrill& read, const NJob::NSideDrill& expected)
{
    ASSERT_EQ(read.NumFeatures.GetValue(), expected.NumFeatures.GetValue());
    for (int i = 0; i < expected.NumFeatures.GetValue(); ++i)
    {
        const NJob::NSideDrillFeature& a = *read.mFeatures[i];
        const NJob::NSideDrillFeature& b = *expected.mFeatures[i];
        EXPECT_EQ(a.Type.GetId(), b.Type.GetId());
        for (const auto& pair :
             {std::make_pair(&a.StartAngle, &b.StartAngle), std::make_pair(&a.EndAngle, &b.EndAngle),
              std::make_pair(&a.LateralAngle, &b.LateralAngle), std::make_pair(&a.RotationalAngle, &b.RotationalAngle)})
            EXPECT_NEAR(pair.first->GetDegrees(), pair.second->GetDegrees(), 1e-9) << pair.first->GetName() << " " << i;
        // Lengths have to match to within the last few bits, while the angles above are allowed
        // 1e-9.
        for (const auto& pair :
             {std::make_pair(&a.StartDistance, &b.StartDistance), std::make_pair(&a.EndDistance, &b.EndDistance),
              std::make_pair(&a.Diameter, &b.Diameter), std::make_pair(&a.Depth, &b.Depth)})
            EXPECT_DOUBLE_EQ(pair.first->GetValue(), pair.second->GetValue()) << pair.first->GetName() << " " << i;
    }
}

// Compares the segments alone. The type of the edge angle itself is checked by ExpectSameJob.
void ExpectSameEdgeAngle(const NJob::NEdgeAngle& read, const NJob::NEdgeAngle& sent)
{
    ASSERT_EQ(read.NumSegments.GetValue(), sent.NumSegments.GetValue());
    for (int i = 0; i < sent.NumSegments.GetValue(); ++i)
    {
        const NJob::NEdgeAngleSegment& a = *read.mSegments[i];
        const NJob::NEdgeAngleSegment& b = *sent.mSegments[i];
        EXPECT_EQ(a.Type.GetId(), b.Type.GetId());
        for (const auto& pair :
             {std::make_pair(&a.Modifier, &b.Modifier), std::make_pair(&a.StartAngleMin, &b.StartAngleMin),
              std::make_pair(&a.StartAngleMax, &b.StartAngleMax), std::make_pair(&a.EndAngleMax, &b.EndAngleMax),
              std::make_pair(&a.EndAngleMin, &b.EndAngleMin)})
            EXPECT_NEAR(pair.first->GetDegrees(), pair.second->GetDegrees(), 1e-9) << pair.first->GetName();
    }
}

// The left eye as the receiver builds it from "B" records and the left-only ones.
struct ExpectedLeft
{
    explicit ExpectedLeft(const Job& sent) : eye("Expected")
    {
        // Flips a copy, since the sent job must stay as it was for later comparisons. The right
        // segment of 10 to 90 degrees becomes the left one between 90 and 170.
        NJob::NEdgeStyleSegment groove(sent.right.style[0]);
        groove.FlipSegment();
        eye.style.InsertSegment(0, groove);
        // Index 1 is the segment that FillJob gave to the left eye alone. It follows the mirrored
        // one, and ExpectSameStyle compares by position.
        eye.style.InsertSegment(0, sent.left.style[1]);
        // The same order holds for the drill: the mirrored hole first, then the left eye's own,
        // matching the linked flags true and false in ExpectSameJob.
        eye.drill.AddFlippedFeature(sent.right.drill[0], false);
        eye.drill.InsertFeature(0, sent.left.drill[1], false);
        NJob::NSideDrillFeature side(sent.right.sideDrill[0]);
        side.FlipFeature();
        eye.sideDrill.InsertFeature(0, side);
    }
    Eye eye;
};

void ExpectSameJob(const Job& read, const Job& sent)
{
    ExpectSameTrace(read.right.edgeTrace, sent.right.edgeTrace, HUNDREDTH);
    ExpectSameTrace(read.left.edgeTrace, sent.left.edgeTrace, HUNDREDTH);
    ExpectSameTrace(read.right.shelfTrace, sent.right.shelfTrace, HUNDREDTH);
    // The mirror is built from the shelf that was read, not from the one sent. Both sides then
    // hold the same rounded values and can be compared at 1e-9 instead of half a hundredth.
    NJob::NShape mirrored("Mirrored", nullptr);
    mirrored = read.right.shelfTrace;
    // The axis is given in radians: half of pi is 90 degrees, the vertical, so an angle a moves to
    // 180 - a.
    mirrored.FlipPoints(NAngle(M_PI / 2.0));
    ExpectSameTrace(read.left.shelfTrace, mirrored, 1e-9);
    EXPECT_TRUE(read.right.received.GetValue());
    EXPECT_TRUE(read.left.received.GetValue());

    const ExpectedLeft left(sent);
    ExpectSameStyle(read.right.style, sent.right.style);
    ExpectSameStyle(read.left.style, left.eye.style);
    // The first feature of each eye came from the shared record and is linked; the second belongs
    // to one eye and is not.
    ExpectSameDrill(read.right.drill, sent.right.drill, {true, false});
    ExpectSameDrill(read.left.drill, left.eye.drill, {true, false});
    ExpectSameSideDrill(read.right.sideDrill, sent.right.sideDrill);
    ExpectSameSideDrill(read.left.sideDrill, left.eye.sideDrill);

    EXPECT_EQ(read.rightLens.Type.GetValue(), sent.rightLens.Type.GetValue());
    EXPECT_EQ(read.leftLens.Type.GetValue(), sent.leftLens.Type.GetValue());
    EXPECT_DOUBLE_EQ(read.rightLens.TIND.GetValue(), 1.6);
    EXPECT_DOUBLE_EQ(read.leftLens.TIND.GetValue(), 1.5);
    EXPECT_EQ(read.status.GetValue(), 0);
    EXPECT_EQ(read.statusText.GetValue(), "OK");
    EXPECT_EQ(read.rightLens.BevelPosition.Type.GetId(), NJob::NBevel::POSITION_CENTER);
    EXPECT_EQ(read.leftLens.BevelPosition.Type.GetId(), NJob::NBevel::POSITION_FIXED);
    EXPECT_EQ(read.rightLens.ShelfPostion.Type.GetId(), NJob::NBevel::POSITION_BEVEL);
    EXPECT_EQ(read.leftLens.ShelfPostion.Type.GetId(), NJob::NBevel::POSITION_BASE);
    // Both lenses are checked against the values that FillJob set on the right one.
    for (const NJob::NLens* lens : {&read.rightLens, &read.leftLens})
    {
        EXPECT_EQ(lens->BevelPosition.EdgeAngle.Type.GetId(), NJob::NEdgeAngle::TYPE_FIXED);
        EXPECT_NEAR(lens->BevelPosition.EdgeAngle.Modifier.GetDegrees(), 12.5, 1e-9);
        EXPECT_EQ(lens->GrooveAngle.Type.GetId(), NJob::NEdgeAngle::TYPE_DYNAMIC);
    }
    ExpectSameEdgeAngle(read.rightLens.GrooveAngle, sent.rightLens.GrooveAngle);
    ExpectSameEdgeAngle(read.leftLens.GrooveAngle, sent.leftLens.GrooveAngle);
}
} // namespace

// Sends one job through all four trace formats. Each pass writes a packet, receives it as a frame,
// reads it into a new job, then stores the packet as a file and reads that into another new job,
// so no value can linger from an earlier step.
TEST(RoundTripTest, EveryTraceFormatThroughAFrameAndAJobFile)
{
    Job sent;
    FillJob(sent);
    for (int format = 1; format <= 4; ++format)
    {
        SCOPED_TRACE("trace format " + std::to_string(format));
        NDcsPacket written;
        WriteJob(written, sent, format);
        // The frame traces are uneven, so their angles have to be in the packet.
        EXPECT_NE(written.findRecord("A"), nullptr);
        ASSERT_NE(written.findRecord("S"), nullptr);
        // The evenly spaced shelf travels without angles.
        EXPECT_EQ(written.findRecord("SA"), nullptr);

        NDcsPacket received;
        Receive(received, written.ToFrame());
        ASSERT_TRUE(received.IsValid());
        Job fromLink;
        ReadJob(received, fromLink);
        ExpectSameJob(fromLink, sent);

        TempFolder folder;
        // The file is written from the received packet, so its contents have already passed
        // through the frame once.
        received.WritePacket(folder.Path("job.job"), false);
        NDcsPacket file;
        file.ReadPacket(folder.Path("job.job"));
        Job fromFile;
        ReadJob(file, fromFile);
        ExpectSameJob(fromFile, sent);
    }
}
