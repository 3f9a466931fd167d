// Lens profile geometry: profile points that keep polar and Cartesian values in
// step, probed spheres and sectors, probe data that sets the lens thickness, and
// the tilt of a profile for a four-axes tool.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "LensTestSupport.h"
#include "NCylinderTool.h"
#include "NLensProfileBase.h"
#include "NToolStoreLocation.h"

using JobTest::PI;
using NEdgeProfile::NLensCurveProbed;
using NEdgeProfile::NLensCurveProbedBySector;
using NEdgeProfile::NLensProfileReference;
using NEdgeProfile::NSphere;

namespace
{

// NSphere takes its centre as such a point; the coordinates are set one by one.
NUtils::NPoint3D Point3D(double x, double y, double z)
{
    NUtils::NPoint3D point;
    point.SetX(x);
    point.SetY(y);
    point.SetZ(z);
    return point;
}

// Turns x and y into the angle and radius the surfaces ask for: 6 and 8 give a radius of 10. atan2
// keeps the quadrant and gives 0 for the origin.
NUtils::NPoint2D At(double x, double y)
{
    return NUtils::NPoint2D(NAngle(std::atan2(y, x)), std::hypot(x, y));
}

// A calculator whose reference point is the one the test gives.
class Calculator : public NEdgeProfile::NLensProfileBase
{
public:
    // The first argument of the base is null, so a new calculator has no tool until SetTool is
    // called; the lens may be missing as well.
    explicit Calculator(NJob::NLens* lens = nullptr) : NLensProfileBase(nullptr, lens) {}

    // Ignores the angle, returns the values set by the test and counts the calls, so a test can
    // tell whether the reference point was needed at all.
    NLensProfileReference GetRefPoint(double) override
    {
        ++mAsked;
        NLensProfileReference reference;
        reference.R.SetValue(mR);
        reference.Z.SetValue(mZ);
        reference.Tilt.SetRadians(mTilt);
        return reference;
    }

