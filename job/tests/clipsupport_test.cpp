// Clip-on support: loading the clip's holes into the job, switching the eyes
// between lens and clip, the bridge size of the clip, and the pairing of the
// edited drill feature between the eyes.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "TrayTestSupport.h"

using NJob::NDrill;
using NJob::NDrillFeature;
using NJob::NEdgeStyle;
using TrayTest::Feature;

namespace
{

// The tests change a parameter on one eye and then read the effect on the other eye, both lenses,
// the feature manager and the bridge size. SetUp stops short of loading a clip, because one test
// needs settings in place before the load and others work with the lens features alone.
class ClipSupport : public ::testing::Test
{
protected:
    void SetUp() override { Prepare(tray); }

    // A downloaded job: round traces of 50 mm, a DBL of 10 mm and one lens
    // feature in each eye.
    static void Prepare(TrayTest::Tray& job)
    {
        // The argument is the radius; it gives the 50 mm box from which the expected positions are
        // worked out.
        job.GiveTraces(25.0);
        job.mFrame.DBL.SetValue(10.0);
        NDrill& right = job.mFrame.RightEye.mDrill;
        right.InsertFeature(
            0, Feature(NDrillFeature::TYPE_HOLE, NDrillFeature::COORD_CENTER, NDrillFeature::SIDE_NASAL, 10.0, -5.0),
            false);
        job.mFrame.LeftEye.mDrill.AddFlippedFeature(right.GetFeature(0), false);
    }

    // The clip data of the frame's model, loaded once the job is ready.
    static void LoadClip(TrayTest::Tray& job, const std::string& model)
    {
        // The request to load comes last, when the model name, both drills and the ready flag are
        // set. After the load AttempToLoadChem is false again.
        job.mFrame.Model.SetValue(model);
        job.mFrame.RightEye.mDrill.PostJobInitialize();
        job.mFrame.LeftEye.mDrill.PostJobInitialize();
        job.JobDataReady.SetValue(true);
        job.mFrame.AttempToLoadChem.SetValue(true);
    }
    void LoadClip(const std::string& model) { LoadClip(tray, model); }

    NDrill& Right() { return tray.mFrame.RightEye.mDrill; }
    NDrill& Left() { return tray.mFrame.LeftEye.mDrill; }
    // One manager serves both eyes: its current feature is the selected one, and its partner is
    // the matching feature in the other eye.
    NJob::NDrillFeatureMgr& Manager() { return tray.mFrame.mDrillFeatureMgr; }
    NChemistrieHelper& Helper() { return tray.mFrame.mChemistrieHelper; }

    static int CountTag(const NDrill& drill, int tag)
    {
        int count = 0;
        for (const NDrillFeature* feature : drill.mFeatures)
            count += feature->DrillTag.GetValue() == tag ? 1 : 0;
        return count;
    }

