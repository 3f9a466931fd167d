// The edge profile of drill features that the overlay draws: the points of a
// hole, slot or rectangle at the depth where the drill acts, and the same points
// 10 mm higher.
#include <cmath>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "NCylinderTool.h"
#include "NLensProfileDrill.h"
#include "NLensToolSelection.h"
#include "TrayTestSupport.h"

using NEdgeProfile::NLensProfileDrill;
using NEdgeProfile::NLensProfileReference;
using NJob::NDrillFeature;
using TrayTest::Feature;

namespace
{

using Points = std::vector<NLensProfileReference>;

// Shared ground for the drill tests: a test adds features to the right eye's drill, calls Profile,
// and reads the two point lists, where depth[i] and upper[i] belong together. Each test gets a
// fresh fixture, so both lists start empty; a test that has already filled them clears them before
// it profiles again.
class DrillProfile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tray.GiveTraces(25.0);
        // A flat lens 2 mm thick: its front lies at -2, its back at 0.
        for (NJob::NLensCurve* curve : {&tray.RightLens.FrontCurve, &tray.RightLens.BackCurve})
        {
            // With both curves at zero the surface height does not change with X and Y, so the
            // depth test can expect one Z for the centre and for a rim point.
            curve->BaseCurve.SetValue(0.0);
            curve->CrossCurve.SetValue(0.0);
        }
        tray.RightLens.Thickness.SetValue(2.0);
        tray.RightLens.ZOffset.SetValue(0.0);
    }

    // Returns the drill's own entry, not the argument, so a caller can change the stored feature
    // afterwards. New features land at the back although the position passed is 0: the first one
    // added keeps index 0, the second gets index 1.
    NDrillFeature& Add(const NDrillFeature& feature)
    {
        Drill().InsertFeature(0, feature, false);
        return *Drill().mFeatures.back();
    }
    NJob::NDrill& Drill() { return tray.mFrame.RightEye.mDrill; }

    // Builds a new profile object for each call, so changes to the lens, the features or the tool
    // between two calls take effect. Leaving out the lens passes null, which is a case of its own.
    void Profile(int index, NJob::NLens* lens = nullptr)
    {
        NLensProfileDrill profile(&tray.mFrame.RightEye, lens);
        profile.GetEdgeProfile(index, &depth, &upper);
    }

    // Measures in the XY plane only; a difference in height does not count.
    static double Distance(const NLensProfileReference& a, const NLensProfileReference& b)
    {
        return std::hypot(a.X.GetValue() - b.X.GetValue(), a.Y.GetValue() - b.Y.GetValue());
    }

    TrayTest::Tray tray;
    Points depth;
    Points upper;
};

// The size check must come first because the loop indexes both lists by the length of depth. A
// failed ASSERT leaves only this helper; the calling test goes on.
void ExpectUpperTenHigher(const Points& depth, const Points& upper)
{
    ASSERT_EQ(depth.size(), upper.size());
    for (std::size_t i = 0; i < depth.size(); ++i)
    {
        EXPECT_DOUBLE_EQ(upper[i].Z.GetValue(), depth[i].Z.GetValue() + 10.0) << i;
        EXPECT_DOUBLE_EQ(upper[i].X.GetValue(), depth[i].X.GetValue()) << i;
        EXPECT_DOUBLE_EQ(upper[i].Y.GetValue(), depth[i].Y.GetValue()) << i;
    }
}

// Point 0 is the centre and points 1 to 20 form the rim, which makes 21. With no tool selected the
// rim lies 1 mm from the centre.
TEST_F(DrillProfile, HoleIsACircleOfTheDrillRadius)
{
    Add(Feature(NDrillFeature::TYPE_HOLE, NDrillFeature::COORD_CENTER, NDrillFeature::SIDE_NASAL, 10.0, 4.0));
    Profile(0, &tray.RightLens);
    ASSERT_EQ(depth.size(), 21u);
    EXPECT_DOUBLE_EQ(depth[0].X.GetValue(), 10.0);
    EXPECT_DOUBLE_EQ(depth[0].Y.GetValue(), 4.0);
    for (std::size_t i = 1; i < depth.size(); ++i)
        EXPECT_NEAR(Distance(depth[i], depth[0]), 1.0, 1e-9) << i;
    ExpectUpperTenHigher(depth, upper);

    // A larger drill tool widens the circle; a smaller one does not narrow it.
    NLensToolSelection selection(nullptr, nullptr, nullptr);
    tray.mFrame.RightEye.SetToolSelection(&selection);
    NCylinderTool tool("drill");
    // The id 7 only has to match the one given to GoToID on the next line, which makes this tool
    // the selected one.
    selection.Drilling.AddItem(new NListItem("drill", "", 7, true, static_cast<NTool*>(&tool)));
    selection.Drilling.GoToID(7, NListParam::CHANGE_SELECTED);
    // Each pair holds the tool radius and the expected circle radius, which is the larger of the
    // tool radius and the hole's own 1.0: 1.5 gives 1.5, while 0.5 gives 1.0.
    for (const std::pair<double, double>& radii : {std::make_pair(1.5, 1.5), std::make_pair(0.5, 1.0)})
    {
        tool.radius.SetValue(radii.first);
        depth.clear();
        upper.clear();
        Profile(0, &tray.RightLens);
        ASSERT_EQ(depth.size(), 21u);
        EXPECT_NEAR(Distance(depth[5], depth[0]), radii.second, 1e-9) << radii.first;
    }
}

