// Trace geometry: point update, derived values, normalisation, mirroring,
// resizing, edge X, spacing, segment intersection and the job check.
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "NSetupGroup.h"
#include "NShape.h"

using JobTest::AddCircle;
using JobTest::ChildNames;
using JobTest::PI;
using JobTest::PolygonPerimeter;
using JobTest::Rad;
using JobTest::ThrownId;
using NJob::NShape;
using NJob::NShapePoint;

namespace
{

// Every test runs on a new fixture object, so each starts with an empty "RightLens" group, and
// counts or lists of its children hold just what that test added.
class ShapeTest : public ::testing::Test
{
protected:
    // Appends a point given by radius and angle (degrees).
    static void AddPolar(NShape& shape, double r, double degrees)
    {
        // InsertPoint takes X and Y, so the point has to derive its radius and angle back from
        // them. An angle of 400 degrees arrives as the same position as 40, which is why a test
        // that needs the larger number sets A afterwards.
        shape.InsertPoint(NShape::APPEND_INDEX, r * std::cos(Rad(degrees)), r * std::sin(Rad(degrees)), 0.0);
    }

    // Keeps the list order, so a comparison with expected angles checks the sequence of the points
    // as well as their values.
    static std::vector<double> AnglesInDegrees(const NShape& shape)
    {
        std::vector<double> degrees;
        for (const NShapePoint* point : shape.mPoints)
            degrees.push_back(point->A.GetDegrees());
        return degrees;
    }