    TrayTest::Tray tray;
};

TEST_F(ClipSupport, LoadingTheClipAddsItsHolesAndBoxAdjustment)
{
    struct Case
    {
        const char* mModel;
        // Box change in millimetres: on the 50 mm traces Sun gives 51.6, Reader gives 49.6 and
        // Aviator leaves the box as it is.
        double mAdjustment;
        double mBridgeHole;
        int mHoles;
    };
    for (const Case& c : {Case{"Sun", 1.6, 3.08, 3}, Case{"Reader", -0.4, 2.55, 3}, Case{"Aviator", 0.0, 0.0, 0}})
    {
        SCOPED_TRACE(c.mModel);
        TrayTest::Tray job;
        Prepare(job);
        LoadClip(job, c.mModel);
        NDrill& right = job.mFrame.RightEye.mDrill;
        NDrill& left = job.mFrame.LeftEye.mDrill;
        EXPECT_FALSE(job.mFrame.AttempToLoadChem.GetValue());
        for (NJob::NLens* lens : {&job.RightLens, &job.LeftLens})
        {
            EXPECT_NEAR(lens->UserBoxSize.GetValue(), c.mAdjustment, 1e-9);
            EXPECT_NEAR(lens->ChemistrieClipBoxAdj.GetValue(), c.mAdjustment, 1e-9);
        }
        EXPECT_EQ(right.NumFeatures.GetValue(), 1 + c.mHoles);
        EXPECT_EQ(left.NumFeatures.GetValue(), 1 + c.mHoles);
        EXPECT_TRUE(right.EdgeChemLens.GetValue());
        EXPECT_EQ(right.ChemBridgeSize.GetValue(), "25.00mm");
        if (c.mHoles == 0)
            continue;
        // Index 0 is the lens feature, 1 the bridge hole with tag 1, and 2 and 3 the clip holes.
        // The bridge hole's height is 51.6 / 3 = 17.2 for Sun and 49.6 / 3, about 16.53, for
        // Reader.
        const NDrillFeature& bridge = right.GetFeature(1);
        EXPECT_EQ(bridge.DrillTag.GetValue(), 1);
        EXPECT_EQ(bridge.Side.GetId(), NDrillFeature::SIDE_TEMPORAL);
        EXPECT_EQ(bridge.CoordSystem.GetId(), NDrillFeature::COORD_EDGE);
        // A third up the edge shape, which already carries the clip's box adjustment.
        EXPECT_NEAR(bridge.StartY.GetValue(), (50.0 + c.mAdjustment) / 3.0, 1e-6);
        // Lens mode: the bridge hole of the lens, 1.4 deep; the clip holes are not used.
        EXPECT_DOUBLE_EQ(bridge.Diameter.GetValue(), 2.7);
        EXPECT_EQ(bridge.UIDepthType.GetId(), NDrillFeature::DEPTH_REMOVE);
        EXPECT_DOUBLE_EQ(bridge.Depth.GetValue(), 1.4);
        EXPECT_FALSE(right.GetFeature(2).mActive);
        EXPECT_FALSE(left.GetFeature(3).mActive);
        EXPECT_TRUE(left.GetFeature(0).mActive);
        // Edge distances are the same in both eyes, so the left hole has a positive 6.0 instead of
        // turning negative as a centre value would.
        EXPECT_DOUBLE_EQ(left.GetFeature(2).StartX.GetValue(), 6.0);
        EXPECT_EQ(left.GetFeature(2).DrillTag.GetValue(), 2);
    }
}

TEST_F(ClipSupport, JobMergedWithAFrameFileGetsNoSecondSetOfHoles)
{
    // Reader is put here as a marker: it differs from the Sun model loaded next, so an overwritten
    // clip type would show.
    Manager().mClipType = "Reader";
    tray.MergedWithFrameFile.SetValue(true);
    LoadClip("Sun");
    EXPECT_EQ(Right().NumFeatures.GetValue(), 1);
    EXPECT_EQ(Manager().mClipType, "Reader");
    // The box adjustment is still applied; the merge holds back just the holes and the clip type.
    EXPECT_NEAR(tray.LeftLens.UserBoxSize.GetValue(), 1.6, 1e-9);
}

TEST_F(ClipSupport, BothEyesSwitchToTheClipAndBack)
{
    LoadClip("Sun");
    NUIListParam& rightType = tray.mFrame.RightEye.mEdgeStyle.Type;
    rightType.GoToID(NEdgeStyle::TYPE_PLASTIC, NListParam::CHANGE_SELECTED);
    // Read after the load, so it already includes the adjustment made there. Clip mode adds 1.6
    // more, and lens mode must come back to this figure.
    const double lensBox = tray.RightLens.UserBoxSize.GetValue();

    Right().EdgeChemClip.SetValue(true);
    for (NDrill* drill : {&Right(), &Left()})
    {
        EXPECT_TRUE(drill->EdgeChemClip.GetValue());
        EXPECT_FALSE(drill->EdgeChemLens.GetValue());
        // Switching changes which features are used, not how their positions are measured: from
        // the centre for lens features, from the edge for the loaded ones.
        for (const NDrillFeature* feature : drill->mFeatures)
            EXPECT_EQ(feature->CoordSystem.GetId(),
                      feature->DrillTag.GetValue() == 0 ? NDrillFeature::COORD_CENTER : NDrillFeature::COORD_EDGE);
        EXPECT_FALSE(drill->GetFeature(0).mActive);
        EXPECT_TRUE(drill->GetFeature(2).mActive);
    }
    EXPECT_EQ(rightType.GetId(), NEdgeStyle::TYPE_RIMLESS);
    EXPECT_EQ(tray.mFrame.LeftEye.mEdgeStyle.Type.GetId(), NEdgeStyle::TYPE_RIMLESS);
    EXPECT_TRUE(tray.RightLens.ShowsClipData());
    EXPECT_NEAR(tray.RightLens.UserBoxSize.GetValue(), lensBox + 1.6, 1e-9);
    // The clip's bridge hole goes through.
    EXPECT_DOUBLE_EQ(Right().GetFeature(1).Diameter.GetValue(), 3.08);
    EXPECT_EQ(Right().GetFeature(1).UIDepthType.GetId(), NDrillFeature::DEPTH_THROUGH);
    // The holes were moved to the whole millimetre of the bridge.
    EXPECT_NEAR(Helper().CalcBridgeSize(), Helper().ActualBridgeSize.GetValue(), 0.011);
    EXPECT_EQ(std::fmod(Helper().ActualBridgeSize.GetValue(), 1.0), 0.0);
    EXPECT_NE(Helper().BridgeSize.GetValue(), "Unknown");

    // Switching back from the other eye shows that either one drives the pair. The plastic type
    // that rimless replaced must come back too.
    Left().EdgeChemClip.SetValue(false);
    for (NDrill* drill : {&Right(), &Left()})
    {
        EXPECT_FALSE(drill->EdgeChemClip.GetValue());
        EXPECT_TRUE(drill->EdgeChemLens.GetValue());
        EXPECT_TRUE(drill->GetFeature(0).mActive);
        EXPECT_FALSE(drill->GetFeature(3).mActive);
    }
    EXPECT_EQ(rightType.GetId(), NEdgeStyle::TYPE_PLASTIC);
    EXPECT_FALSE(tray.LeftLens.ShowsClipData());
    EXPECT_NEAR(tray.RightLens.UserBoxSize.GetValue(), lensBox, 1e-9);
    EXPECT_DOUBLE_EQ(Right().GetFeature(1).Diameter.GetValue(), 2.7);
    EXPECT_EQ(Helper().BridgeSize.GetValue(), "Unknown");
}

TEST_F(ClipSupport, SquareBridgeHoleSizeByMode)
{
    LoadClip("Sun");
    Right().SelectedIndex.SetValue(1);
    // The type change below is meant to act on the selected feature, so the bridge hole has to be
    // the manager's current one first.
    ASSERT_EQ(Manager().mCurrentFeature, &Right().GetFeature(1));
    NDrillFeature& bridge = Right().GetFeature(1);
    // A hole starts and ends at its centre, so StartX is the centre here. As a rectangle it spans
    // 2.85, from cx - 1.425 to cx + 1.425.
    const double cx = bridge.StartX.GetValue();
    bridge.Type.GoToID(NDrillFeature::TYPE_RECT, NListParam::CHANGE_SELECTED);
    EXPECT_DOUBLE_EQ(bridge.Diameter.GetValue(), 2.85);
    EXPECT_DOUBLE_EQ(bridge.EndX.GetValue() - bridge.StartX.GetValue(), 2.85);
    EXPECT_NEAR((bridge.EndX.GetValue() + bridge.StartX.GetValue()) / 2.0, cx, 1e-6);

    Right().EdgeChemClip.SetValue(true);
    // The square bridge hole has its own pair of sizes, 3.03 for the clip and 2.85 for the lens,
    // against 3.08 and 2.7 for the round one.
    EXPECT_DOUBLE_EQ(bridge.Diameter.GetValue(), 3.03);
    EXPECT_EQ(bridge.UIDepthType.GetId(), NDrillFeature::DEPTH_THROUGH);
    Right().EdgeChemClip.SetValue(false);
    EXPECT_DOUBLE_EQ(bridge.Diameter.GetValue(), 2.85);
    EXPECT_EQ(bridge.UIDepthType.GetId(), NDrillFeature::DEPTH_REMOVE);
    EXPECT_DOUBLE_EQ(bridge.UIDepthEntry.GetValue(), 1.4);

    // Back in lens mode the left eye selected its first lens feature, and the
    // right one followed; a hole again: start and end on the centre.
    EXPECT_EQ(Right().SelectedIndex.GetValue(), 0);
    Right().SelectedIndex.SetValue(1);
    bridge.Type.GoToID(NDrillFeature::TYPE_HOLE, NListParam::CHANGE_SELECTED);
    EXPECT_DOUBLE_EQ(bridge.StartX.GetValue(), bridge.EndX.GetValue());
    EXPECT_NEAR(bridge.StartX.GetValue(), cx, 1e-6);
}

TEST_F(ClipSupport, ClipHolesKeepTogether)
{
    LoadClip("Reader");
    Right().SelectedIndex.SetValue(2); // the clip hole at 6 mm from the edge
    NDrillFeature& current = Right().GetFeature(2);
    NDrillFeature& other = Right().GetFeature(3);
    current.StartY.SetValue(12.0);
    EXPECT_DOUBLE_EQ(other.StartY.GetValue(), 12.0);
    EXPECT_DOUBLE_EQ(other.EndY.GetValue(), 12.0);
    // Moved nearer the edge, the hole takes the other one along, and the left eye follows.
    current.StartX.SetValue(5.0);
    // The two clip holes stay 3 mm apart: 5 - 3 = 2.
    EXPECT_DOUBLE_EQ(other.StartX.GetValue(), 2.0);
    EXPECT_DOUBLE_EQ(other.EndX.GetValue(), 2.0);
    EXPECT_DOUBLE_EQ(Left().GetFeature(3).StartX.GetValue(), 2.0);
    EXPECT_DOUBLE_EQ(Left().GetFeature(2).StartX.GetValue(), 5.0) << "the linked partner";
    EXPECT_DOUBLE_EQ(current.EndX.GetValue(), 5.0);
}

TEST_F(ClipSupport, BridgeSizeNeedsExactlyTwoClipHoles)
{
    LoadClip("Sun");
    // With the ready flag off, the test calls UpdateBridgeSize itself whenever the set of holes in
    // use changes.
    tray.JobDataReady.SetValue(false);
    Right().EdgeChemClip.SetValue(true);
    Helper().UpdateBridgeSize();
    EXPECT_NE(Helper().BridgeSize.GetValue(), "Unknown");
    const double bridge = Helper().CalcBridgeSize();

    // Less than 0.02 mm off moves no hole.
    const double x = Right().GetFeature(2).StartX.GetValue();
    Helper().ActualBridgeSize.SetValue(bridge + 0.015);
    EXPECT_DOUBLE_EQ(Right().GetFeature(2).StartX.GetValue(), x);
    // A bridge 1 mm wider moves the right hole 0.5 mm further from the edge, half the difference.
    Helper().ActualBridgeSize.SetValue(bridge + 1.0);
    EXPECT_NEAR(Right().GetFeature(2).StartX.GetValue(), x + 0.5, 1e-9);
    EXPECT_NEAR(Helper().CalcBridgeSize(), bridge + 1.0, 0.011);

    // This leaves one clip hole, so the size falls back to 0 and Unknown. The two inserted next,
    // with tag 2, make three, which gives no size either.
    Right().DeleteFeature(3);
    Helper().UpdateBridgeSize();
    EXPECT_EQ(Helper().BridgeSize.GetValue(), "Unknown");
    EXPECT_EQ(Helper().CalcBridgeSize(), 0.0);
    Right().InsertFeature(
        9, Feature(NDrillFeature::TYPE_HOLE, NDrillFeature::COORD_EDGE, NDrillFeature::SIDE_NASAL, 3.0, 10.0, 2),
        false);
    Right().InsertFeature(
        9, Feature(NDrillFeature::TYPE_HOLE, NDrillFeature::COORD_EDGE, NDrillFeature::SIDE_NASAL, 9.0, 10.0, 2),
        false);
    Helper().UpdateBridgeSize();
    EXPECT_EQ(Helper().BridgeSize.GetValue(), "Unknown");
}

TEST_F(ClipSupport, SelectionAndLinkedValuesFollowBetweenTheEyes)
{
    Right().InsertFeature(
        1, Feature(NDrillFeature::TYPE_SLOT, NDrillFeature::COORD_CENTER, NDrillFeature::SIDE_NASAL, 12.0, 3.0), false);
    Left().AddFlippedFeature(Right().GetFeature(1), false);
    // Selecting on the right is enough to select the same index on the left and to pair the two
    // features in the manager.
    Right().SelectedIndex.SetValue(1);
    EXPECT_EQ(Left().SelectedIndex.GetValue(), 1);
    EXPECT_EQ(Manager().mCurrentFeature, &Right().GetFeature(1));
    EXPECT_EQ(Manager().mPartnerFeature, &Left().GetFeature(1));

    // Centre values are mirrored on the partner.
    Right().GetFeature(1).EndX.SetValue(14.0);
    EXPECT_DOUBLE_EQ(Left().GetFeature(1).EndX.GetValue(), -14.0);
    // A diameter has no direction, so it reaches the partner unchanged, while the 14 above became
    // -14.
    Right().GetFeature(1).Diameter.SetValue(3.0);
    EXPECT_DOUBLE_EQ(Left().GetFeature(1).Diameter.GetValue(), 3.0);

    // Unlinked, the partner goes its own way.
    Right().GetFeature(1).Linked.SetValue(false);
    // Unlinking one side clears the flag on both and drops the partner, so the 4.0 below stays on
    // the right.
    EXPECT_EQ(Manager().mPartnerFeature, nullptr);
    EXPECT_FALSE(Left().GetFeature(1).Linked.GetValue());
    Right().GetFeature(1).Diameter.SetValue(4.0);
    EXPECT_DOUBLE_EQ(Left().GetFeature(1).Diameter.GetValue(), 3.0);

    // Linking the first feature keeps the partner the selection chose.
    Right().GetFeature(0).Linked.SetValue(false);
    Right().SelectedIndex.SetValue(0);
    EXPECT_EQ(Manager().mPartnerFeature, &Left().GetFeature(0));
    Right().GetFeature(0).Linked.SetValue(true);
    EXPECT_EQ(Manager().mPartnerFeature, &Left().GetFeature(0));
}

TEST_F(ClipSupport, GeometryChangesAreAnnounced)
{
    JobTest::CountingObserver geometry;
    JobTest::CountingObserver manager;
    Right().mGeometry.AddObserver(&geometry);
    Manager().AddObserver(&manager);
    // Both observers are already attached, so a count of 1 after the diameter change also shows
    // that selecting alone announces nothing.
    Right().SelectedIndex.SetValue(0);
    Right().GetFeature(0).Diameter.SetValue(3.5);
    EXPECT_EQ(geometry.mCount, 1);
    EXPECT_EQ(manager.mCount, 1);
    Right().GetFeature(0).Depth.SetValue(0.5);
    EXPECT_EQ(geometry.mCount, 1);
    // Both observers are local, while the tray belongs to the fixture and outlives them, so they
    // are detached before the test ends.
    Right().mGeometry.RemoveObserver(&geometry);
    Manager().RemoveObserver(&manager);
}

TEST_F(ClipSupport, FeaturesThatGoAreForgotten)
{
    Right().SelectedIndex.SetValue(0);
    ASSERT_NE(Manager().mCurrentFeature, nullptr);
    tray.ClearData(true);
    // The manager holds plain pointers to features inside the drills, so clearing the job has to
    // reset both of them along with the selection.
    EXPECT_EQ(Manager().mCurrentFeature, nullptr);
    EXPECT_EQ(Manager().mPartnerFeature, nullptr);
    EXPECT_EQ(Right().SelectedIndex.GetValue(), -1);
    EXPECT_EQ(Manager().mActiveSide, 'R');
}

} // namespace