    double mR = 0.0;
    double mZ = 0.0;
    double mTilt = 0.0;
    int mAsked = 0;
};

TEST(ProfilePoint, PolarAndCartesianValuesFollowEachOther)
{
    NLensProfileReference point;
    point.X.SetValue(3.0);
    point.Y.SetValue(4.0);
    // The 3-4-5 triangle: setting X and Y alone has to update R and A.
    EXPECT_DOUBLE_EQ(point.R.GetValue(), 5.0);
    EXPECT_NEAR(point.A.GetValue(), 0.9272952180016122, 1e-12);
    // Turning to a quarter circle keeps the radius of 5, so X goes to 0 and Y to 5.
    point.A.SetRadians(PI / 2.0);
    EXPECT_NEAR(point.X.GetValue(), 0.0, 1e-12);
    EXPECT_NEAR(point.Y.GetValue(), 5.0, 1e-12);
    point.Z.SetValue(-2.0);
    EXPECT_DOUBLE_EQ(point.R.GetValue(), 5.0) << "Z stands apart";

    point.Tilt.SetRadians(0.25);
    // The copy must carry X, Y, Z and Tilt over, not just the polar pair.
    const NLensProfileReference copy(point);
    EXPECT_NEAR(copy.Y.GetValue(), 5.0, 1e-12);
    EXPECT_DOUBLE_EQ(copy.Z.GetValue(), -2.0);
    EXPECT_DOUBLE_EQ(copy.Tilt.GetValue(), 0.25);
    // Called on a const object and the result dropped: the line only has to compile and run.
    copy.GetShapePoint();
    const NJob::NShapePoint shapePoint = point.GetShapePoint();
    EXPECT_DOUBLE_EQ(shapePoint.R.GetValue(), 5.0);
    EXPECT_NEAR(shapePoint.Y.GetValue(), 5.0, 1e-12);
    EXPECT_DOUBLE_EQ(shapePoint.Z.GetValue(), -2.0);

    point.Initialize();
    EXPECT_EQ(point.R.GetValue(), 0.0);
    // Initialize clears the values but must keep the link between them, so X still drives R
    // afterwards.
    point.X.SetValue(1.0);
    EXPECT_DOUBLE_EQ(point.R.GetValue(), 1.0) << "still observed once";
}

TEST(Sphere, HeightIsTheIntersectionNearerToZero)
{
    struct Case
    {
        double mCenterZ;
        double mX;
        double mY;
        double mZ;
    };
    // With a centre at 10 the sphere meets the axis at 0 and 20, with -10 at 0 and -20; 0 is
    // expected both times. A radius of 10 reaches just the rim, where the height is that of the
    // centre. At 20 the point is outside, and the expected height is 10 - sqrt(400 - 100).
    for (const Case& c : {Case{10.0, 0.0, 0.0, 0.0}, Case{10.0, 6.0, 8.0, 10.0}, Case{-10.0, 0.0, 0.0, 0.0},
                          Case{10.0, 0.0, 20.0, 10.0 - std::sqrt(300.0)}})
    {
        // The two lengths add up: 8 + 2 is the radius of 10 on which the expected heights rest.
        const NSphere sphere(Point3D(0.0, 0.0, c.mCenterZ), 8.0, 2.0);
        EXPECT_NEAR(sphere.GetZ(At(c.mX, c.mY)), c.mZ, 1e-12) << c.mCenterZ << " " << c.mX << " " << c.mY;
    }
}

TEST(ProbedSurface, SagAndOffset)
{
    NSphere sphere(Point3D(0.0, 0.0, 100.0), 100.0, 0.0);
    NLensCurveProbed withSphere(true, &sphere);
    EXPECT_NEAR(withSphere.GetZoffset(), 0.0, 1e-12);
    // On a radius of 100 the surface at 10 from the axis has risen by 100 - sqrt(10000 - 100),
    // about 0.5.
    EXPECT_NEAR(withSphere.GetSag(NAngle(0.3), 10.0, true), 100.0 - std::sqrt(9900.0), 1e-12);
    EXPECT_EQ(withSphere.GetSag(NAngle(0.3), 0.0, true), 0.0);
    // A surface without a sphere is allowed and answers 0 for both offset and sag.
    const NLensCurveProbed without(true, nullptr);
    EXPECT_EQ(without.GetZoffset(), 0.0);
    EXPECT_EQ(without.GetSag(NAngle(0.3), 10.0, true), 0.0);
}

TEST(ProbedSurface, SectorsAreFoundByAngle)
{
    NSphere low(Point3D(0.0, 0.0, 20.0), 20.0, 0.0);  // 0 at the centre
    NSphere high(Point3D(0.0, 0.0, 26.0), 20.0, 0.0); // 6 at the centre
    NLensCurveProbedBySector surface(true);
    // With no sectors there is nothing to average, and the result is 0.
    EXPECT_EQ(surface.GetZoffset(), 0.0) << "no sectors";
    EXPECT_EQ(surface.GetSag(NAngle(1.0), 5.0), 0.0);

    surface.mSectors = {{&low, 0.0, PI}, {&high, PI, 2.0 * PI}};
    // The offset is the mean of the sector heights at the centre: (0 + 6) / 2 = 3. The sags below
    // are measured from it, so they can be negative.
    EXPECT_DOUBLE_EQ(surface.GetZoffset(), 3.0);
    const double lowAt5 = low.GetZ(At(5.0, 0.0));
    const double highAt5 = high.GetZ(At(5.0, 0.0));
    struct Case
    {
        double mAngle;
        double mSag;
    };
    // The angles test the limits: PI lies on the shared border and belongs to the low sector, -PI
    // / 2 wraps round to 3 PI / 2 in the high one, and 2 PI counts as 0 and is low again.
    for (const Case& c : {Case{PI, lowAt5 - 3.0}, Case{-PI / 2.0, highAt5 - 3.0}, Case{2.0 * PI, lowAt5 - 3.0}})
        EXPECT_NEAR(surface.GetSag(NAngle(c.mAngle), 5.0), c.mSag, 1e-12) << c.mAngle;

    surface.mSectors = {{&low, 0.0, 1.0}};
    EXPECT_EQ(surface.GetSag(NAngle(2.0), 5.0), 0.0) << "outside every sector";
}

TEST(ProfileBase, ProbeDataSetsTheLensThickness)
{
    LensTest::TwoLenses lenses;
    NSphere front(Point3D(0.0, 0.0, 52.0), 50.0, 0.0); // 2 at the centre
    NSphere back(Point3D(0.0, 0.0, 57.0), 50.0, 0.0);  // 7 at the centre
    NLensCurveProbed frontSurface(true, &front);
    NLensCurveProbed backSurface(false, &back);
    Calculator calculator(&lenses.right);
    const double thickness = lenses.right.Thickness.GetRawValue();
    // One surface is not enough to give a thickness, so the lens keeps its raw value.
    calculator.SetInitProbeData(&frontSurface, nullptr);
    EXPECT_EQ(lenses.right.Thickness.GetRawValue(), thickness);
    calculator.SetInitProbeData(&frontSurface, &backSurface);
    // The thickness is the back height minus the front height at the centre, 7 - 2 = 5, and the Z
    // offset is the front height, 2.
    EXPECT_DOUBLE_EQ(lenses.right.Thickness.GetValue(), 5.0);
    EXPECT_DOUBLE_EQ(lenses.right.ZOffset.GetValue(), 2.0);
    EXPECT_EQ(calculator.mBackProbed, &backSurface);

    NLensCurveProbedBySector frontSectors(true);
    NLensCurveProbedBySector backSectors(false);
    frontSectors.mSectors = {{&front, 0.0, 2.0 * PI}};
    backSectors.mSectors = {{&back, 0.0, PI}, {&back, PI, 2.0 * PI}};
    // Put back to 0 so that the sector version has to set the offset itself.
    lenses.right.ZOffset.SetValue(0.0);
    calculator.SetProbeData(&frontSectors, &backSectors);
    EXPECT_DOUBLE_EQ(lenses.right.Thickness.GetValue(), 5.0);
    EXPECT_DOUBLE_EQ(lenses.right.ZOffset.GetValue(), 2.0);

    // Without a lens there is nothing to write the thickness to; the surfaces are still stored.
    Calculator withoutLens;
    withoutLens.SetProbeData(&frontSectors, &backSectors);
    EXPECT_EQ(withoutLens.mFrontSectors, &frontSectors);
    EXPECT_EQ(withoutLens.GetEdgeProfile(1.0)->mPoints.size(), 0u);
}

TEST(ProfileBase, TiltTurnsTheProfileAboutTheReferencePoint)
{
    NCylinderTool tool("drill");
    Calculator calculator;
    NEdgeProfile::NLensProfileSegment segment;
    segment.mPoints.emplace_back();
    segment.mPoints.back().R.SetValue(12.0);
    segment.mPoints.back().Z.SetValue(1.0);
    // The missing tool must be noticed before a point is moved, which the unchanged radius of 12
    // confirms.
    EXPECT_THROW(calculator.TiltProfile(&segment, 0.0), NUtils::NWException) << "no tool";
    EXPECT_DOUBLE_EQ(segment.mPoints.back().R.GetValue(), 12.0);
    calculator.SetTool(&tool);
    // A tool without a location is refused as well, since the location tells whether four axes are
    // available.
    EXPECT_THROW(calculator.TiltProfile(&segment, 0.0), NUtils::NWException) << "a tool that is not installed";

    NToolStoreLocation twoAxes("main", false, 0);
    tool.SetLocation(&twoAxes);
    calculator.mTilt = PI / 2.0;
    calculator.mR = 10.0;
    calculator.TiltProfile(&segment, 0.0);
    // On a location without four axes the call does nothing and does not even ask for the
    // reference point, although a tilt of 90 degrees is set.
    EXPECT_EQ(calculator.mAsked, 0);
    EXPECT_DOUBLE_EQ(segment.mPoints.back().R.GetValue(), 12.0);

    NToolStoreLocation fourAxes("drill", true, 1);
    tool.SetLocation(&fourAxes);
    calculator.TiltProfile(&segment, 0.0);
    // A quarter turn about R 10, Z 0: the point is 2 out and 1 up from there, which becomes -1 and
    // 2, so it ends at R 9, Z 2.
    EXPECT_NEAR(segment.mPoints.back().R.GetValue(), 9.0, 1e-12);
    EXPECT_NEAR(segment.mPoints.back().Z.GetValue(), 2.0, 1e-12);
    EXPECT_NEAR(segment.mPoints.back().X.GetValue(), 9.0, 1e-12) << "X follows R";

    NEdgeProfile::NLensProfileSegment untouched;
    untouched.mPoints.emplace_back();
    untouched.mPoints.back().X.SetValue(4.0);
    untouched.mPoints.back().Z.SetValue(3.0);
    // No tilt about the origin must return the same point. R is 4 here because setting X alone
    // gave the point its radius.
    calculator.mTilt = 0.0;
    calculator.mR = 0.0;
    calculator.TiltProfile(&untouched, 0.0);
    EXPECT_DOUBLE_EQ(untouched.mPoints.back().R.GetValue(), 4.0);
    EXPECT_DOUBLE_EQ(untouched.mPoints.back().Z.GetValue(), 3.0);
}

} // namespace