    // Traces created in a test body are destroyed before this member, so their groups can still be
    // taken out of it.
    NSetupGroup lens{"RightLens"};
};

TEST_F(ShapeTest, PointKeepsPolarAndCartesianValuesInStep)
{
    NShapePoint point("Point0", nullptr);
    // No value has been set yet, and the check reports the radius first.
    EXPECT_EQ(ThrownId([&] { point.GetValidCheck().Run(16); }), "NShapePoint/ERR_R_INVALID");

    point.X.SetValue(3.0);
    point.Y.SetValue(4.0);
    EXPECT_DOUBLE_EQ(point.R.GetValue(), 5.0);
    EXPECT_DOUBLE_EQ(point.A.GetValue(), std::atan2(4.0, 3.0));
    // 21 is 16 + 4 + 1, the mask bits under which the job check tests below also find invalid
    // point values.
    EXPECT_EQ(ThrownId([&] { point.GetValidCheck().Run(21); }), "");

    // A new radius keeps the angle: doubling 5 to 10 turns (3, 4) into (6, 8).
    point.R.SetValue(10.0);
    EXPECT_NEAR(point.X.GetValue(), 6.0, 1e-12);
    EXPECT_NEAR(point.Y.GetValue(), 8.0, 1e-12);
    // A new angle keeps the radius, so the point moves to (0, 10). The tolerance is needed because
    // the cosine of a floating-point pi / 2 is not exactly zero.
    point.A.SetRadians(PI / 2);
    EXPECT_NEAR(point.X.GetValue(), 0.0, 1e-12);
    EXPECT_NEAR(point.Y.GetValue(), 10.0, 1e-12);
    point.Z.SetValue(2.0);
    // The radius is measured in the X-Y plane only; with Z = 2 included it would read about 10.2.
    EXPECT_DOUBLE_EQ(point.R.GetValue(), 10.0);
}

TEST_F(ShapeTest, PointGroupIsRegisteredAndRemovedWithThePoint)
{
    {
        NShapePoint point("Point7", &lens);
        ASSERT_EQ(lens.GetGroup("Point7"), point.GetGroup());
        EXPECT_EQ(point.GetGroup()->mParams.size(), 5u);
    }
    // The group went with the point at the end of the scope; an entry left behind would be a
    // dangling pointer in the parent's list.
    EXPECT_EQ(lens.GetGroup("Point7"), nullptr);
}

// Traces and points under one parent may share a name (a right and a left
// "EdgeTrace" under the tray); each takes out exactly its own group when it goes.
TEST_F(ShapeTest, DestroyedTraceOrPointTakesOutItsOwnGroup)
{
    NSetupGroup sibling("Sibling");
    auto first = std::make_unique<NShape>("EdgeTrace", &lens);
    // Put by hand between the two trace groups, so the list reads first, sibling, second, and
    // taking out the wrong one of two equal names shows.
    lens.mGroups.push_back(&sibling);
    {
        NShape second("EdgeTrace", &lens);
        AddCircle(second, 20.0, 36);
        // The 36 points register under their trace's own group, so the parent counts only two
        // traces and the sibling.
        ASSERT_EQ(lens.mGroups.size(), 3u);
    }
    // Compares addresses, since a lookup by name could not tell the two "EdgeTrace" groups apart.
    EXPECT_EQ(lens.mGroups, (std::vector<NSetupGroup*>{first->GetGroup(), &sibling}));
    AddCircle(*first, 20.0, 36);
    first.reset();
    EXPECT_EQ(lens.mGroups, (std::vector<NSetupGroup*>{&sibling}));

    NShapePoint point1("Point1", &lens);
    {
        NShapePoint other("Point1", &lens);
    }
    EXPECT_EQ(lens.mGroups, (std::vector<NSetupGroup*>{&sibling, point1.GetGroup()}));
}

TEST_F(ShapeTest, CircleHasClosedFormBoxCircumferenceAndDiameter)
{
    NShape shape("EdgeTrace", &lens);
    AddCircle(shape, 25.0, 360);
    shape.Recalculate();
    EXPECT_FALSE(shape.mNeedsRecalculate);
    EXPECT_NEAR(shape.mBoxWidth, 50.0, 1e-9);
    EXPECT_NEAR(shape.mBoxHeight, 50.0, 1e-9);
    // A regular polygon of 360 corners on this circle measures 720 * 25 * sin(0.5 degrees), about
    // 157.078. That is some 0.002 short of the circle's 157.080, hence the wider 0.01 in the next
    // check.
    EXPECT_NEAR(shape.mCircumference, PolygonPerimeter(25.0, 360), 1e-9);
    EXPECT_NEAR(shape.mCircumference, 2 * PI * 25.0, 0.01);
    EXPECT_DOUBLE_EQ(shape.mCircumference3D, shape.mCircumference);
    EXPECT_NEAR(shape.mMaxDiameter, 50.0, 1e-9);
    EXPECT_NEAR(shape.mCenterX, 0.0, 1e-9);
    EXPECT_NEAR(shape.mCenterY, 0.0, 1e-9);
    EXPECT_NEAR(shape.A.GetValue(), 50.0, 1e-9);
    EXPECT_NEAR(shape.B.GetValue(), 50.0, 1e-9);
    EXPECT_NEAR(shape.C.GetValue(), shape.mCircumference, 1e-12);
    EXPECT_EQ(shape.A.GetUILabel(), "A:");
    EXPECT_EQ(shape.GetGroup()->mParams.size(), 1u); // NumPoints only
}

TEST_F(ShapeTest, BoxAlwaysContainsTheOrigin)
{
    NShape right("EdgeTrace", &lens);
    right.InsertPoint(NShape::APPEND_INDEX, 10.0, 5.0, 0.0);
    right.InsertPoint(NShape::APPEND_INDEX, 20.0, 5.0, 0.0);
    right.InsertPoint(NShape::APPEND_INDEX, 20.0, -5.0, 0.0);
    right.Recalculate();
    // The points span X 10 to 20, but the box starts from the origin, so its width is 20 and not
    // 10. Code that reads the box must not take it for the tight extent of the points.
    EXPECT_DOUBLE_EQ(right.mMinX, 0.0);
    EXPECT_DOUBLE_EQ(right.mBoxWidth, right.mMaxX);
    EXPECT_DOUBLE_EQ(right.mMaxX, 20.0);

    NShape single("ShelfTrace", &lens);
    single.InsertPoint(NShape::APPEND_INDEX, -7.0, 2.0, 1.0);
    single.Recalculate();
    EXPECT_DOUBLE_EQ(single.mCircumference, 0.0);
    // The one point at X = -7 and the origin make a box 7 wide.
    EXPECT_DOUBLE_EQ(single.mBoxWidth, 7.0);
}

TEST_F(ShapeTest, RecalculatingAnEmptyTraceKeepsTheDerivedValues)
{
    NShape shape("EdgeTrace", &lens);
    AddCircle(shape, 10.0, 8);
    shape.Recalculate();
    const double width = shape.mBoxWidth;
    const double circumference = shape.mCircumference;
    shape.ClearPoints();
    EXPECT_TRUE(shape.mNeedsRecalculate);
    shape.Recalculate();
    EXPECT_FALSE(shape.mNeedsRecalculate);
    // With no points, Recalculate clears the flag but leaves the last results in place. A cleared
    // flag therefore doesn't prove that the derived values describe the present points.
    EXPECT_EQ(shape.mBoxWidth, width);
    EXPECT_EQ(shape.mCircumference, circumference);
    EXPECT_EQ(shape.NumPoints.GetValue(), 0);
}

TEST_F(ShapeTest, NormalisationRunsCounterclockwiseFromTheSmallestAngle)
{
    struct Case
    {
        std::vector<double> in;       // degrees, in list order
        std::vector<double> expected; // degrees after normalisation
    };
    // The second list already runs counterclockwise, so only its start changes: 350 goes to the
    // end and 10 comes first. In the last one 400 wraps to 40, which is the smallest angle
    // already, so the order stays.
    const Case cases[] = {
        {{0, 270, 180, 90}, {0, 90, 180, 270}},     // clockwise: reversed
        {{350, 10, 100, 200}, {10, 100, 200, 350}}, // starts at the 10 degree point
        {{-90, 0, 90, 180}, {0, 90, 180, 270}},     // wrapped into [0, 360)
        {{400, 100, 200}, {40, 100, 200}},
    };
    for (const Case& c : cases)
    {
        NShape shape("EdgeTrace", &lens);
        for (double a : c.in)
            AddPolar(shape, 20.0, a);
        // Angles beyond one turn are given directly, as a reader stores them.
        for (std::size_t i = 0; i < c.in.size(); ++i)
            shape.mPoints[i]->A.SetDegrees(c.in[i]);
        shape.NormalizePoints();
        const std::vector<double> got = AnglesInDegrees(shape);
        // Stops here on a wrong count, because the loop below uses the same index in both lists.
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-9) << "case starting " << c.in[0] << ", point " << i;
    }
}

