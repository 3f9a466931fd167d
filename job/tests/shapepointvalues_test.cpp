// Plain point values against a real trace point: after the same writes both
// read the same, bit for bit, across limits, the change threshold and signs.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "NJobAngles.h"
#include "NSetupGroup.h"
#include "NShape.h"
#include "NShapePoint.h"
#include "NShapePointValues.h"

using NJob::NShape;
using NJob::NShapePoint;
using NJob::NShapePointValues;

namespace
{

using JobTest::ExpectSameParam;
using JobTest::SameBits;

void ExpectSame(const NShapePoint& point, const NShapePointValues& values, double x, double y)
{
    EXPECT_TRUE(SameBits(point.X.GetValue(), values.X()))
        << x << ", " << y << ": X " << point.X.GetValue() << " vs " << values.X();
    EXPECT_TRUE(SameBits(point.Y.GetValue(), values.Y()))
        << x << ", " << y << ": Y " << point.Y.GetValue() << " vs " << values.Y();
    EXPECT_TRUE(SameBits(point.R.GetValue(), values.R()))
        << x << ", " << y << ": R " << point.R.GetValue() << " vs " << values.R();
    EXPECT_TRUE(SameBits(point.A.GetValue(), values.A()))
        << x << ", " << y << ": A " << point.A.GetValue() << " vs " << values.A();
    EXPECT_TRUE(SameBits(point.Z.GetValue(), values.Z())) << x << ", " << y << ": Z";
}

struct Case
{
    double x, y, z;
};

std::vector<Case> Cases()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Ordinary points in every quadrant, on the axes, within and just past the
    // change threshold, outside the limits, and not numbers.
    std::vector<Case> cases = {
        {25.0, 10.0, 0.0},  {-25.0, 10.0, 1.0},  {-25.0, -10.0, 0.0}, {25.0, -10.0, 0.0},  {0.0, 0.0, 0.0},
        {-0.0, 0.0, 0.0},   {0.0, -0.0, 0.0},    {-30.0, 0.0, 0.0},   {-30.0, 5e-7, 0.0},  {-30.0, -5e-7, 0.0},
        {-30.0, 2e-6, 0.0}, {30.0, -1e-12, 0.0}, {5e-7, 5e-7, 0.0},   {5e-7, 30.0, 0.0},   {2e-6, -2e-6, 0.0},
        {0.0, -30.0, 0.0},  {150.0, 10.0, 0.0},  {-150.0, 10.0, 0.0}, {10.0, -150.0, 0.0}, {80.0, 80.0, 60.0},
        {nan, 10.0, 0.0},   {10.0, nan, nan},    {inf, 1.0, 0.0},     {-1.0, -inf, 0.0},   {-99.9, 1e-300, 0.0}};
    // A lens outline, as traces arrive.
    for (int i = 0; i < 720; ++i)
    {
        const double t = 2.0 * NJob::PI * i / 720.0;
        cases.push_back({28.0 * std::cos(t), 19.0 * std::sin(t), 0.0});
    }
    return cases;
}

TEST(ShapePointValuesTest, ReadAsANewPointDoesAfterSetCartesianAndWrappingItsAngle)
{
    for (const Case& c : Cases())
    {
        NShapePoint point("P", nullptr);
        NShapePointValues values;
        point.SetCartesian(c.x, c.y, c.z);
        values.SetCartesian(c.x, c.y, c.z);
        ExpectSame(point, values, c.x, c.y);

        point.A.SetRadians(NJob::WrapPositive(point.A.GetValue()));
        values.SetRadians(NJob::WrapPositive(values.A()));
        ExpectSame(point, values, c.x, c.y);
    }
}