// The sign of the depth picks the reference surface. Zero ends 1 mm in front of the front surface,
// -2 - 1 = -3; a negative depth counts from the front, -2 - 0.8 = -2.8; a positive one counts from
// the back towards the front, 0 - 1.2 = -1.2.
TEST_F(DrillProfile, DepthDecidesTheHeightOfTheBasePoint)
{
    struct Case
    {
        double mDepth;
        double mZ;
    };
    for (const Case& c : {Case{0.0, -3.0}, Case{-0.8, -2.8}, Case{1.2, -1.2}})
    {
        NDrillFeature feature =
            Feature(NDrillFeature::TYPE_HOLE, NDrillFeature::COORD_CENTER, NDrillFeature::SIDE_NASAL, 8.0, 0.0);
        feature.Depth.SetValue(c.mDepth);
        Add(feature);
        depth.clear();
        upper.clear();
        // Features pile up over the loop, so the newest one is at the count less one.
        Profile(Drill().NumFeatures.GetValue() - 1, &tray.RightLens);
        EXPECT_NEAR(depth[0].Z.GetValue(), c.mZ, 1e-12) << c.mDepth;
        EXPECT_NEAR(depth[7].Z.GetValue(), c.mZ, 1e-12) << c.mDepth;
    }
}

TEST_F(DrillProfile, TiltFollowsTheAngleMode)
{
    NDrillFeature angled =
        Feature(NDrillFeature::TYPE_HOLE, NDrillFeature::COORD_CENTER, NDrillFeature::SIDE_NASAL, 8.0, 0.0);
    angled.AngleMode.GoToID(NDrillFeature::ANGLE_MODE_ANGLE, NListParam::CHANGE_SELECTED);
    // The lens is still flat here, so a tilt of 12 degrees can come only from the feature's own
    // angle. The last rim point must carry it as well as the centre.
    angled.Angle.SetDegrees(12.0);
    Add(angled);
    Profile(0, &tray.RightLens);
    EXPECT_NEAR(depth[0].Tilt.GetDegrees(), 12.0, 1e-9);
    EXPECT_NEAR(depth[20].Tilt.GetDegrees(), 12.0, 1e-9);

    // Along a curved front the drill stands square to the surface.
    tray.RightLens.FrontCurve.BaseCurve.SetValue(6.0);
    // This feature keeps the angle mode it was created with, so its tilt has to come from the
    // curved front.
    Add(Feature(NDrillFeature::TYPE_HOLE, NDrillFeature::COORD_CENTER, NDrillFeature::SIDE_NASAL, 8.0, 0.0));
    depth.clear();
    upper.clear();
    Profile(1, &tray.RightLens);
    EXPECT_GT(depth[0].Tilt.GetValue(), 0.0);
    // -3 is the height of the same hole on the flat front; a larger Z lies nearer the back at 0.
    EXPECT_GT(depth[0].Z.GetValue(), -3.0) << "the front sags towards the back";
}