TEST_F(ShapeTest, FlipMirrorsEveryAngleToPiMinusIt)
{
    NShape shape("EdgeTrace", &lens);
    const double radii[] = {10, 20, 30, 40};
    const double angles[] = {30, 100, 200, 300};
    for (int i = 0; i < 4; ++i)
        AddPolar(shape, radii[i], angles[i]);

    // With pi / 2 each angle a becomes pi - a. For 200 and 300 degrees this gives -20 and -120,
    // which are wrapped to 340 and 240 before the sort.
    shape.FlipPoints(NAngle(PI / 2));

    // 30 -> 150, 100 -> 80, 200 -> 340, 300 -> 240; sorted from the smallest.
    const double expectedAngles[] = {80, 150, 240, 340};
    // Each radius travels with its point: 80 degrees came from 100 and brings 20 along. The four
    // radii differ so that a mix-up of points can't go unnoticed.
    const double expectedRadii[] = {20, 10, 40, 30};
    ASSERT_EQ(shape.GetNumPoints(), 4);
    for (int i = 0; i < 4; ++i)
    {
        const NShapePoint& p = shape[i];
        EXPECT_NEAR(p.A.GetDegrees(), expectedAngles[i], 1e-9) << i;
        EXPECT_NEAR(p.R.GetValue(), expectedRadii[i], 1e-9) << i;
        EXPECT_EQ(p.GetGroup()->GetName(), "Point" + std::to_string(i));
    }
    // The order of the child groups is kept apart from the order of the points, so it is checked
    // on its own.
    EXPECT_EQ(ChildNames(*shape.GetGroup()), (std::vector<std::string>{"Point0", "Point1", "Point2", "Point3"}));
    // X mirrored about the Y axis, Y kept.
    EXPECT_NEAR(shape[1].X.GetValue(), -10 * std::cos(Rad(30)), 1e-9);
    EXPECT_NEAR(shape[1].Y.GetValue(), 10 * std::sin(Rad(30)), 1e-9);
}

// Resizes one trace from another. The source stays the reference for every resize, so several
// calls in one test don't build on each other.
class ResizeTest : public ShapeTest
{
protected:
    void SetUp() override { shape.mSourceShape = &source; }

