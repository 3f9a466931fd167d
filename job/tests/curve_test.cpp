/*
 * Checks the curvature, depth, slope and prism thickness that a lens curve reports against values
 * worked out by hand or from the closed form of a sphere. The tests build their own curves, mostly
 * without a parent group, set parameters and read the results back at given angles and radii. Two
 * states recur: a parameter that is invalid, and one that is empty yet valid; the expected results
 * differ between them. Lengths are in millimetres and curves in dioptres, so a radius of curvature
 * is (index - 1) * 1000 / curve.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "NLensCurve.h"
#include "NSetupGroup.h"
#include "NShapePoint.h"

using JobTest::PI;
using JobTest::ThrownId;
using NJob::NLensCurve;

namespace
{

// Depth of a sphere of radius rho at distance r from its axis.
double SphereSag(double rho, double r)
{
    // Needs r no larger than rho; beyond that the root's argument is negative and the result is
    // not a number.
    return rho - std::sqrt(rho * rho - r * r);
}

void SetCurves(NLensCurve& curve, double base, double cross)
{
    curve.BaseCurve.SetValue(base);
    curve.CrossCurve.SetValue(cross);
}

} // namespace

TEST(LensCurve, NewCurveIsUnsetAndRegistered)
{
    NSetupGroup lens("RightLens");
    NLensCurve curve(true, "FrontCurve", &lens);

    ASSERT_EQ(lens.mGroups.size(), 1u);
    EXPECT_EQ(lens.mGroups[0]->GetName(), "FrontCurve");
    const char* names[] = {"BaseCurve", "CrossCurve", "LayoutAxis", "Prism", "PrismAxis", "Index"};
    // ASSERT rather than EXPECT, because the loop below would index past the end of a shorter
    // list.
    ASSERT_EQ(curve.GetGroup()->mParams.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(curve.GetGroup()->mParams[i]->GetName(), names[i]);

    EXPECT_FALSE(curve.BaseCurve.IsValid());
    EXPECT_FALSE(curve.CrossCurve.IsValid());
    EXPECT_TRUE(curve.LayoutAxis.IsValid());
    EXPECT_DOUBLE_EQ(curve.Index.GetValue(), 1.53);
    EXPECT_EQ(curve.BaseCurve.GetUILabel(), "Base");
    EXPECT_STREQ(curve.BaseCurve.GetDisplayUnit(), "dpt");
    // Cross curve invalid: the base curve as read (its default).
    EXPECT_DOUBLE_EQ(curve.GetLensCurve(NAngle(0.3)), -50.0);
    // With nothing set, -50 is readable but not valid, so the check reports the base curve by its
    // error id.
    EXPECT_EQ(ThrownId([&] { curve.GetValidCheck().Run(32); }), "NLensCurve/ERR_BASE_CURVE_INVALID");

    // The cross curve is still unset here, so the base curve alone applies and the angle makes no
    // difference.
    curve.BaseCurve.SetValue(4.0);
    for (double a : {0.0, 1.0, 2.5})
        EXPECT_DOUBLE_EQ(curve.GetLensCurve(NAngle(a)), 4.0);
}

TEST(LensCurve, ToricCurveFollowsTheLayoutAxis)
{
    NLensCurve curve(false, "BackCurve", nullptr);
    SetCurves(curve, 4.0, 6.0);
    // The curvature goes from base to cross with the squared sine of the angle to the axis: at 45
    // degrees 4 + (6 - 4) * 0.5 = 5.
    EXPECT_DOUBLE_EQ(curve.GetLensCurve(NAngle(0.0)), 4.0);
    EXPECT_DOUBLE_EQ(curve.GetLensCurve(NAngle(PI / 2)), 6.0);
    EXPECT_DOUBLE_EQ(curve.GetLensCurve(NAngle(PI / 4)), 5.0);

    // Turning the axis by 90 degrees moves the base curve there, so the angle that gave 6 now
    // gives 4.
    curve.LayoutAxis.SetValue(PI / 2);
    EXPECT_DOUBLE_EQ(curve.GetLensCurve(NAngle(PI / 2)), 4.0);
    // An axis outside its limits counts as 0.
    curve.LayoutAxis.SetValue(10.0);
    EXPECT_FALSE(curve.LayoutAxis.IsValid());
    EXPECT_DOUBLE_EQ(curve.GetLensCurve(NAngle(PI / 2)), 6.0);

    // An emptied cross curve stays valid and means no cylinder.
    curve.CrossCurve.Clear();
    EXPECT_TRUE(curve.CrossCurve.IsValid());
    EXPECT_DOUBLE_EQ(curve.GetLensCurve(NAngle(PI / 2)), 4.0);

    // A valid cross curve without a base curve is a flat surface.
    curve.CrossCurve.SetValue(6.0);
    // -50 is the value of an unset base curve, so this puts the base back to invalid while the
    // cross curve stays valid.
    curve.BaseCurve.SetValue(-50.0);
    EXPECT_DOUBLE_EQ(curve.GetLensCurve(NAngle(0.0)), 0.0);
}

TEST(LensCurve, SagOfASphereMatchesTheClosedForm)
{
    struct Case
    {
        double curve;
        double index;
        double radius;
    };
    // The second case has its radius at the rim, where the sag is the whole radius of curvature;
    // the fourth sits on the axis, with no sag. The negative curve reverses the sign.
    const Case cases[] = {{5.3, 1.53, 30.0}, {5.3, 1.53, 100.0}, {8.0, 1.6, 25.0},
                          {2.0, 1.5, 0.0},   {-5.3, 1.53, 30.0}, {12.0, 1.74, 40.0}};
    for (const Case& c : cases)
    {
        NLensCurve curve(true, "FrontCurve", nullptr);
        curve.BaseCurve.SetValue(c.curve);
        curve.Index.SetValue(c.index);
        // For 5.3 dpt at index 1.53 this is 0.53 * 1000 / 5.3 = 100 mm. The radius is taken as
        // positive, and copysign below puts the curve's sign back on the depth.
        const double rho = (c.index - 1.0) * 1000.0 / std::fabs(c.curve);
        const double expected = std::copysign(SphereSag(rho, c.radius), c.curve);
        SCOPED_TRACE(c.curve);
        // No cross curve is set, so the surface is a sphere and both angles must give the same
        // sag.
        for (double a : {0.0, 1.3})
        {
            EXPECT_NEAR(curve.GetLensSag(NAngle(a), c.radius, true), expected, 1e-12);
            EXPECT_NEAR(curve.GetLensSag(NAngle(a), c.radius, false), -expected, 1e-12);
        }
    }

    NLensCurve curve(true, "FrontCurve", nullptr);
    curve.BaseCurve.SetValue(5.3);
    EXPECT_NEAR(curve.GetLensSag(NAngle(0.0), 30.0, true), 100.0 - std::sqrt(9100.0), 1e-12);
    // Beyond the radius of curvature: the full depth, on either side of the axis.
    EXPECT_DOUBLE_EQ(curve.GetLensSag(NAngle(0.0), 120.0, true), 100.0);
    EXPECT_DOUBLE_EQ(curve.GetLensSag(NAngle(0.0), -120.0, true), 100.0);
    EXPECT_NEAR(curve.GetLensSag(NAngle(0.0), -30.0, true), 100.0 - std::sqrt(9100.0), 1e-12);
}

TEST(LensCurve, PrismAddsThicknessAlongItsAxis)
{
    NLensCurve curve(true, "FrontCurve", nullptr);
    curve.Prism.SetValue(2.0);
    // Thickness is prism * radius / ((index - 1) * 100): 2 * 26.5 / 53 = 1 at the default index
    // 1.53. It falls with the cosine of the angle to the prism axis, hence -1 opposite and 0
    // across.
    EXPECT_DOUBLE_EQ(curve.GetPrismThickness(NAngle(0.0), 26.5), 1.0);
    EXPECT_NEAR(curve.GetPrismThickness(NAngle(PI), 26.5), -1.0, 1e-12);
    EXPECT_NEAR(curve.GetPrismThickness(NAngle(PI / 2), 26.5), 0.0, 1e-12);
    // A flat surface's sag is the prism alone, whatever the sign flag.
    curve.BaseCurve.SetValue(0.0);
    curve.CrossCurve.SetValue(0.0);
    EXPECT_DOUBLE_EQ(curve.GetLensSag(NAngle(0.0), 26.5, false), 1.0);

    // Unlike the layout axis, an invalid prism axis does not count as 0, which would give 1.0
    // here; the prism is left out altogether.
    curve.PrismAxis.SetValue(7.0); // outside -2 pi..2 pi
    EXPECT_DOUBLE_EQ(curve.GetPrismThickness(NAngle(0.0), 26.5), 0.0);
}

TEST(LensCurve, SlopeAtATracePointIsDefinedEverywhere)
{
    NLensCurve curve(true, "FrontCurve", nullptr);
    curve.BaseCurve.SetValue(10.0); // radius of curvature 53 mm at index 1.53
    NJob::NShapePoint point("Point0", nullptr);
    point.R.SetValue(26.5);
    // The slope is the arc sine of radius over radius of curvature: 26.5 / 53 = 0.5, which is 30
    // degrees.
    EXPECT_NEAR(curve.GetLensAngle(point).GetRadians(), PI / 6, 1e-12);

    // Beyond the sphere's rim the slope is that at the rim, never no number.
    point.R.SetValue(80.0);
    EXPECT_DOUBLE_EQ(curve.GetLensAngle(point).GetRadians(), PI / 2);
    curve.BaseCurve.SetValue(30.0);
    point.R.SetValue(99.0);
    EXPECT_FALSE(std::isnan(curve.GetLensAngle(point).GetRadians()));

    // A flat surface has no slope.
    curve.BaseCurve.SetValue(0.0);
    EXPECT_NEAR(curve.GetLensAngle(point).GetRadians(), 0.0, 1e-30);
}

TEST(LensCurve, ClearAndCopyKeepValuesAndValidity)
{
    NLensCurve source(true, "FrontCurve", nullptr);
    SetCurves(source, 6.0, 7.0);
    source.LayoutAxis.SetValue(0.5);
    source.Index.SetValue(1.6);
    source.Prism.Clear(); // empty and still valid
    source.BaseCurve.SetVisible(false);

    NLensCurve target(false, "BackupBackCurve", nullptr);
    // Watches the target to show that the assignment notifies once for the base curve, though
    // value, validity and visibility are all taken over.
    JobTest::CountingObserver observer;
    target.BaseCurve.AddObserver(&observer);
    target = source;
    EXPECT_TRUE(target.IsFront());
    EXPECT_DOUBLE_EQ(target.BaseCurve.GetValue(), 6.0);
    EXPECT_DOUBLE_EQ(target.CrossCurve.GetValue(), 7.0);
    EXPECT_DOUBLE_EQ(target.LayoutAxis.GetValue(), 0.5);
    EXPECT_DOUBLE_EQ(target.Index.GetValue(), 1.6);
    EXPECT_TRUE(target.Prism.IsEmpty());
    EXPECT_TRUE(target.Prism.IsValid());
    EXPECT_FALSE(target.BaseCurve.mVisible);
    EXPECT_EQ(observer.mCount, 1);
    // Assignment takes over the values and the front flag, but the target keeps its own group
    // name.
    EXPECT_EQ(target.GetGroup()->GetName(), "BackupBackCurve");

    // An unset source copies as unset.
    NLensCurve unset(true, "FrontCurve", nullptr);
    target = unset;
    EXPECT_FALSE(target.BaseCurve.IsValid());

    // Clearing brings back the defaults, so the prism that was emptied above is no longer empty
    // afterwards.
    source.Clear();
    EXPECT_FALSE(source.BaseCurve.IsValid());
    EXPECT_FALSE(source.CrossCurve.IsValid());
    EXPECT_DOUBLE_EQ(source.BaseCurve.GetValue(), -50.0);
    EXPECT_DOUBLE_EQ(source.LayoutAxis.GetValue(), 0.0);
    EXPECT_DOUBLE_EQ(source.Index.GetValue(), 1.53);
    EXPECT_FALSE(source.Prism.IsEmpty());
}
