// Plain point values against a real trace point: after the same writes both
// read the same, bit for bit, across limits, the change threshold and signs.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include <limits>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "NJobAngles.h"
#include "NShapePoint.h"
#include "NShapePointValues.h"

using NJob::NShapePoint;
using NJob::NShapePointValues;

namespace
{

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void ExpectSame(const NShapePoint& point, const NShapePointValues& values, double x, double y)
{
    EXPECT_TRUE(SameBits(point.X.GetValue(), values.X())) << x << ", " << y << ": X " << point.X.GetValue() << " vs " << values.X();
    EXPECT_TRUE(SameBits(point.Y.GetValue(), values.Y())) << x << ", " << y << ": Y " << point.Y.GetValue() << " vs " << values.Y();
    EXPECT_TRUE(SameBits(point.R.GetValue(), values.R())) << x << ", " << y << ": R " << point.R.GetValue() << " vs " << values.R();
    EXPECT_TRUE(SameBits(point.A.GetValue(), values.A())) << x << ", " << y << ": A " << point.A.GetValue() << " vs " << values.A();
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
    std::vector<Case> cases = {{25.0, 10.0, 0.0},   {-25.0, 10.0, 1.0},  {-25.0, -10.0, 0.0}, {25.0, -10.0, 0.0},
                               {0.0, 0.0, 0.0},     {-0.0, 0.0, 0.0},    {0.0, -0.0, 0.0},    {-30.0, 0.0, 0.0},
                               {-30.0, 5e-7, 0.0},  {-30.0, -5e-7, 0.0}, {-30.0, 2e-6, 0.0},  {30.0, -1e-12, 0.0},
                               {5e-7, 5e-7, 0.0},   {5e-7, 30.0, 0.0},   {2e-6, -2e-6, 0.0},  {0.0, -30.0, 0.0},
                               {150.0, 10.0, 0.0},  {-150.0, 10.0, 0.0}, {10.0, -150.0, 0.0}, {80.0, 80.0, 60.0},
                               {nan, 10.0, 0.0},    {10.0, nan, nan},    {inf, 1.0, 0.0},     {-1.0, -inf, 0.0},
                               {-99.9, 1e-300, 0.0}};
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

} // namespace