    // An ellipse with semi-axes a (X) and b (Y).
    void MakeEllipse(double a, double b, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // This is the ellipse's parameter, not the polar angle, so the points are not evenly
            // spaced by angle. With n a multiple of 4 they hit the ends of both axes, which makes
            // the box exactly 2a by 2b.
            const double t = 2 * PI * i / n;
            source.InsertPoint(NShape::APPEND_INDEX, a * std::cos(t), b * std::sin(t), 0.0);
        }
    }

    std::vector<double> SourceRadii()
    {
        std::vector<double> radii;
        for (const NShapePoint* point : source.mPoints)
            radii.push_back(point->R.GetValue());
        return radii;
    }

    void ExpectRadiiScaledBy(double ratio, double tolerance = 1e-9)
    {
        // In a helper, a failed ASSERT leaves only the helper; the calling test goes on.
        ASSERT_EQ(shape.GetNumPoints(), source.GetNumPoints());
        for (int i = 0; i < source.GetNumPoints(); ++i)
            EXPECT_NEAR(shape[i].R.GetValue(), source[i].R.GetValue() * ratio, tolerance) << i;
    }

    // Declared before shape and so destroyed after it: the pointer set in SetUp stays valid for as
    // long as shape lives.
    NShape source{"EdgeTrace", &lens};
    NShape shape{"EdgeShape", &lens};
};

TEST_F(ResizeTest, BoxChangeScalesRadiiFromTheSource)
{
    MakeEllipse(25.0, 20.0, 72); // 50 x 40 box
    source.mSide = 'L';
    // The 2 is added to the width: 52 / 50 = 1.04 scales the radii, so the height grows from 40 to
    // 41.6, not to 42.
    shape.Resize(2.0, NJob::SIZING_BOX);
    ExpectRadiiScaledBy(52.0 / 50.0);
    EXPECT_DOUBLE_EQ(shape.mResizeRatio, 52.0 / 50.0);
    EXPECT_NEAR(shape.mBoxWidth, 52.0, 1e-9);

    shape.mIsMoved = true;
    // A change of 0 goes back to the source's size, not to the 52 reached before. It also clears
    // mIsMoved.
    shape.Resize(0.0, NJob::SIZING_BOX);
    ExpectRadiiScaledBy(1.0);
    EXPECT_FALSE(shape.mIsMoved);
    EXPECT_EQ(shape.mSide, 'L');
}

TEST_F(ResizeTest, CircleFitsItsCircumferenceInOneRound)
{
    AddCircle(source, 25.0, 360);
    source.Recalculate();
    const double perimeter = source.mCircumference;
    shape.Resize(150.0, NJob::SIZING_BOX); // above 65: a circumference
    EXPECT_NEAR(shape.mCircumference, 150.0, 0.005);
    ExpectRadiiScaledBy(150.0 / perimeter, 1e-4);
    // After a circumference fit this is not the total scale: it reads 1 although the radii shrank
    // by about 0.955.
    EXPECT_DOUBLE_EQ(shape.mResizeRatio, 1.0);

    // A negative value counts from the source's circumference, about 157.08, and gives about
    // 156.08. Counting from the 150 fitted above would give 149.
    shape.Resize(-1.0, NJob::SIZING_CIRCUMFERENCE); // a change of the source's circumference
    EXPECT_NEAR(shape.mCircumference, perimeter - 1.0, 0.005);
}

TEST_F(ResizeTest, EllipseConvergesOverSeveralRounds)
{
    // The box is 60 x 30 and the circumference about 145.3, or 2.42 per unit of width against pi
    // for a circle. A correction reckoned for a circle therefore misses the target at first.
    MakeEllipse(30.0, 15.0, 360);
    shape.Resize(170.0, NJob::SIZING_CIRCUMFERENCE);
    EXPECT_NEAR(shape.mCircumference, 170.0, 0.005);
    // Only the size changes: the aspect ratio stays.
    EXPECT_NEAR(shape.mBoxWidth / shape.mBoxHeight, 2.0, 1e-9);
}

// A scale by one stores every radius again, which can change how one reads
// without anyone hearing of it (a value outside its limits marked valid): the
// derived values then follow the radii as they read afterwards.
TEST_F(ResizeTest, ScaleByOneThatChangesHowARadiusReadsDerivesAgain)
{
    AddCircle(source, 20.0, 36);
    // Stores 150 without the usual follow-up, and the next line marks it valid by hand, so the
    // source reads a radius that a normal store would reject.
    source[0].R.SetValue(150.0, false, nullptr, false, false);
    source[0].R.SetValid(true);
    shape.Resize(0.0, NJob::SIZING_BOX);
    EXPECT_DOUBLE_EQ(shape.mResizeRatio, 1.0);
    EXPECT_FALSE(shape[0].R.IsValid());
    // Had the 150 still counted, the distance to the opposite point would be 150 + 20 = 170.
    EXPECT_NEAR(shape.mMaxDiameter, 40.0, 1e-9);
}

