/*
 * Exercises a drill's list of features and the conversion of a feature's position between centre,
 * box and edge references. Features are built free, copied into a drill by insertion, and convert
 * their values on a change of reference only once they are connected. The lens edge is a circle of
 * radius 25, so the expected distances can be worked out by hand. Further tests cover naming by
 * position, copying, depth and angle entry, mirroring to the other eye, bridge holes, storage for
 * a download and the initial bridge size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "JobTestSupport.h"
#include "NDrill.h"
#include "NDrillFeature.h"
#include "NSetupGroup.h"
#include "NShape.h"

using JobTest::ChildNames;
using JobTest::ParamNames;
using JobTest::ThrownId;
using NJob::NDrill;
using NJob::NDrillFeature;
using NJob::NShape;

namespace
{
// A right or left eye's drill on a circular lens edge of radius 25 (box -25..25).
struct DrillOnCircle
{
    // The edge gets its outline and side, and the drill its shape, before a feature is added,
    // because inserted features take their shape from the drill and conversions depend on both
    // outline and side.
    explicit DrillOnCircle(char side) : eye("RightEye"), edge("EdgeShape", nullptr), drill(&eye)
    {
        JobTest::AddCircle(edge, 25.0, 360);
        edge.mSide = side;
        drill.mShape = &edge;
    }

    // A connected feature of the given type at (startX, startY)-(endX, endY) in
    // the given reference system.
    NDrillFeature& Add(int type, int system, double startX, double startY, double endX, double endY)
    {
        // A free feature does not convert its values, so the reference system can be chosen before
        // the coordinates and they stay as given.
        NDrillFeature source("", nullptr);
        source.Type.GoToID(type, NListParam::CHANGE_SELECTED);
        source.CoordSystem.GoToID(system, NListParam::CHANGE_SELECTED);
        source.StartX.SetValue(startX);
        source.StartY.SetValue(startY);
        source.EndX.SetValue(endX);
        source.EndY.SetValue(endY);
        // The drill stores a copy; the last argument connects it, so that a later change of
        // reference converts its values.
        drill.InsertFeature(NShape::APPEND_INDEX, source, true);
        return drill.GetFeature(static_cast<int>(drill.mFeatures.size()) - 1);
    }

    // The order of these members matters: the drill is built with the address of the eye group and
    // later points to the edge, so both must be built before it and destroyed after it.
    NSetupGroup eye;
    NShape edge;
    NDrill drill;
};

// Half the width of the circle at height y, for example sqrt(625 - 49) = 24 at a height of 7,
// above or below the centre.
double EdgeAt(double y)
{
    return std::sqrt(25.0 * 25.0 - y * y);
}
} // namespace

TEST(Drill, NewDrillAndItsPanelFields)
{
    NSetupGroup eye("RightEye");
    NDrill drill(&eye);
    EXPECT_EQ(ChildNames(eye), std::vector<std::string>{"Drill"});
    // The feature count is the only parameter registered in the drill's group; the selection and
    // the other panel fields are reached through the drill itself.
    ASSERT_EQ(drill.GetGroup()->mParams.size(), 1u);
    EXPECT_EQ(drill.GetGroup()->mParams[0], &drill.NumFeatures);
    EXPECT_EQ(drill.NumFeatures.GetValue(), 0);
    // -1 stands for no selection, as there is no feature yet.
    EXPECT_EQ(drill.SelectedIndex.GetValue(), -1);
    EXPECT_EQ(drill.RecutPref.GetId(), 1);
    EXPECT_EQ(drill.RecutPref.GetLabel(), "All Features");
    EXPECT_EQ(drill.RecutPref.GetListItem(0)->GetLabel(), "Modified Features");
    EXPECT_TRUE(drill.EdgeChemLens.GetValue());
    EXPECT_EQ(drill.EdgeChemLens.GetUILabel(), "EdgeLens");
    EXPECT_FALSE(drill.EdgeChemLens.mVisible);
    EXPECT_FALSE(drill.EdgeChemClip.GetValue());
    EXPECT_FALSE(drill.EdgeChemClip.mVisible);
    EXPECT_EQ(drill.ChemBridgeSize.GetValue(), "");
    EXPECT_FALSE(drill.ChemBridgeSize.mVisible);
    EXPECT_EQ(NDrill::NameFeature(7), "Feature7");
}

TEST(Drill, NewFeatureHasItsListsGroupAndHiddenFields)
{
    NSetupGroup parent("Drill");
    NDrillFeature feature("Feature0", &parent);
    EXPECT_EQ(ChildNames(parent), std::vector<std::string>{"Feature0"});
    // The comparison covers the order as well as the names, so a parameter registered in another
    // place fails here too.
    EXPECT_EQ(ParamNames(feature.GetGroup()->mParams),
              (std::vector<std::string>{"Type", "CoordSystem", "Side", "StartX", "StartY", "EndX", "EndY", "Diameter",
                                        "Depth", "AngleMode", "Angle", "DrillTag", "UIDepthType", "UIDepthEntry"}));
    EXPECT_EQ(feature.Type.GetNumberOfItems(), 4);
    EXPECT_EQ(feature.Type.GetListItem(3)->GetLabel(), "Rectangle");
    EXPECT_EQ(feature.CoordSystem.GetUILabel(), "Reference");
    EXPECT_EQ(feature.CoordSystem.GetListItem(2)->GetLabel(), "Box");
    EXPECT_EQ(feature.Side.GetListItem(1)->GetLabel(), "Nasal");
    EXPECT_EQ(feature.UIDepthType.GetListItem(2)->GetLabel(), "Remain");
    EXPECT_EQ(feature.AngleMode.GetListItem(2)->GetLabel(), "Angle");
    EXPECT_FALSE(feature.UIDepthEntry.mVisible);
    EXPECT_FALSE(feature.Angle.mVisible);
    // The upper limit is 40 degrees, held in radians: 40 * pi / 180 = 0.698.
    EXPECT_NEAR(feature.Angle.GetMaxValue(), 0.6981317007977318, 1e-15);
    EXPECT_DOUBLE_EQ(feature.Increment.GetValue(), 0.1);
    EXPECT_TRUE(feature.mActive);
    // A parent group does not tie a feature to a drill; this pointer is set when a drill inserts
    // the feature.
    EXPECT_EQ(feature.mDrill, nullptr);
}

// The job download runs the features' checks with its own mask; they must answer it.
TEST(Drill, FeatureChecksAnswerTheJobDownloadMask)
{
    NDrillFeature feature("Feature0", nullptr);
    EXPECT_EQ(ThrownId([&] { feature.GetValidCheck().Run(NDrillFeature::JOB_DOWNLOAD_CHECK_MASK); }), "");
    // 60 lies outside the limits of StartX. The check answers the download mask and mask 4 but
    // stays silent for mask 32, so a caller with the wrong mask would not notice the bad value.
    feature.StartX.SetValue(60.0);
    EXPECT_EQ(ThrownId([&] { feature.GetValidCheck().Run(NDrillFeature::JOB_DOWNLOAD_CHECK_MASK); }),
              "NDrillFeature/ERR_START_X_INVALID");
    EXPECT_EQ(ThrownId([&] { feature.GetValidCheck().Run(4); }), "NDrillFeature/ERR_START_X_INVALID");
    EXPECT_EQ(ThrownId([&] { feature.GetValidCheck().Run(32); }), "");
    // The first invalid parameter in check order is reported.
    feature.Diameter.SetValue(6.0);
    // Emptying the list makes the type invalid in addition to the diameter, which gives the check
    // two errors to choose from; the type comes first.
    feature.Type.ClearItems();
    EXPECT_EQ(ThrownId([&] { feature.GetValidCheck().Run(16); }), "NDrillFeature/ERR_TYPE_INVALID");
}

TEST(Drill, InsertSelectsTheFirstFeatureAndNamesByPosition)
{
    DrillOnCircle eye('R');
    NDrill& drill = eye.drill;
    NDrillFeature& first = eye.Add(NDrillFeature::TYPE_HOLE, NDrillFeature::COORD_CENTER, 10, 5, 10, 5);
    // The first insertion moves the selection from -1 to 0 without the caller setting it.
    EXPECT_EQ(drill.SelectedIndex.GetValue(), 0);
    EXPECT_EQ(drill.NumFeatures.GetValue(), 1);
    EXPECT_EQ(first.mShape, &eye.edge);
    EXPECT_EQ(first.mDrill, &drill);
    eye.Add(NDrillFeature::TYPE_SLOT, NDrillFeature::COORD_CENTER, 1, 2, 3, 4);
    eye.Add(NDrillFeature::TYPE_RECT, NDrillFeature::COORD_CENTER, -1, -2, 3, 4);
    drill.SelectedIndex.SetValue(2);
    EXPECT_EQ(ChildNames(*drill.GetGroup()), (std::vector<std::string>{"Feature0", "Feature1", "Feature2"}));

    // Three features have the indexes 0 to 2, so 3 is the first one that cannot be deleted.
    EXPECT_EQ(ThrownId([&] { drill.DeleteFeature(3); }), "NDrill/ERR_DRILL_FEATURE_CANT_DELETE");
    // Removing the first feature shifts the others down and renames their groups: the slot that
    // was Feature1 becomes Feature0, and the rectangle becomes Feature1. A name therefore tells
    // the position and does not identify a feature for good.
    drill.DeleteFeature(0);
    EXPECT_EQ(drill.NumFeatures.GetValue(), 2);
    EXPECT_EQ(ChildNames(*drill.GetGroup()), (std::vector<std::string>{"Feature0", "Feature1"}));
    EXPECT_EQ(drill.GetFeature(0).Type.GetId(), NDrillFeature::TYPE_SLOT);
    EXPECT_EQ(drill.GetFeature(1).GetGroup()->GetName(), "Feature1");

    // The two indexes just outside the remaining range 0 to 1. Both ways of access must refuse
    // them with the same error.
    for (int i : {-1, 2})
    {
        EXPECT_EQ(ThrownId([&] { drill.GetFeature(i); }), "NDrill/ERR_DRILL_FEATURE_OUT_OF_RANGE");
        EXPECT_EQ(ThrownId([&] { drill[i]; }), "NDrill/ERR_DRILL_FEATURE_OUT_OF_RANGE");
    }
}

TEST(Drill, InsertTakesOverValuesVisibilityActiveFlagAndReserves)
{
    DrillOnCircle eye('R');
    NDrillFeature source("", nullptr);
    source.Linked.SetValue(true);
    source.DrillTag.SetValue(2);
    source.Type.GoToID(NDrillFeature::TYPE_SLOT, NListParam::CHANGE_SELECTED);
    source.CoordSystem.GoToID(NDrillFeature::COORD_BOX, NListParam::CHANGE_SELECTED);
    source.Side.GoToID(NDrillFeature::SIDE_TEMPORAL, NListParam::CHANGE_SELECTED);
    // The four coordinates differ from one another, so a value copied into the wrong field shows
    // up below.
    source.StartX.SetValue(3.0);
    source.StartY.SetValue(-4.0);
    source.EndX.SetValue(5.0);
    source.EndY.SetValue(6.0);
    source.Diameter.SetValue(2.5);
    source.UIDepthType.GoToID(NDrillFeature::DEPTH_REMOVE, NListParam::CHANGE_SELECTED);
    source.UIDepthEntry.SetValue(1.25);
    source.Depth.SetValue(1.25);
    source.AngleMode.GoToID(NDrillFeature::ANGLE_MODE_ANGLE, NListParam::CHANGE_SELECTED);
    source.Angle.SetDegrees(12.0);
    // A new feature is active, so only false can show that the insertion takes the flag over.
    source.mActive = false;
    source.mReserveNumber1 = 1.5;
    source.mReserveNumber2 = -2.5;
    source.mReserveText = "?";
    source.mReserveInteger = 7;

    // Inserted without connecting, as the values must arrive exactly as they were entered.
    eye.drill.InsertFeature(0, source, false);
    const NDrillFeature& added = eye.drill.GetFeature(0);
    EXPECT_TRUE(added.Linked.GetValue());
    EXPECT_EQ(added.DrillTag.GetValue(), 2);
    EXPECT_EQ(added.Type.GetId(), NDrillFeature::TYPE_SLOT);
    EXPECT_EQ(added.CoordSystem.GetId(), NDrillFeature::COORD_BOX);
    // The remembered reference has to agree with the one taken over, and not stay at that of a new
    // feature.
    EXPECT_EQ(added.mLastCoordSystem, NDrillFeature::COORD_BOX);
    EXPECT_EQ(added.Side.GetId(), NDrillFeature::SIDE_TEMPORAL);
    EXPECT_DOUBLE_EQ(added.StartX.GetValue(), 3.0);
    EXPECT_DOUBLE_EQ(added.StartY.GetValue(), -4.0);
    EXPECT_DOUBLE_EQ(added.EndX.GetValue(), 5.0);
    EXPECT_DOUBLE_EQ(added.EndY.GetValue(), 6.0);
    EXPECT_DOUBLE_EQ(added.Diameter.GetValue(), 2.5);
    EXPECT_EQ(added.UIDepthType.GetId(), NDrillFeature::DEPTH_REMOVE);
    EXPECT_DOUBLE_EQ(added.UIDepthEntry.GetValue(), 1.25);
    // Visibility follows from the values: the depth entry shows for the remove type and the angle
    // for the angle mode, though both are hidden on a new feature.
    EXPECT_TRUE(added.UIDepthEntry.mVisible);
    EXPECT_DOUBLE_EQ(added.Depth.GetValue(), 1.25);
    EXPECT_EQ(added.AngleMode.GetId(), NDrillFeature::ANGLE_MODE_ANGLE);
    EXPECT_TRUE(added.Angle.mVisible);
    EXPECT_NEAR(added.Angle.GetDegrees(), 12.0, 1e-12);
    EXPECT_FALSE(added.mActive);
    EXPECT_DOUBLE_EQ(added.mReserveNumber1, 1.5);
    EXPECT_DOUBLE_EQ(added.mReserveNumber2, -2.5);
    EXPECT_EQ(added.mReserveText, "?");
    EXPECT_EQ(added.mReserveInteger, 7);

    // A copy is a free feature that starts active.
    const NDrillFeature copy = eye.drill[0];
    // The copy keeps the group name and still points to the same edge shape, but belongs to no
    // drill. Since the shape is shared and not duplicated, it has to outlive the copy for as long
    // as the copy uses it.
    EXPECT_EQ(copy.GetGroup()->GetName(), "Feature0");
    // The source was inactive, so copying differs from insertion here: insertion keeps the flag, a
    // copy resets it.
    EXPECT_TRUE(copy.mActive);
    EXPECT_EQ(copy.mDrill, nullptr);
    EXPECT_EQ(copy.mShape, &eye.edge);
    EXPECT_EQ(copy.mLastCoordSystem, NDrillFeature::COORD_BOX);
    EXPECT_DOUBLE_EQ(copy.EndY.GetValue(), 6.0);
    EXPECT_TRUE(copy.Angle.mVisible);
    EXPECT_EQ(copy.mReserveInteger, 7);
}

TEST(Drill, DestroyedFeatureLeavesItsParentGroup)
{
    NSetupGroup parent("Drill");
    {
        NDrillFeature feature("Feature0", &parent);
        const NDrillFeature copy(feature);
        // The copy takes the name but does not join the parent's group, so only the original is
        // listed.
        EXPECT_EQ(parent.mGroups.size(), 1u);
    }
    // Both features are gone at the end of the block, and the group must not keep a pointer to the
    // destroyed one.
    EXPECT_TRUE(parent.mGroups.empty());
}

// Box values on a right lens: 20 from the centre is 5 inward from the box side at 25.
TEST(Drill, HoleSwitchedBetweenCenterAndBoxOnARightLens)
{
    DrillOnCircle eye('R');
    NDrillFeature& hole = eye.Add(NDrillFeature::TYPE_HOLE, NDrillFeature::COORD_CENTER, 20, 3, 20, 3);
    // The change of reference triggers the conversion: 25 - 20 = 5 for both ends. Heights are the
    // same in both systems, so StartY stays at 3.
    hole.CoordSystem.GoToID(NDrillFeature::COORD_BOX, NListParam::CHANGE_SELECTED);
    EXPECT_NEAR(hole.StartX.GetValue(), 5.0, 1e-9);
    EXPECT_NEAR(hole.EndX.GetValue(), 5.0, 1e-9);
    EXPECT_DOUBLE_EQ(hole.StartY.GetValue(), 3.0);
    EXPECT_EQ(hole.Side.GetId(), NDrillFeature::SIDE_NASAL);
    EXPECT_EQ(hole.mLastCoordSystem, NDrillFeature::COORD_BOX);
    // Reading the position from the centre works out 25 - 5 = 20 without changing the stored box
    // value, which the next line confirms.
    EXPECT_NEAR(hole.GetStartXFromCenter(), 20.0, 1e-9);
    EXPECT_NEAR(hole.StartX.GetValue(), 5.0, 1e-9);

    hole.CoordSystem.GoToID(NDrillFeature::COORD_CENTER, NListParam::CHANGE_SELECTED);
    EXPECT_NEAR(hole.StartX.GetValue(), 20.0, 1e-9);
    EXPECT_NEAR(hole.EndX.GetValue(), 20.0, 1e-9);
    EXPECT_EQ(hole.Side.GetId(), NDrillFeature::SIDE_NASAL);
}

// Centre values set the side by the sign of StartX and the lens's side.
TEST(Drill, CenterConversionChoosesTheSideOnEachLens)
{
    struct Case
    {
        char lens;
        double startX;
        int side;
    };
    // Nasal is towards positive X on a right lens and towards negative X on a left one, so the
    // same sign gives opposite sides.
    const Case cases[] = {{'R', 20.0, NDrillFeature::SIDE_NASAL},
                          {'R', -20.0, NDrillFeature::SIDE_TEMPORAL},
                          {'L', -20.0, NDrillFeature::SIDE_NASAL},
                          {'L', 20.0, NDrillFeature::SIDE_TEMPORAL}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(1, c.lens) + " " + std::to_string(c.startX));
        DrillOnCircle eye(c.lens);
        NDrillFeature& hole = eye.Add(NDrillFeature::TYPE_HOLE, NDrillFeature::COORD_CENTER, c.startX, 0, 0, 0);
        // The values are centre values already, so the call is made for the side, which the
        // insertion did not take from the position.
        hole.ConvertToCenterCoords(NDrillFeature::CURRENT_COORD_SYSTEM);
        EXPECT_EQ(hole.Side.GetId(), c.side);
        // The end of a hole is left alone.
        EXPECT_DOUBLE_EQ(hole.EndX.GetValue(), 0.0);

        // Box values count inward from the side the hole lies on, and back.
        hole.CoordSystem.GoToID(NDrillFeature::COORD_BOX, NListParam::CHANGE_SELECTED);
        // One result fits the four cases, because the box value is a distance from the chosen
        // side: 25 - 20 = 5 whatever the sign. The side is what restores the sign on the way back.
        EXPECT_NEAR(hole.StartX.GetValue(), 5.0, 1e-9);
        hole.CoordSystem.GoToID(NDrillFeature::COORD_CENTER, NListParam::CHANGE_SELECTED);
        EXPECT_NEAR(hole.StartX.GetValue(), c.startX, 1e-9);
    }
}

// Edge values count inward from the edge at each end's own height, on either side.
TEST(Drill, SlotSwitchedBetweenCenterAndEdgeOnBothSides)
{
    struct Case
    {
        char lens;
        double startX, endX;
        int side;
    };
    // The ends differ in X, and in height below, so that using one end's edge for the other would
    // give a wrong distance.
    const Case cases[] = {{'R', 20.0, 18.0, NDrillFeature::SIDE_NASAL},
                          {'R', -20.0, -18.0, NDrillFeature::SIDE_TEMPORAL},
                          {'L', -20.0, -18.0, NDrillFeature::SIDE_NASAL},
                          {'L', 20.0, 18.0, NDrillFeature::SIDE_TEMPORAL}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(1, c.lens) + " " + std::to_string(c.startX));
        DrillOnCircle eye(c.lens);
        NDrillFeature& slot = eye.Add(NDrillFeature::TYPE_SLOT, NDrillFeature::COORD_CENTER, c.startX, 5, c.endX, -7);
        slot.CoordSystem.GoToID(NDrillFeature::COORD_EDGE, NListParam::CHANGE_SELECTED);
        EXPECT_EQ(slot.Side.GetId(), c.side);
        // The polygon lies up to 1e-3 inside the circle.
        EXPECT_NEAR(slot.StartX.GetValue(), EdgeAt(5) - std::fabs(c.startX), 2e-3);
        EXPECT_NEAR(slot.EndX.GetValue(), EdgeAt(-7) - std::fabs(c.endX), 2e-3);
        EXPECT_DOUBLE_EQ(slot.StartY.GetValue(), 5.0);
        EXPECT_DOUBLE_EQ(slot.EndY.GetValue(), -7.0);

        slot.CoordSystem.GoToID(NDrillFeature::COORD_CENTER, NListParam::CHANGE_SELECTED);
        // The way back is held to 1e-9 and not 2e-3, because both directions measure from the same
        // polygon and its distance from the true circle cancels out.
        EXPECT_NEAR(slot.StartX.GetValue(), c.startX, 1e-9);
        EXPECT_NEAR(slot.EndX.GetValue(), c.endX, 1e-9);
    }
}

TEST(Drill, ConversionsPassThroughBoxToEdge)
{
    DrillOnCircle eye('R');
    // The end is given as 0, away from the start, to show below what the conversions make of the
    // end of a hole.
    NDrillFeature& hole = eye.Add(NDrillFeature::TYPE_HOLE, NDrillFeature::COORD_CENTER, 20, 0, 0, 0);
    hole.CoordSystem.GoToID(NDrillFeature::COORD_BOX, NListParam::CHANGE_SELECTED);
    hole.CoordSystem.GoToID(NDrillFeature::COORD_EDGE, NListParam::CHANGE_SELECTED);
    // At height 0 the circle touches its box, so the distance of 5 from the box side is also the
    // distance from the edge.
    EXPECT_NEAR(hole.StartX.GetValue(), 5.0, 1e-3);
    // A hole has one position, so after these switches its end equals its start, although it began
    // at 0.
    EXPECT_NEAR(hole.EndX.GetValue(), hole.StartX.GetValue(), 1e-12);
    EXPECT_NEAR(hole.GetStartXFromCenter(), 20.0, 1e-9);
}

TEST(Drill, UnconnectedFeatureKeepsItsValues)
{
    DrillOnCircle eye('R');
    NDrillFeature source("", nullptr);
    source.CoordSystem.GoToID(NDrillFeature::COORD_CENTER, NListParam::CHANGE_SELECTED);
    source.StartX.SetValue(20.0);
    // Inserted unconnected, so the reference change two lines below relabels the value without
    // converting it: 20 stays 20.
    eye.drill.InsertFeature(0, source, false);
    NDrillFeature& feature = eye.drill.GetFeature(0);
    feature.CoordSystem.GoToID(NDrillFeature::COORD_BOX, NListParam::CHANGE_SELECTED);
    EXPECT_DOUBLE_EQ(feature.StartX.GetValue(), 20.0);

    // Connecting after a download walks the selection over every feature.
    eye.drill.InsertFeature(1, source, false);
    std::vector<int> seen;
    // Notes the selected index at the moment of each notification, which gives the order in which
    // the selection moves.
    struct Recorder : NObserver
    {
        explicit Recorder(std::vector<int>& out, NIntParam& index) : mOut(out), mIndex(index) {}
        void UpdateObserver(NObservable*, void*) override { mOut.push_back(mIndex.GetValue()); }
        std::vector<int>& mOut;
        NIntParam& mIndex;
    } recorder(seen, eye.drill.SelectedIndex);
    eye.drill.SelectedIndex.AddObserver(&recorder);
    // Moves the selection away from 0 first, so that the walk's opening step to 0 is a real
    // change; the entry this causes is dropped.
    eye.drill.SelectedIndex.SetValue(1);
    seen.clear();
    eye.drill.PostJobInitialize();
    // The walk visits both features in order and then goes back to the first one.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 0}));
    // The recorder is declared after the eye and so is destroyed before it; left registered, it
    // would be a dangling pointer in the parameter.
    eye.drill.SelectedIndex.RemoveObserver(&recorder);

    NDrillFeature& second = eye.drill.GetFeature(1);
    // The second feature is connected now, so the same switch that left the first at 20 converts
    // this one to 25 - 20 = 5.
    second.CoordSystem.GoToID(NDrillFeature::COORD_BOX, NListParam::CHANGE_SELECTED);
    EXPECT_NEAR(second.StartX.GetValue(), 5.0, 1e-9);
}

TEST(Drill, DepthFollowsTheDepthEntryAndAngleModeShowsTheAngle)
{
    DrillOnCircle eye('R');
    NDrillFeature& hole = eye.Add(NDrillFeature::TYPE_HOLE, NDrillFeature::COORD_CENTER, 10, 0, 10, 0);
    hole.UIDepthEntry.SetValue(1.5);
    // The sign of the depth carries the type: a remaining thickness is negative, a removed one
    // positive, and a through hole is 0.
    hole.UIDepthType.GoToID(NDrillFeature::DEPTH_REMAIN, NListParam::CHANGE_SELECTED);
    EXPECT_DOUBLE_EQ(hole.Depth.GetValue(), -1.5);
    EXPECT_TRUE(hole.UIDepthEntry.mVisible);
    // A new entry alone must update the depth as well, with the sign of the type already chosen.
    hole.UIDepthEntry.SetValue(2.0);
    EXPECT_DOUBLE_EQ(hole.Depth.GetValue(), -2.0);
    hole.UIDepthType.GoToID(NDrillFeature::DEPTH_REMOVE, NListParam::CHANGE_SELECTED);
    EXPECT_DOUBLE_EQ(hole.Depth.GetValue(), 2.0);
    hole.UIDepthType.GoToID(NDrillFeature::DEPTH_THROUGH, NListParam::CHANGE_SELECTED);
    // The entry was last set to 2 and has no effect on a through hole, which is why the field is
    // hidden.
    EXPECT_DOUBLE_EQ(hole.Depth.GetValue(), 0.0);
    EXPECT_FALSE(hole.UIDepthEntry.mVisible);

    hole.AngleMode.GoToID(NDrillFeature::ANGLE_MODE_ANGLE, NListParam::CHANGE_SELECTED);
    EXPECT_TRUE(hole.Angle.mVisible);
    hole.AngleMode.GoToID(NDrillFeature::ANGLE_MODE_BACK, NListParam::CHANGE_SELECTED);
    EXPECT_FALSE(hole.Angle.mVisible);
}

TEST(Drill, FlippedFeatureNegatesCentreValuesOnly)
{
    DrillOnCircle left('L');
    NDrillFeature feature("", nullptr);
    feature.Type.GoToID(NDrillFeature::TYPE_SLOT, NListParam::CHANGE_SELECTED);
    feature.CoordSystem.GoToID(NDrillFeature::COORD_CENTER, NListParam::CHANGE_SELECTED);
    feature.StartX.SetValue(12.0);
    feature.EndX.SetValue(15.0);
    // Centre X changes its sign because nasal points the opposite way on the other eye. The flip
    // is made on the drill's own copy, so the source keeps 12.
    left.drill.AddFlippedFeature(feature, true);
    EXPECT_DOUBLE_EQ(left.drill.GetFeature(0).StartX.GetValue(), -12.0);
    EXPECT_DOUBLE_EQ(left.drill.GetFeature(0).EndX.GetValue(), -15.0);
    EXPECT_DOUBLE_EQ(feature.StartX.GetValue(), 12.0);

    // The feature is free, so this only changes the reference, and X stays at 12 and 15.
    feature.CoordSystem.GoToID(NDrillFeature::COORD_BOX, NListParam::CHANGE_SELECTED);
    left.drill.AddFlippedFeature(feature, true);
    // Box values count inward from a side, and that holds on either eye; negating them would put
    // the feature outside the box.
    EXPECT_DOUBLE_EQ(left.drill.GetFeature(1).StartX.GetValue(), 12.0);
    EXPECT_DOUBLE_EQ(left.drill.GetFeature(1).EndX.GetValue(), 15.0);
}

TEST(Drill, MirrorImageAcrossTheEyes)
{
    DrillOnCircle right('R');
    DrillOnCircle left('L');
    for (int system : {NDrillFeature::COORD_CENTER, NDrillFeature::COORD_BOX, NDrillFeature::COORD_EDGE})
    {
        SCOPED_TRACE(system);
        NDrillFeature feature("", nullptr);
        feature.Type.GoToID(NDrillFeature::TYPE_SLOT, NListParam::CHANGE_SELECTED);
        feature.CoordSystem.GoToID(system, NListParam::CHANGE_SELECTED);
        feature.Side.GoToID(NDrillFeature::SIDE_NASAL, NListParam::CHANGE_SELECTED);
        // Centre values lie near the nasal side at 25, while box and edge values are short
        // distances inward from it.
        feature.StartX.SetValue(system == NDrillFeature::COORD_CENTER ? 20.0 : 3.0);
        feature.StartY.SetValue(4.0);
        feature.EndX.SetValue(system == NDrillFeature::COORD_CENTER ? 21.0 : 2.0);
        feature.EndY.SetValue(4.0);
        feature.Diameter.SetValue(1.6);
        right.drill.InsertFeature(0, feature, false);
        left.drill.AddFlippedFeature(feature, false);
        const NDrillFeature& r = *right.drill.mFeatures.back();
        const NDrillFeature& l = *left.drill.mFeatures.back();
        EXPECT_TRUE(r.IsMirrorImage(l, &right.edge));

        // Each copy departs from the true mirror image in a single value, a height by 0.5 or a
        // depth by 0.5, so either one alone must be enough to refuse the match.
        NDrillFeature moved(l);
        moved.StartY.SetValue(4.5);
        EXPECT_FALSE(r.IsMirrorImage(moved, &right.edge));
        NDrillFeature deeper(l);
        deeper.Depth.SetValue(0.5);
        EXPECT_FALSE(r.IsMirrorImage(deeper, &right.edge));
    }
    // The same centre feature on both eyes is no mirror image.
    EXPECT_FALSE(right.drill.GetFeature(0).IsMirrorImage(right.drill.GetFeature(0), &right.edge));

    NShape empty("EdgeShape", nullptr);
    const NDrillFeature& r = right.drill.GetFeature(0);
    const NDrillFeature& l = left.drill.GetFeature(0);
    // Without an outline to compare against, the answer is false and not an error; this holds for
    // no shape, for a shape without points, and for a feature that has lost its own shape.
    EXPECT_FALSE(r.IsMirrorImage(l, nullptr));
    EXPECT_FALSE(r.IsMirrorImage(l, &empty));
    NDrillFeature traceless(r);
    traceless.mShape = nullptr;
    EXPECT_FALSE(traceless.IsMirrorImage(l, &right.edge));
}

TEST(Drill, BridgeHolesSwitchToCentre)
{
    DrillOnCircle eye('R');
    NDrillFeature& bridge = eye.Add(NDrillFeature::TYPE_HOLE, NDrillFeature::COORD_CENTER, 20, 0, 20, 0);
    bridge.CoordSystem.GoToID(NDrillFeature::COORD_BOX, NListParam::CHANGE_SELECTED);
    // Only the tag tells the two holes apart; position and reference are the same, so any
    // difference after the conversion comes from it.
    bridge.DrillTag.SetValue(1);
    NDrillFeature& lens = eye.Add(NDrillFeature::TYPE_HOLE, NDrillFeature::COORD_CENTER, 20, 0, 20, 0);
    lens.CoordSystem.GoToID(NDrillFeature::COORD_BOX, NListParam::CHANGE_SELECTED);

    eye.drill.ConvertChemFeaturesToCenter();
    EXPECT_EQ(bridge.CoordSystem.GetId(), NDrillFeature::COORD_CENTER);
    // The switch converts the value along with the reference, 25 - 5 = 20, while the untagged hole
    // keeps its box value of 5.
    EXPECT_NEAR(bridge.StartX.GetValue(), 20.0, 1e-9);
    EXPECT_EQ(lens.CoordSystem.GetId(), NDrillFeature::COORD_BOX);
    EXPECT_NEAR(lens.StartX.GetValue(), 5.0, 1e-9);
}

TEST(Drill, AllocateStorageBuildsBlankFeaturesAndRefusesHugeCounts)
{
    DrillOnCircle eye('R');
    eye.Add(NDrillFeature::TYPE_HOLE, NDrillFeature::COORD_CENTER, 1, 1, 1, 1);
    // The count is set first because the allocation reads how many features to build from it. The
    // hole added above is not kept: the first feature comes out blank too.
    eye.drill.NumFeatures.SetValue(3);
    eye.drill.AllocateStorage();
    ASSERT_EQ(eye.drill.mFeatures.size(), 3u);
    EXPECT_EQ(eye.drill.NumFeatures.GetValue(), 3);
    EXPECT_EQ(ChildNames(*eye.drill.GetGroup()), (std::vector<std::string>{"Feature0", "Feature1", "Feature2"}));
    for (const NDrillFeature* feature : eye.drill.mFeatures)
    {
        EXPECT_EQ(feature->Type.GetId(), NDrillFeature::TYPE_NONE);
        EXPECT_DOUBLE_EQ(feature->StartX.GetValue(), 0.0);
        // The shape is handed to blank features at once, although they are not connected yet.
        EXPECT_EQ(feature->mShape, &eye.edge);
    }
    // Blank features are not connected: a reference change converts nothing.
    eye.drill.GetFeature(0).StartX.SetValue(20.0);
    eye.drill.GetFeature(0).CoordSystem.GoToID(NDrillFeature::COORD_BOX, NListParam::CHANGE_SELECTED);
    EXPECT_DOUBLE_EQ(eye.drill.GetFeature(0).StartX.GetValue(), 20.0);

    // A count this large is refused before the storage is touched: the three features survive, and
    // the count is put back to 3 so that it matches them again.
    eye.drill.NumFeatures.SetValue(2000000000);
    EXPECT_EQ(ThrownId([&] { eye.drill.AllocateStorage(); }), "NDrill/ERR_DRILL_TOO_MANY_FEATURES");
    EXPECT_EQ(eye.drill.mFeatures.size(), 3u);
    EXPECT_EQ(eye.drill.NumFeatures.GetValue(), 3);

    // Zero is a valid request and empties both the storage and the features' groups.
    eye.drill.NumFeatures.SetValue(0);
    eye.drill.AllocateStorage();
    EXPECT_TRUE(eye.drill.mFeatures.empty());
    EXPECT_TRUE(eye.drill.GetGroup()->mGroups.empty());
}

TEST(Drill, InitialBridgeSize)
{
    NDrill drill(nullptr);
    // A size above 0 gets 15 added and is rounded to two decimals: 18.456 gives 33.456 and shows
    // as 33.46, and 18.999 carries over to 34.00. A size of 0 does not follow this sum; it gives
    // 30.00 and not 15.00.
    const std::pair<double, const char*> cases[] = {
        {0.0, "30.00mm"}, {18.0, "33.00mm"}, {18.456, "33.46mm"}, {18.994, "33.99mm"}, {18.999, "34.00mm"}};
    for (const auto& c : cases)
    {
        drill.UpdateInitialBridgeSize(c.first, 0.0);
        EXPECT_EQ(drill.ChemBridgeSize.GetValue(), c.second) << c.first;
    }
}
