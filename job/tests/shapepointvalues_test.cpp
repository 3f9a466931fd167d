// Plain point values against a real trace point: after the same writes both
// read the same, bit for bit, across limits, the change threshold and signs.
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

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

TEST(ShapePointValuesTest, ReadAsANewPointDoesAfterSetCartesianAndWrappingItsAngle)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double x, y, z;
    };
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
    for (const Case& c : cases)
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

} // namespace