TEST_F(ResizeTest, TargetBeyondANinetyMillimetreCircleLeavesTheSource)
{
    AddCircle(source, 20.0, 90);
    // 90 * pi is about 282.743, so this target is just above the limit. Unlike a fit that can't
    // converge, it raises no error and the radii equal the source's.
    shape.Resize(282.75, NJob::SIZING_CIRCUMFERENCE);
    ExpectRadiiScaledBy(1.0);
}

// A resize that an observer of the box starts on another trace, on the same
// thread while the first one works its values out, leaves both right.
TEST_F(ResizeTest, AResizeStartedByAnObserverDuringAnotherLeavesBothRight)
{
    NShape otherSource{"EdgeTrace", &lens};
    NShape other{"EdgeShape", &lens};
    other.mSourceShape = &otherSource;
    AddCircle(otherSource, 10.0, 36);
    MakeEllipse(25.0, 20.0, 72); // 50 x 40 box
    struct ResizeOther : NObserver
    {
        NShape* trace = nullptr;
        int heard = 0;
        void UpdateObserver(NObservable*, void*) override
        {
            // Only the first notification starts the inner resize; later ones are just counted.
            if (heard++ == 0)
                trace->Resize(2.0, NJob::SIZING_BOX);
        }
    } resizer;
    resizer.trace = &other;
    shape.A.AddObserver(&resizer);
    shape.Resize(2.0, NJob::SIZING_BOX);
    // The observer is a local while shape belongs to the fixture and outlives it, so it must be
    // taken off before the test ends.
    shape.A.RemoveObserver(&resizer);

    // Without a notification the inner resize never ran, and the checks below would prove nothing
    // about nesting.
    ASSERT_GT(resizer.heard, 0);
    ExpectRadiiScaledBy(52.0 / 50.0);
    EXPECT_NEAR(shape.mBoxWidth, 52.0, 1e-9);
    ASSERT_EQ(other.GetNumPoints(), 36);
    // A circle of radius 10 has a box 20 wide; adding 2 gives a ratio of 1.1 and radii of 11.
    for (int i = 0; i < 36; ++i)
        EXPECT_NEAR(other[i].R.GetValue(), 11.0, 1e-9) << i;
}

TEST_F(ResizeTest, FitThatCannotConvergeFailsAndKeepsTheRadii)
{
    struct Case
    {
        double width, height, target;
    };
    const Case cases[] = {
        {4.0, 60.0, 150.0},   // circumference far above 2 pi times the width: diverges
        {50.0, 40.0, -500.0}, // a change below zero size: no positive ratio
    };
    for (const Case& c : cases)
    {
        source.ClearPoints();
        MakeEllipse(c.width / 2, c.height / 2, 72);
        // Taken before the call, so the comparison would also notice a failed fit that altered the
        // source.
        const std::vector<double> before = SourceRadii();
        // For the 50 x 40 ellipse the circumference is about 141.8, so a change of -500 asks for a
        // negative length.
        EXPECT_EQ(ThrownId([&] { shape.Resize(c.target, NJob::SIZING_CIRCUMFERENCE); }),
                  "NShape/ERR_SHAPE_CIRCUM_NO_FIT")
            << c.width << " x " << c.height;
        ASSERT_EQ(shape.GetNumPoints(), 72);
        for (int i = 0; i < 72; ++i)
        {
            EXPECT_NEAR(shape[i].R.GetValue(), before[i], 1e-9);
            EXPECT_TRUE(std::isfinite(shape[i].X.GetValue()));
        }
    }
}

TEST_F(ShapeTest, EdgeXAtAHeightFollowsTheSide)
{
    NShape shape("EdgeShape", &lens);
    AddCircle(shape, 20.0, 720);
    const double y = 12.0;
    // Gives 16 for radius 20 at height 12. Side 1 lies at +16 for 'R' and at -16 for 'L', side 2
    // opposite; another letter or side number yields 0.
    const double x = std::sqrt(20.0 * 20.0 - y * y);
    struct Case
    {
        char letter;
        unsigned int side;
        double expected;
    };
    const Case cases[] = {
        {'R', 1, x}, {'R', 2, -x}, {'L', 1, -x}, {'L', 2, x}, {'X', 1, 0.0}, {'R', 3, 0.0},
    };
    for (const Case& c : cases)
    {
        shape.mSide = c.letter;
        EXPECT_NEAR(shape.GetXAtY(y, c.side), c.expected, 0.01) << c.letter << c.side;
    }
    shape.mSide = 'R';
    // The answer for "no edge here" is 0.0, which a caller can't tell from an edge that really
    // lies at X = 0.
    EXPECT_EQ(shape.GetXAtY(25.0, 1), 0.0); // above the trace

    NShape empty("EdgeShape", &lens);
    EXPECT_EQ(empty.GetXAtY(0.0, 1), 0.0);
}

