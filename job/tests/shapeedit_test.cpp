// Editing a trace: inserting, rotating, reading points at fractional positions,
// copying, allocating for a reader, and the limits on counts from outside.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "NSetupGroup.h"
#include "NShape.h"

using JobTest::AddCircle;
using JobTest::ChildNames;
using JobTest::ThrownId;
using NJob::NShape;
using NJob::NShapePoint;

namespace
{

std::array<const NDoubleParam*, 5> Params(const NShapePoint& p)
{
    return {&p.R, &p.A, &p.X, &p.Y, &p.Z};
}

class ShapeEditTest : public ::testing::Test
{
protected:
    // Points (10 i, i + 1) for i = 0 .. n-1, Z = i.
    void Fill(int n)
    {
        for (int i = 0; i < n; ++i)
            shape.InsertPoint(NShape::APPEND_INDEX, 10.0 * i, i + 1.0, i);
    }

    NSetupGroup lens{"RightLens"};
    NShape shape{"EdgeShape", &lens};
};

TEST_F(ShapeEditTest, InsertBeforeAnIndexRenamesInListOrder)
{
    Fill(5);
    EXPECT_EQ(shape.NumPoints.GetValue(), 5);
    shape.InsertPoint(2, -1.0, -2.0, 0.0);
    ASSERT_EQ(shape.GetNumPoints(), 6);
    EXPECT_DOUBLE_EQ(shape[2].X.GetValue(), -1.0);
    EXPECT_DOUBLE_EQ(shape[3].X.GetValue(), 20.0);
    EXPECT_EQ(shape.NumPoints.GetValue(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(shape[i].GetGroup()->GetName(), "Point" + std::to_string(i));
    EXPECT_EQ(ChildNames(*shape.GetGroup()),
              (std::vector<std::string>{"Point0", "Point1", "Point2", "Point3", "Point4", "Point5"}));
}

// A copy into as many points, and a resize from a trace of as many, name the
// point groups "Point<index>" in list order, across every count of digits,
// whatever names the groups had.
TEST_F(ShapeEditTest, CopyAndResizeIntoAsManyPointsNameTheirGroupsInListOrder)
{
    NShape source("EdgeTrace", &lens);
    AddCircle(source, 20.0, 1001);
    shape = source;
    const auto misname = [this] {
        for (const int i : {0, 9, 10, 99, 100, 999, 1000})
            shape[i].GetGroup()->SetName("Point" + std::to_string(1000 - i));
    };
    const auto expectNames = [this](const char* after) {
        const std::vector<std::string> names = ChildNames(*shape.GetGroup());
        ASSERT_EQ(names.size(), 1001u) << after;
        for (int i = 0; i < 1001; ++i)
            EXPECT_EQ(names[i], "Point" + std::to_string(i)) << after;
    };
    expectNames("the first copy");
    misname();
    shape = source;
    expectNames("a copy into as many points");
    misname();
    shape.mSourceShape = &source;
    shape.Resize(1.0, NJob::SIZING_BOX);
    expectNames("a resize");
}

TEST_F(ShapeEditTest, AppendKeepsNamesAndBadIndexChangesNothing)
{
    Fill(5);
    EXPECT_EQ(ThrownId([&] { shape.InsertPoint(6, 1.0, 1.0, 0.0); }), "NShape/ERR_SHAPE_POINT_CANT_INSERT");
    EXPECT_EQ(shape.GetNumPoints(), 5);
    EXPECT_EQ(shape.GetGroup()->mGroups.size(), 5u);

    shape.InsertPoint(5, 1.0, 1.0, 0.0); // at the count: inserts at the end
    shape.InsertPoint(NShape::APPEND_INDEX, 2.0, 2.0, 0.0);
    EXPECT_EQ(shape[6].GetGroup()->GetName(), "Point6");
    EXPECT_EQ(shape.NumPoints.GetValue(), 7);
    EXPECT_TRUE(shape.mNeedsRecalculate);
}

TEST_F(ShapeEditTest, RotationIsNotWrapped)
{
    shape.InsertPoint(NShape::APPEND_INDEX, 10.0 * std::cos(0.2), 10.0 * std::sin(0.2), 0.0);
    shape.RotatePoints(NAngle(0.5), 0.0, 0.0);
    EXPECT_NEAR(shape[0].A.GetValue(), -0.3, 1e-12);
    EXPECT_NEAR(shape[0].Y.GetValue(), 10.0 * std::sin(-0.3), 1e-12);
}

TEST_F(ShapeEditTest, PointAtAFractionalPosition)
{
    Fill(4); // X 0, 10, 20, 30
    struct Case
    {
        double position;
        double x, y, z;
    };
    const Case cases[] = {
        {2.25, 22.5, 3.25, 2.25}, {3.5, 15.0, 2.5, 1.5},        // between the last and the first point
        {-0.5, 15.0, 2.5, 1.5},   {4.0, 0.0, 1.0, 0.0},         // a copy of point 0
        {1.0, 10.0, 2.0, 1.0},    {4e15 + 1.0, 10.0, 2.0, 1.0}, // far out, still whole
        {1e300, 0.0, 1.0, 0.0},                                 // a multiple of 4
        {-1e300, 0.0, 1.0, 0.0},
    };
    for (const Case& c : cases)
    {
        const NShapePoint p = shape.GetPoint(c.position, true);
        EXPECT_NEAR(p.X.GetValue(), c.x, 1e-9) << c.position;
        EXPECT_NEAR(p.Y.GetValue(), c.y, 1e-9) << c.position;
        EXPECT_NEAR(p.Z.GetValue(), c.z, 1e-9) << c.position;
        EXPECT_NEAR(p.R.GetValue(), std::hypot(c.x, c.y), 1e-9) << c.position;
    }
    EXPECT_EQ(shape.GetGroup()->mGroups.size(), 4u); // results belong to no group
}

TEST_F(ShapeEditTest, PointPositionThatIsNoNumberOrTooFewPointsFails)
{
    Fill(4);
    for (double position : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()})
        EXPECT_EQ(ThrownId([&] { shape.GetPoint(position, true); }), "NShape/ERR_SHAPE_POINT_OUT_OF_RANGE") << position;

    NShape single("ShelfShape", &lens);
    single.InsertPoint(NShape::APPEND_INDEX, 1.0, 1.0, 0.0);
    EXPECT_EQ(ThrownId([&] { single.GetPoint(0.0, true); }), "NShape/ERR_SHAPE_POINT_OUT_OF_RANGE");
}

TEST_F(ShapeEditTest, IndexOutsideTheListFails)
{
    Fill(3);
    const NShape& constShape = shape;
    for (int i : {-1, 3})
    {
        EXPECT_EQ(ThrownId([&] { shape[i]; }), "NShape/ERR_SHAPE_POINT_OUT_OF_RANGE") << i;
        EXPECT_EQ(ThrownId([&] { constShape[i]; }), "NShape/ERR_SHAPE_POINT_OUT_OF_RANGE") << i;
    }
    const NShapePoint copy = constShape[1];
    EXPECT_EQ(copy.GetGroup()->GetName(), "Point1");
    EXPECT_DOUBLE_EQ(copy.X.GetValue(), 10.0);
    EXPECT_EQ(shape.GetGroup()->mGroups.size(), 3u);
}

TEST_F(ShapeEditTest, PointCopyKeepsAnUnsetRadiusUnset)
{
    NShapePoint unset("Point0", nullptr);
    unset.Z.SetValue(3.0);
    NShapePoint target("Point1", nullptr);
    target.X.SetValue(4.0);
    target = unset;
    EXPECT_FALSE(target.R.IsValid());
    EXPECT_DOUBLE_EQ(target.Z.GetValue(), 3.0);
    EXPECT_DOUBLE_EQ(target.X.GetValue(), 0.0);
    EXPECT_EQ(target.GetGroup()->GetName(), "Point1");
}

TEST_F(ShapeEditTest, CopyTakesPointsAndSideButNotTheSourceOrDerivedValues)
{
    NShape source("EdgeTrace", &lens);
    AddCircle(source, 20.0, 36);
    source.mSide = 'L';
    NShape other("Other", &lens);
    shape.mSourceShape = &other;
    shape.mIsMoved = true;
    shape.mBoxWidth = 99.0;

    shape = source;
    ASSERT_EQ(shape.GetNumPoints(), 36);
    EXPECT_EQ(shape.mSide, 'L');
    EXPECT_EQ(shape.mSourceShape, &other);
    EXPECT_TRUE(shape.mIsMoved);
    EXPECT_EQ(shape.mBoxWidth, 99.0);
    EXPECT_EQ(shape.NumPoints.GetValue(), 36);
    for (int i = 0; i < 36; ++i)
    {
        EXPECT_DOUBLE_EQ(shape[i].X.GetValue(), source[i].X.GetValue());
        EXPECT_DOUBLE_EQ(shape[i].A.GetValue(), source[i].A.GetValue());
        EXPECT_EQ(shape[i].GetGroup()->GetName(), "Point" + std::to_string(i));
    }
    shape = shape; // no change
    EXPECT_EQ(shape.GetNumPoints(), 36);
    shape.Recalculate();
    EXPECT_NEAR(shape.mBoxWidth, 40.0, 1e-9);

    NShape empty("Empty", &lens);
    shape = empty;
    EXPECT_EQ(shape.GetNumPoints(), 0);
    EXPECT_TRUE(shape.GetGroup()->mGroups.empty());

    NShape single("Single", &lens);
    single.InsertPoint(NShape::APPEND_INDEX, 1.0, 0.0, 0.0);
    EXPECT_EQ(ThrownId([&] { shape = single; }), "NShape/ERR_SHAPE_POINT_OUT_OF_RANGE");
}

// Copying onto a trace of as many points reuses its points; the result is the
// one a trace without points gets.
TEST_F(ShapeEditTest, CopyOntoAsManyPointsReusesThemWithTheSameResult)
{
    NShape source("EdgeTrace", &lens);
    AddCircle(source, 20.0, 36);
    source[3].R.SetValue(150.0); // out of range: stays invalid in the copy
    source[4].Z.SetValue(2.0);
    shape = source;
    // Out of order, as a normalisation leaves them.
    std::reverse(shape.mPoints.begin(), shape.mPoints.end());
    const std::vector<NShapePoint*> points = shape.mPoints;
    source[5].A.SetRadians(1.0);

    shape = source;
    NShape fresh("Fresh", &lens);
    fresh = source;
    EXPECT_EQ(std::set<NShapePoint*>(shape.mPoints.begin(), shape.mPoints.end()),
              std::set<NShapePoint*>(points.begin(), points.end()));
    EXPECT_EQ(ChildNames(*shape.GetGroup()), ChildNames(*fresh.GetGroup()));
    for (int i = 0; i < 36; ++i)
    {
        const auto mine = Params(shape[i]);
        const auto theirs = Params(fresh[i]);
        for (std::size_t k = 0; k < mine.size(); ++k)
        {
            EXPECT_EQ(mine[k]->GetRawValue(), theirs[k]->GetRawValue()) << i << mine[k]->GetName();
            EXPECT_EQ(mine[k]->IsValid(), theirs[k]->IsValid()) << i << mine[k]->GetName();
        }
        EXPECT_EQ(shape[i].GetGroup(), shape.GetGroup()->mGroups[i]);
    }
}

// A trace cleared for a new job and resized from the new job's trace takes its
// own points back (all but one someone else listened to); the result is the one
// a trace that never had points gets, derived values included.
TEST_F(ShapeEditTest, ResizeOfAClearedTraceTakesItsPointsBackWithTheSameResult)
{
    NShape source("EdgeTrace", &lens);
    AddCircle(source, 20.0, 36);
    source[3].R.SetValue(150.0); // out of range: stays invalid in the copy
    source[4].Z.SetValue(2.0);
    shape.mSourceShape = &source;
    shape.Resize(1.0, NJob::SIZING_BOX);
    JobTest::CountingObserver listener;
    shape[7].X.AddObserver(&listener);
    const std::vector<NShapePoint*> before = shape.mPoints;
    shape.ClearPoints();
    source.ClearPoints();
    AddCircle(source, 25.0, 30);
    source[2].R.SetValue(150.0);

    for (const NJob::NSizingMethodType method : {NJob::SIZING_BOX, NJob::SIZING_CIRCUMFERENCE})
    {
        const double value = method == NJob::SIZING_BOX ? 2.0 : 150.0;
        shape.ClearPoints();
        shape.Resize(value, method);
        NShape fresh("Fresh", &lens);
        fresh.mSourceShape = &source;
        fresh.Resize(value, method);

        ASSERT_EQ(shape.GetNumPoints(), 30);
        EXPECT_EQ(shape.NumPoints.GetValue(), 30);
        for (const NShapePoint* point : shape.mPoints)
            EXPECT_TRUE(point != before[7] && std::count(before.begin(), before.end(), point) == 1);
        EXPECT_EQ(ChildNames(*shape.GetGroup()), ChildNames(*fresh.GetGroup()));
        for (int i = 0; i < 30; ++i)
        {
            const auto got = Params(shape[i]);
            const auto want = Params(fresh[i]);
            for (std::size_t k = 0; k < got.size(); ++k)
            {
                const double a = got[k]->GetRawValue();
                const double b = want[k]->GetRawValue();
                EXPECT_TRUE(std::memcmp(&a, &b, sizeof a) == 0) << i << got[k]->GetName() << ": " << a << " vs " << b;
                EXPECT_EQ(got[k]->IsValid(), want[k]->IsValid()) << i << got[k]->GetName();
            }
            EXPECT_EQ(shape[i].GetGroup(), shape.GetGroup()->mGroups[i]);
        }
        EXPECT_EQ(shape.mCircumference, fresh.mCircumference);
        EXPECT_EQ(shape.mBoxWidth, fresh.mBoxWidth);
        EXPECT_EQ(shape.mResizeRatio, fresh.mResizeRatio);
        EXPECT_EQ(shape.C.GetValue(), fresh.C.GetValue());
        // The trace hears of its points again.
        shape[0].R.SetValue(10.0);
        EXPECT_TRUE(shape.mNeedsRecalculate);
    }
    EXPECT_EQ(listener.mCount, 0);
}

// A trace cleared for a new job and resized from the new job's trace leaves out
// the spare points whose settings were changed from outside (a required value,
// other limits, another default) and ends as a trace that never had points.
TEST_F(ShapeEditTest, ResizeOfAClearedTraceLeavesOutPointsSetFromOutside)
{
    NShape source("EdgeTrace", &lens);
    AddCircle(source, 20.0, 36);
    shape.mSourceShape = &source;
    shape.Resize(1.0, NJob::SIZING_BOX);
    shape[3].X.SetRequired(true);
    NDoubleParam::StaticSetMaxValue(&shape[5].Y, "50");
    shape[8].A.SetDefaultValueAsString("10");
    shape[9].R.SetRequired(true);
    const std::vector<NShapePoint*> before = shape.mPoints;
    shape.ClearPoints();
    source.ClearPoints();
    AddCircle(source, 25.0, 30);

    shape.Resize(2.0, NJob::SIZING_BOX);
    NShape fresh("Fresh", &lens);
    fresh.mSourceShape = &source;
    fresh.Resize(2.0, NJob::SIZING_BOX);
    JobTest::ExpectSamePoints(shape, fresh, "");
    for (const int changed : {3, 5, 8, 9})
        EXPECT_EQ(std::count(shape.mPoints.begin(), shape.mPoints.end(), before[changed]), 0) << changed;
    EXPECT_EQ(shape.mCircumference, fresh.mCircumference);
    EXPECT_EQ(shape.C.GetValue(), fresh.C.GetValue());
}

// A trace hears the points it keeps for its next job; when it goes, they serve
// other traces heard by those alone (a change would otherwise reach the trace
// that went).
TEST_F(ShapeEditTest, SparePointsOfATraceThatGoesAreHeardOnlyByTheirNextTrace)
{
    {
        NShape gone("EdgeShape", &lens);
        AddCircle(gone, 20.0, 36);
        gone.ClearPoints();
    }
    NShape other("ShelfShape", &lens);
    AddCircle(other, 20.0, 36);
    other.Recalculate();
    for (NShapePoint* point : other.mPoints)
    {
        EXPECT_TRUE(point->IsObservedOnlyBy(&other));
        point->R.SetValue(10.0);
    }
    EXPECT_TRUE(other.mNeedsRecalculate);
}

// Points of a cleared trace serve later traces, but only as new points: one that
// someone else listened to is not handed out again.
TEST_F(ShapeEditTest, PointsOfAClearedTraceComeBackAsNew)
{
    Fill(3);
    JobTest::CountingObserver listener;
    shape[0].X.AddObserver(&listener);
    shape[1].X.SetRequired(true);
    shape[1].Y.SetDefaultValueAsString("7");
    shape[2].R.SetValue(250.0);
    shape.ClearPoints();
    listener.mCount = 0;

    for (int round = 0; round < 2; ++round)
    {
        NShape other("ShelfShape", &lens);
        other.NumPoints.SetValue(3);
        other.AllocateStorage();
        NShapePoint blank("Blank", nullptr);
        for (int i = 0; i < 3; ++i)
        {
            const NShapePoint& p = other[i];
            EXPECT_EQ(p.GetGroup()->GetName(), "Point" + std::to_string(i));
            EXPECT_EQ(p.GetGroup()->mParams.size(), 5u);
            EXPECT_EQ(p.GetValidCheck().mEntries.size(), 5u);
            const auto mine = Params(p);
            const auto theirs = Params(blank);
            for (std::size_t k = 0; k < mine.size(); ++k)
            {
                EXPECT_EQ(mine[k]->GetRawValue(), theirs[k]->GetRawValue()) << mine[k]->GetName();
                EXPECT_EQ(mine[k]->GetDefaultValue(), theirs[k]->GetDefaultValue()) << mine[k]->GetName();
                EXPECT_EQ(mine[k]->IsValid(), theirs[k]->IsValid()) << mine[k]->GetName();
                EXPECT_FALSE(mine[k]->IsRequired()) << mine[k]->GetName();
            }
        }
        other[0].X.SetValue(5.0);
        other[0].Y.SetValue(5.0);
        EXPECT_NEAR(other[0].R.GetValue(), std::hypot(5.0, 5.0), 1e-12);
        EXPECT_TRUE(other.mNeedsRecalculate);
    }
    EXPECT_EQ(listener.mCount, 0);
}

// A spare point inserted at a position ends as a new point set there ends,
// flags and pending changes included, whatever it held before.
TEST_F(ShapeEditTest, PointsInsertedFromTheSparesEndAsNewPointsDo)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::array<double, 3>> at = {{25.0, 10.0, 0.0}, {-30.0, 0.0, 1.0},   {0.0, 0.0, 0.0},
                                                   {-0.0, -0.0, 0.0}, {5e-7, 5e-7, 0.0},   {150.0, 10.0, 0.0},
                                                   {nan, 10.0, 0.0},  {-30.0, -5e-7, 60.0}};
    Fill(static_cast<int>(at.size()));
    shape[1].R.SetValue(250.0, false, nullptr, false, false); // out of range, pending
    shape[2].A.Clear();
    shape[3].Z.SetValue(-1.0);
    const std::set<NShapePoint*> spare(shape.mPoints.begin(), shape.mPoints.end());
    shape.ClearPoints();

    for (const std::array<double, 3>& p : at)
        shape.InsertPoint(NShape::APPEND_INDEX, p[0], p[1], p[2]);
    EXPECT_EQ(std::set<NShapePoint*>(shape.mPoints.begin(), shape.mPoints.end()), spare);
    for (std::size_t i = 0; i < at.size(); ++i)
    {
        NShapePoint fresh("Fresh", nullptr);
        fresh.SetCartesian(at[i][0], at[i][1], at[i][2]);
        const auto mine = Params(*shape.mPoints[i]);
        const auto theirs = Params(fresh);
        for (std::size_t k = 0; k < mine.size(); ++k)
        {
            const double a = mine[k]->GetRawValue();
            const double b = theirs[k]->GetRawValue();
            EXPECT_TRUE(std::memcmp(&a, &b, sizeof a) == 0) << i << mine[k]->GetName() << ": " << a << " vs " << b;
            EXPECT_EQ(mine[k]->IsValid(), theirs[k]->IsValid()) << i << mine[k]->GetName();
            EXPECT_EQ(mine[k]->IsEmpty(), theirs[k]->IsEmpty()) << i << mine[k]->GetName();
            EXPECT_EQ(mine[k]->HasChanged(), theirs[k]->HasChanged()) << i << mine[k]->GetName();
        }
        EXPECT_FALSE(shape.mPoints[i]->HasChanged());
    }
}

TEST_F(ShapeEditTest, ReaderAllocatesNamedBlankPoints)
{
    Fill(2);
    shape.NumPoints.SetValue(3);
    shape.AllocateStorage();
    ASSERT_EQ(shape.GetNumPoints(), 3);
    EXPECT_EQ(ChildNames(*shape.GetGroup()), (std::vector<std::string>{"Point0", "Point1", "Point2"}));
    EXPECT_FALSE(shape[2].R.IsValid());
    shape.GetGroup()->GetGroup("Point1")->mParams[2]->SetValueAsString("4", false, nullptr, true); // X by name
    EXPECT_DOUBLE_EQ(shape[1].R.GetValue(), 4.0);
}

TEST_F(ShapeEditTest, PointCountFromOutsideIsLimited)
{
    Fill(2);
    shape.NumPoints.SetValue(NShape::MAX_POINTS + 1);
    EXPECT_EQ(ThrownId([&] { shape.AllocateStorage(); }), "NShape/ERR_SHAPE_TOO_MANY_POINTS");
    EXPECT_EQ(shape.GetNumPoints(), 2); // nothing replaced
    EXPECT_EQ(shape.NumPoints.GetValue(), 2);
    shape.NumPoints.SetValue(2147483647);
    EXPECT_EQ(ThrownId([&] { shape.AllocateStorage(); }), "NShape/ERR_SHAPE_TOO_MANY_POINTS");

    shape.NumPoints.SetValue(NShape::MAX_POINTS);
    shape.AllocateStorage();
    EXPECT_EQ(shape.GetNumPoints(), NShape::MAX_POINTS);
    EXPECT_EQ(ThrownId([&] { shape.InsertPoint(NShape::APPEND_INDEX, 1.0, 1.0, 0.0); }),
              "NShape/ERR_SHAPE_TOO_MANY_POINTS");
    EXPECT_EQ(shape.GetNumPoints(), NShape::MAX_POINTS);

    // A reader checks a declared count before it inserts anything.
    EXPECT_EQ(ThrownId([&] { shape.CheckPointCount(1LL << 40); }), "NShape/ERR_SHAPE_TOO_MANY_POINTS");
    EXPECT_EQ(ThrownId([&] { shape.CheckPointCount(NShape::MAX_POINTS); }), "");
}

} // namespace