// A point that only its trace listens to works its writes out on the side; it
// must end exactly where a point whose every write is heard ends: values, flags
// and pending changes, from a new point and from points already written.
TEST(ShapePointValuesTest, PointHeardOnlyByItselfEndsAsAPointHeardByOthers)
{
    const std::vector<std::function<void(NShapePoint&)>> starts = {
        [](NShapePoint&) {},
        [](NShapePoint& p) { p.SetCartesian(-25.0, 10.0, 1.0); },
        [](NShapePoint& p) { p.SetCartesian(30.0, 5e-7, 0.0); },
        // Changes left pending, a radius out of its limits, an emptied angle.
        [](NShapePoint& p) {
            p.R.SetValue(150.0, false, nullptr, false, false);
            p.Y.SetValue(12.0, false, nullptr, false, false);
        },
        [](NShapePoint& p) { p.A.Clear(); },
    };
    const std::vector<Case> cases = Cases();
    for (std::size_t s = 0; s < starts.size(); ++s)
    {
        for (const Case& c : cases)
        {
            NShapePoint quiet("P", nullptr);
            NShapePoint heard("P", nullptr);
            starts[s](quiet);
            starts[s](heard);
            JobTest::CountingObserver listener;
            JobTest::CountingObserver trace;
            heard.Z.AddObserver(&listener);
            quiet.AddObserver(&trace);
            heard.AddObserver(&trace);

            quiet.SetCartesian(c.x, c.y, c.z);
            heard.SetCartesian(c.x, c.y, c.z);
            EXPECT_EQ(trace.mCount, 2);
            const NDoubleParam* mine[] = {&quiet.R, &quiet.A, &quiet.X, &quiet.Y, &quiet.Z};
            const NDoubleParam* theirs[] = {&heard.R, &heard.A, &heard.X, &heard.Y, &heard.Z};
            for (std::size_t k = 0; k < 5; ++k)
            {
                const std::string at = "start " + std::to_string(s) + " at " + std::to_string(c.x) + ", " +
                                       std::to_string(c.y) + ": " + mine[k]->GetName();
                EXPECT_TRUE(SameBits(mine[k]->GetRawValue(), theirs[k]->GetRawValue())) << at;
                EXPECT_EQ(mine[k]->IsValid(), theirs[k]->IsValid()) << at;
                EXPECT_EQ(mine[k]->IsEmpty(), theirs[k]->IsEmpty()) << at;
                EXPECT_EQ(mine[k]->IsSet(), theirs[k]->IsSet()) << at;
                EXPECT_EQ(mine[k]->HasChanged(), theirs[k]->HasChanged()) << at;
            }
            // A point back in step recomputes nothing from a stale cosine.
            quiet.R.SetValue(7.5);
            heard.R.SetValue(7.5);
            EXPECT_TRUE(SameBits(quiet.X.GetRawValue(), heard.X.GetRawValue()));
            EXPECT_TRUE(SameBits(quiet.Y.GetRawValue(), heard.Y.GetRawValue()));
        }
    }
}

// Hears the trace's panel values and point count: which one told, and what it held.
class Recorder : public NObserver
{
public:
    void UpdateObserver(NObservable* subject, void*) override
    {
        const NParam* param = static_cast<NParam*>(subject);
        mHeard.push_back(param->GetName() + "=" + param->ToString());
    }
    std::vector<std::string> mHeard;
};

// A lens trace resized from its eye's trace, and what is heard of it.
struct Rig
{
    explicit Rig(const char* name) : lens(name)
    {
        for (NParam* param : std::initializer_list<NParam*>{&shape.A, &shape.B, &shape.C, &shape.NumPoints})
            param->AddObserver(&recorder);
    }
    // Outlives the trace, which tells its point count on the way out.
    Recorder recorder;
    NSetupGroup lens;
    NShape shape{"EdgeShape", &lens};
};

void ExpectSameTrace(const Rig& fast, const Rig& heard, const std::string& at)
{
    const NShape& a = fast.shape;
    const NShape& b = heard.shape;
    const double derived[][2] = {{a.mBoxWidth, b.mBoxWidth},
                                 {a.mBoxHeight, b.mBoxHeight},
                                 {a.mMaxX, b.mMaxX},
                                 {a.mMinX, b.mMinX},
                                 {a.mMaxY, b.mMaxY},
                                 {a.mMinY, b.mMinY},
                                 {a.mCircumference, b.mCircumference},
                                 {a.mCircumference3D, b.mCircumference3D},
                                 {a.mMaxDiameter, b.mMaxDiameter},
                                 {a.mMaxRadiusAngle.GetRadians(), b.mMaxRadiusAngle.GetRadians()},
                                 {a.mCenterX, b.mCenterX},
                                 {a.mCenterY, b.mCenterY},
                                 {a.mResizeRatio, b.mResizeRatio}};
    for (std::size_t k = 0; k < sizeof derived / sizeof derived[0]; ++k)
        EXPECT_TRUE(SameBits(derived[k][0], derived[k][1])) << at << "derived value " << k;
    EXPECT_EQ(a.mNeedsRecalculate.load(), b.mNeedsRecalculate.load()) << at;
    EXPECT_EQ(a.mIsMoved, b.mIsMoved) << at;
    EXPECT_EQ(a.mSide, b.mSide) << at;
    EXPECT_EQ(a.NumPoints.GetValue(), b.NumPoints.GetValue()) << at;
    ExpectSameParam(a.A, b.A, at + "A ");
    ExpectSameParam(a.B, b.B, at + "B ");
    ExpectSameParam(a.C, b.C, at + "C ");
    EXPECT_EQ(fast.recorder.mHeard, heard.recorder.mHeard) << at;
    JobTest::ExpectSamePoints(a, b, at);
}