TEST_F(ShapeTest, FlatSegmentAtTheAskedHeightGivesTheCornerNotNaN)
{
    // A square whose first segment (from the last point to the first) is the flat
    // top edge. X and Y are stored as given, without the round trip through R and
    // A, so the flat edges are exactly flat.
    NShape shape("EdgeShape", &lens);
    const double corners[][2] = {{-10.0, 10.0}, {-10.0, -10.0}, {10.0, -10.0}, {10.0, 10.0}};
    for (const auto& corner : corners)
    {
        shape.InsertPoint(NShape::APPEND_INDEX, 1.0, 1.0, 0.0);
        NShapePoint& point = shape[shape.GetNumPoints() - 1];
        point.X.SetValue(corner[0], false, nullptr, false);
        point.Y.SetValue(corner[1], false, nullptr, false);
    }
    for (double y : {10.0, -10.0})
    {
        // Both ends of the flat edge have the asked Y, so interpolating along it would divide zero
        // by zero. mSide is not set here, so the results also show that a new trace behaves as
        // 'R'.
        EXPECT_DOUBLE_EQ(shape.GetXAtY(y, 1), 10.0) << y;
        EXPECT_DOUBLE_EQ(shape.GetXAtY(y, 2), -10.0) << y;
    }
    // A trace that is one flat line has no edge at all.
    NShape flat("EdgeShape", &lens);
    for (double x : {-5.0, 5.0})
    {
        flat.InsertPoint(NShape::APPEND_INDEX, 1.0, 1.0, 0.0);
        // Only X is replaced; both points keep Y = 1, the height asked for below.
        flat[flat.GetNumPoints() - 1].X.SetValue(x, false, nullptr, false);
    }
    EXPECT_EQ(flat.GetXAtY(1.0, 1), 0.0);
}

TEST_F(ShapeTest, EvenSpacingStartsAtZero)
{
    struct Case
    {
        std::vector<double> degrees;
        bool expected;
    };
    // In the second list just the first point is off, by 0.001 radians, and that is enough to
    // fail. A trace without points counts as evenly spaced.
    const Case cases[] = {
        {{0, 90, 180, 270}, true},
        {{0.001 * 180 / PI, 90, 180, 270}, false},
        {{0, 90, 200, 270}, false},
        {{}, true},
    };
    for (const Case& c : cases)
    {
        NShape shape("EdgeTrace", &lens);
        for (double a : c.degrees)
            AddPolar(shape, 10.0, a);
        EXPECT_EQ(shape.IsEvenlySpaced(), c.expected) << c.degrees.size();
    }

    // The steps use the stored angles: a point turned a further two rounds is
    // out of range (it reads as 0) but still one step from its neighbours.
    NShape shape("EdgeTrace", &lens);
    for (int i = 0; i < 8; ++i)
        AddPolar(shape, 10.0, 45.0 * i);
    shape[2].A.SetRadians(Rad(90.0 + 720.0));
    ASSERT_FALSE(shape[2].A.IsValid());
    EXPECT_TRUE(shape.IsEvenlySpaced());
}