TEST_F(DrillProfile, SlotAndRectangleOutlines)
{
    NDrillFeature slot =
        Feature(NDrillFeature::TYPE_SLOT, NDrillFeature::COORD_CENTER, NDrillFeature::SIDE_NASAL, 10.0, 2.0);
    slot.EndX.SetValue(14.0);
    Add(slot);
    NDrillFeature rect =
        Feature(NDrillFeature::TYPE_RECT, NDrillFeature::COORD_CENTER, NDrillFeature::SIDE_NASAL, 10.0, 2.0);
    rect.EndX.SetValue(13.0);
    rect.EndY.SetValue(5.0);
    Add(rect);

    Profile(0, &tray.RightLens);
    // One base point plus two end caps of 11 points each.
    ASSERT_EQ(depth.size(), 23u);
    ExpectUpperTenHigher(depth, upper);
    // The outer end (x 14) first, then the inner one; every point 1 mm from its end.
    for (std::size_t i = 1; i <= 11; ++i)
        EXPECT_NEAR(std::hypot(depth[i].X.GetValue() - 14.0, depth[i].Y.GetValue() - 2.0), 1.0, 1e-9) << i;
    for (std::size_t i = 12; i <= 22; ++i)
        EXPECT_NEAR(std::hypot(depth[i].X.GetValue() - 10.0, depth[i].Y.GetValue() - 2.0), 1.0, 1e-9) << i;
    // Distance alone would also accept a cap that bends into the slot. These points fix the
    // direction: the outer cap runs from (14, 1) over (15, 2) to (14, 3), and the middle of the
    // inner cap is at (9, 2).
    EXPECT_NEAR(depth[1].Y.GetValue(), 1.0, 1e-9);
    EXPECT_NEAR(depth[11].Y.GetValue(), 3.0, 1e-9);
    EXPECT_NEAR(depth[6].X.GetValue(), 15.0, 1e-9) << "the outer cap bulges outwards";
    EXPECT_NEAR(depth[17].X.GetValue(), 9.0, 1e-9);

    depth.clear();
    upper.clear();
    Profile(1, &tray.RightLens);
    ASSERT_EQ(depth.size(), 5u);
    ExpectUpperTenHigher(depth, upper);
    // The corners follow the base point, so corner i is depth[i + 1]. They sit exactly on the
    // given coordinates, not widened by the drill radius, and the walk goes along Y first.
    const double corners[4][2] = {{10.0, 2.0}, {10.0, 5.0}, {13.0, 5.0}, {13.0, 2.0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(depth[i + 1].X.GetValue(), corners[i][0], 1e-9) << i;
        EXPECT_NEAR(depth[i + 1].Y.GetValue(), corners[i][1], 1e-9) << i;
    }
}

TEST_F(DrillProfile, FeatureOutOfUseOrWithoutLens)
{
    // Must be a reference: the switches of mActive below have to reach the stored feature.
    NDrillFeature& clipHole =
        Add(Feature(NDrillFeature::TYPE_HOLE, NDrillFeature::COORD_CENTER, NDrillFeature::SIDE_NASAL, 10.0, 4.0, 2));
    clipHole.mActive = false;
    Profile(0, &tray.RightLens);
    EXPECT_TRUE(depth.empty());
    EXPECT_TRUE(upper.empty());

    // Without a lens the base point stays at the origin.
    clipHole.mActive = true;
    // The lists are still empty from the inactive run, so they need no clearing.
    Profile(0);
    ASSERT_EQ(depth.size(), 21u);
    EXPECT_EQ(depth[0].X.GetValue(), 0.0);
    EXPECT_EQ(depth[0].Z.GetValue(), 0.0);
    EXPECT_NEAR(depth[1].X.GetValue(), 1.0, 1e-12);
    ExpectUpperTenHigher(depth, upper);

    // Only one feature exists. An index past the end throws, whereas an inactive feature just
    // yields no points.
    EXPECT_THROW(Profile(3), NUtils::NWException);
}

TEST(DrillProfileRotation, PointsTurnAboutTheCentre)
{
    // RotatePoints needs neither eye nor lens; it works on its arguments and changes the points in
    // place.
    NLensProfileDrill profile(nullptr, nullptr);
    NLensProfileReference centre;
    centre.X.SetValue(1.0);
    centre.Y.SetValue(1.0);
    std::vector<std::pair<double, double>> points = {{2.0, 1.0}, {1.0, 1.0}};
    // The angle is in radians and turns counter-clockwise: (2, 1) lies (1, 0) from the centre, a
    // quarter turn makes that (0, 1), and the result is (1, 2). The centre itself stays put.
    profile.RotatePoints(points, centre, JobTest::PI / 2.0);
    EXPECT_NEAR(points[0].first, 1.0, 1e-12);
    EXPECT_NEAR(points[0].second, 2.0, 1e-12);
    EXPECT_NEAR(points[1].first, 1.0, 1e-12);
    std::vector<std::pair<double, double>> none;
    profile.RotatePoints(none, centre, 1.0);
    EXPECT_TRUE(none.empty());
}

} // namespace