// A resize whose points only the trace hears works on plain values and stores
// each point once; it must end exactly as the resize that writes every point
// through its parameters (forced here by one more listener on a point): every
// value and flag, the derived values, what the panel values tell, and the error.
TEST(ShapePointValuesTest, ResizeOnValuesEndsAsAResizeWhoseEveryWriteIsHeard)
{
    const std::vector<std::pair<std::string, std::function<void(NShape&)>>> traces = {
        {"lens outline",
         [](NShape& s) {
             for (int i = 0; i < 1000; ++i)
             {
                 const double t = 2.0 * NJob::PI * i / 1000;
                 const double ripple = 1.0 + 0.01 * std::sin(5.0 * t);
                 s.InsertPoint(NShape::APPEND_INDEX, 28.0 * ripple * std::cos(t), 19.0 * ripple * std::sin(t), 0.0);
             }
         }},
        {"circle", [](NShape& s) { JobTest::AddCircle(s, 20.0, 36); }},
        {"narrow",
         [](NShape& s) {
             for (int i = 0; i < 72; ++i)
             {
                 const double t = 2.0 * NJob::PI * i / 72;
                 s.InsertPoint(NShape::APPEND_INDEX, 2.0 * std::cos(t), 30.0 * std::sin(t), 0.0);
             }
         }},
        // Radii out of their limits but marked valid, emptied, unset, with other
        // limits; a raised point; changes left pending.
        {"odd flags",
         [](NShape& s) {
             JobTest::AddCircle(s, 25.0, 40);
             s[1].R.SetValue(150.0, false, nullptr, false, false);
             s[1].R.SetValid(true);
             s[2].R.Clear();
             s[3].R.Init(-1.0, 0.0, 100.0, "R");
             NDoubleParam::StaticSetMaxValue(&s[4].R, "25.5");
             s[5].Z.SetValue(2.0);
             s[6].X.SetValue(24.0, false, nullptr, false, false);
             s[7].A.SetRadians(7.0);
             s[8].A.Clear();
             s.mSide = 'L';
         }},
        {"at the origin",
         [](NShape& s) {
             for (int i = 0; i < 10; ++i)
                 s.InsertPoint(NShape::APPEND_INDEX, 0.0, 0.0, 0.0);
         }},
        // A fit's later rounds scale one radius by less than the change
        // threshold, or past its limit: the rounds go on through the points'
        // writes from there.
        {"a point near the centre",
         [](NShape& s) {
             JobTest::AddCircle(s, 25.0, 40);
             s[7].SetCartesian(1e-4, 1e-4, 0.0);
         }},
        // Radii that may grow past X's and Y's limits: each round checks them.
        {"radii allowed beyond the plane",
         [](NShape& s) {
             JobTest::AddCircle(s, 25.0, 40);
             for (NShapePoint* point : s.mPoints)
                 NDoubleParam::StaticSetMaxValue(&point->R, "150");
         }},
        {"a point near the radius limit",
         [](NShape& s) {
             JobTest::AddCircle(s, 1.0, 36);
             s[0].R.SetValue(99.5);
         }},
    };
    const std::pair<NJob::NSizingMethodType, double> sizes[] = {
        {NJob::SIZING_BOX, 2.0},
        {NJob::SIZING_BOX, -3.0},
        {NJob::SIZING_BOX, 0.0},
        {NJob::SIZING_BOX, 160.0},
        {NJob::SIZING_CIRCUMFERENCE, -1.5},
        {NJob::SIZING_CIRCUMFERENCE, 1.5},
        {NJob::SIZING_CIRCUMFERENCE, 150.0},
        {NJob::SIZING_CIRCUMFERENCE, -500.0},
        {NJob::SIZING_CIRCUMFERENCE, 282.75},
    };
    for (const auto& trace : traces)
    {
        NSetupGroup eye("RightEye");
        NShape source("EdgeTrace", &eye);
        trace.second(source);
        for (const auto& size : sizes)
        {
            JobTest::CountingObserver listener;
            Rig fast("RightLens");
            Rig heard("RightLens");
            // From the source into a new trace, again into as many points, then
            // without a source.
            for (int step = 0; step < 3; ++step)
            {
                const std::string at = trace.first + ", method " + std::to_string(size.first) + " to " +
                                       std::to_string(size.second) + ", step " + std::to_string(step) + ": ";
                fast.shape.mSourceShape = step < 2 ? &source : nullptr;
                heard.shape.mSourceShape = fast.shape.mSourceShape;
                if (heard.shape.GetNumPoints() != source.GetNumPoints())
                {
                    // What a copy into other points does, so that the listener
                    // can be on a point before the resize.
                    heard.shape = source;
                    heard.shape[0].AddObserver(&listener);
                }
                fast.shape.mIsMoved = true;
                heard.shape.mIsMoved = true;
                const std::string fastError = JobTest::ThrownId([&] { fast.shape.Resize(size.second, size.first); });
                const std::string heardError = JobTest::ThrownId([&] { heard.shape.Resize(size.second, size.first); });
                EXPECT_EQ(fastError, heardError) << at;
                ExpectSameTrace(fast, heard, at);
            }
        }
    }
}