TEST_F(ShapeTest, SegmentIntersection)
{
    struct Case
    {
        // Two end points of the first segment, then two of the second, each as X, Y. The first
        // case crosses (0,0)-(2,2) with (0,2)-(2,0) at (1, 1).
        double s[8];
        bool hit;
        double x, y; // outputs (NaN: left as they were)
    };
    const double untouched = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {{0, 0, 2, 2, 0, 2, 2, 0}, true, 1, 1},
        {{0, 0, 1, 0, 1, 0, 1, 1}, true, 1, 0},                  // touching at an end
        {{0, 0, 2, 0, 0, 1, 2, 1}, false, untouched, untouched}, // parallel
        {{0, 0, 1, 1, 3, 0, 3, 5}, false, 0, 0},                 // lines cross outside the segments
    };
    for (const Case& c : cases)
    {
        // 7 is no expected result, so it shows whether the call wrote to its outputs.
        double x = 7.0;
        double y = 7.0;
        EXPECT_EQ(NShape::LinesIntersect(c.s[0], c.s[1], c.s[2], c.s[3], c.s[4], c.s[5], c.s[6], c.s[7], x, y), c.hit);
        // A miss has two forms: parallel lines leave the outputs alone, while lines that meet
        // outside the segments, here at (3, 3), set them to 0. Only the return value tells whether
        // x and y hold a crossing.
        EXPECT_DOUBLE_EQ(x, std::isnan(c.x) ? 7.0 : c.x);
        EXPECT_DOUBLE_EQ(y, std::isnan(c.y) ? 7.0 : c.y);
    }
}

TEST_F(ShapeTest, JobCheckNeedsAnEdgeAndValidPoints)
{
    NShape shelf("ShelfShape", &lens);
    NShape edge("EdgeShape", &lens);
    // Neither trace has points; the shelf passes and the edge fails, so the group name decides
    // whether points are required.
    EXPECT_EQ(ThrownId([&] { shelf.CheckIsJobValid(16); }), "");
    EXPECT_EQ(ThrownId([&] { edge.CheckIsJobValid(16); }), "NShape/ERR_SHAPE_NOT_DEFINED");

    // The count has to be set first, as AllocateStorage creates as many blank points as NumPoints
    // says.
    edge.NumPoints.SetValue(2);
    edge.AllocateStorage();
    for (unsigned int mask : {16u, 4u, 1u})
        EXPECT_EQ(ThrownId([&] { edge.CheckIsJobValid(mask); }), "NShapePoint/ERR_R_INVALID") << mask;
    EXPECT_EQ(ThrownId([&] { edge.CheckIsJobValid(2); }), "");
    // One coordinate is enough to make a point valid: the radius and angle are derived with the
    // other at 0.
    edge[0].X.SetValue(5.0);
    edge[1].Y.SetValue(5.0);
    EXPECT_EQ(ThrownId([&] { edge.CheckIsJobValid(16); }), "");
}

TEST_F(ShapeTest, JobCheckOfATraceFindsWhatEachPointsListFinds)
{
    NShape edge("EdgeShape", &lens);
    edge.NumPoints.SetValue(1);
    edge.AllocateStorage();
    NShapePoint& point = edge[0];
    point.X.SetValue(3.0);
    point.Y.SetValue(4.0);
    // Holds references, so invalidating a case's parameter changes the point inside the trace.
    const struct
    {
        NDoubleParam& param;
        const char* id;
    } cases[] = {{point.R, "NShapePoint/ERR_R_INVALID"},
                 {point.A, "NShapePoint/ERR_A_INVALID"},
                 {point.X, "NShapePoint/ERR_X_INVALID"},
                 {point.Y, "NShapePoint/ERR_Y_INVALID"},
                 {point.Z, "NShapePoint/ERR_Z_INVALID"}};
    // Later parameters first, so that each case leaves the earlier ones valid.
    for (auto c = std::rbegin(cases); c != std::rend(cases); ++c)
    {
        // Stays invalid for the following cases. The check reports the first bad value in the
        // order R, A, X, Y, Z, so going backwards makes each new one the one reported.
        c->param.SetValid(false);
        for (unsigned int mask : {1u, 2u, 4u, 16u})
        {
            const std::string listed = ThrownId([&] { point.GetValidCheck().Run(mask); });
            EXPECT_EQ(ThrownId([&] { edge.CheckIsJobValid(mask); }), listed) << c->id << " " << mask;
            // Mask 2 selects none of these checks, so it passes even with all five values invalid.
            EXPECT_EQ(listed, mask == 2u ? "" : c->id) << mask;
        }
    }
}

TEST_F(ShapeTest, ExceptionCarriesTheEnglishText)
{
    NShape edge("EdgeShape", &lens);
    try
    {
        edge.CheckIsJobValid(16);
        // Reached only if the check lets the empty edge trace pass.
        FAIL() << "no exception";
    }
    catch (const NUtils::NWException& e)
    {
        EXPECT_NE(e.ToString().find("The shape has an unknown trace format"), std::string::npos) << e.ToString();
    }
}

} // namespace