// A trace's spare points of an earlier job, as a trace clears them: some with
// changes pending or values out of their limits, one heard by a listener, one
// with a required value and one with other limits, which may not serve again.
void Used(NShape& shape, JobTest::CountingObserver& listener)
{
    JobTest::AddCircle(shape, 20.0, 30);
    shape[1].R.SetValue(150.0, false, nullptr, false, false);
    shape[2].A.Clear();
    shape[3].X.SetValue(24.0, false, nullptr, false, false);
    shape[4].Z.SetValue(2.0);
    shape[5].X.AddObserver(&listener);
    shape[6].Y.SetRequired(true);
    NDoubleParam::StaticSetMaxValue(&shape[7].Z, "7");
    shape.ClearPoints();
}

// New points that take their values at once (a reader that fills them, a copy
// into another number of points) end as new points written one write at a time,
// also from the spare points of an earlier job and when the reader fails half way.
TEST(ShapePointValuesTest, NewPointsThatTakeTheirValuesAtOnceEndAsPointsWrittenOneByOne)
{
    const int count = 40;
    const auto radius = [](int i) { return i % 9 == 0 ? 0.0 : 20.0 + i * 0.5; };
    for (const bool spare : {false, true})
    {
        for (const int failAt : {count, 17})
        {
            const std::string at =
                std::string(spare ? "spare points" : "new points") + ", failing at " + std::to_string(failAt) + ": ";
            JobTest::CountingObserver listener;
            NSetupGroup eye("RightEye");
            NShape fast("EdgeTrace", &eye);
            NShape written("EdgeTrace", &eye);
            if (spare)
            {
                Used(fast, listener);
                Used(written, listener);
            }
            listener.mCount = 0;
            fast.NumPoints.SetValue(count);
            const std::string fastError = JobTest::ThrownId([&] {
                fast.AllocateStorage([&](std::vector<NShapePointValues>& values) {
                    for (int i = 0; i < count; ++i)
                    {
                        if (i == failAt)
                            fast[count].R.GetValue();
                        values[i].SetRadius(radius(i));
                        if (radius(i) == 0.0)
                            values[i].SetRadiusValid(false);
                        values[i].SetRadians(JobTest::Rad(i * 9.0));
                    }
                });
            });
            written.NumPoints.SetValue(count);
            written.AllocateStorage();
            const std::string writtenError = JobTest::ThrownId([&] {
                for (int i = 0; i < count; ++i)
                {
                    if (i == failAt)
                        written[count].R.GetValue();
                    written[i].R.SetValue(radius(i));
                    if (radius(i) == 0.0)
                        written[i].R.SetValid(false);
                    written[i].A.SetRadians(JobTest::Rad(i * 9.0));
                }
            });
            EXPECT_EQ(fastError, writtenError) << at;
            EXPECT_EQ(fast.NumPoints.GetValue(), written.NumPoints.GetValue()) << at;
            EXPECT_EQ(fast.mNeedsRecalculate.load(), written.mNeedsRecalculate.load()) << at;
            JobTest::ExpectSamePoints(fast, written, at);

            // A copy into a trace of another number of points, against new points
            // that each take a copy of their source point.
            NShape source("Source", &eye);
            JobTest::AddCircle(source, 25.0, count + 5);
            source[3].R.SetValue(150.0);
            source[4].Z.SetValue(2.0);
            NDoubleParam::StaticSetMaxValue(&source[5].R, "30");
            fast = source;
            written.NumPoints.SetValue(count + 5);
            written.AllocateStorage();
            for (int i = 0; i < count + 5; ++i)
                written[i] = source[i];
            written.UpdateNumPoints(true);
            JobTest::ExpectSamePoints(fast, written, at + "copy, ");
            for (const NShapePoint* point : fast.mPoints)
                EXPECT_TRUE(point->IsObservedOnlyBy(&fast)) << at;
            EXPECT_EQ(listener.mCount, 0) << at;
        }
    }
}

} // namespace
