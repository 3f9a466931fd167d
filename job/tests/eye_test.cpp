// The eye: its parts and panel fields, the groove that follows the frame type,
// the reset for a new job and the tool selection it carries.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "NEye.h"
#include "NLensToolSelection.h"
#include "NListItem.h"
#include "NSetupGroup.h"
#include "NToolStore.h"

using JobTest::ChildNames;
using JobTest::CountingObserver;
using JobTest::ParamNames;
using NJob::NEdgeStyle;
using NJob::NEye;

namespace
{

// Each test gets its own tray and eye. FillForAJob and ExpectEmpty are a pair: what the first
// changes, the second expects back at its starting value, so a part added to the eye belongs in
// both.
class EyeTest : public ::testing::Test
{
protected:
    // Fills every part of the eye the way a job does.
    void FillForAJob()
    {
        // Choosing the groove type also makes the groove fields visible, so the hidden fields that
        // ExpectEmpty looks for have to be brought back by the reset.
        eye.mEdgeStyle.Type.GoToID(NEdgeStyle::TYPE_GROOVE, NListParam::CHANGE_SELECTED);
        // A new eye has its type list enabled; switching it off here makes the reset prove that it
        // enables the list again.
        eye.mEdgeStyle.Type.SetEnabled(false);
        // Setting the count is enough to create the segments: the reset test finds two of them
        // without a separate allocation call.
        eye.mEdgeStyle.NumSegments.SetValue(2);
        JobTest::AddCircle(eye.EdgeTrace, 20.0, 8);
        eye.EdgeTrace.Recalculate();
        JobTest::AddCircle(eye.ShelfTrace, 18.0, 8);
        eye.mGroove.Width.SetValue(0.5);
        eye.mGroove.Depth.SetValue(0.4);
        eye.mDrill.NumFeatures.SetValue(2);
        eye.mDrill.AllocateStorage();
        eye.mSideDrill.NumFeatures.SetValue(1);
        eye.mSideDrill.AllocateStorage();
        eye.ReceivedFromHost.SetValue(true);
        eye.Curve.SetValue(4.0);
    }

    // Serves both the new eye and the reset eye, so a reset has to reach the state the constructor
    // gives.
    void ExpectEmpty()
    {
        EXPECT_EQ(eye.mEdgeStyle.Type.GetId(), NEdgeStyle::TYPE_METAL);
        EXPECT_TRUE(eye.mEdgeStyle.Type.mEnabled);
        EXPECT_TRUE(eye.mEdgeStyle.mSegments.empty());
        for (const NJob::NShape* trace : {&eye.EdgeTrace, &eye.ShelfTrace})
        {
            // Losing the points is not enough: the box width, circumference and A are stored
            // beside them and must be zero as well.
            EXPECT_TRUE(trace->mPoints.empty());
            EXPECT_EQ(trace->mBoxWidth, 0.0);
            EXPECT_EQ(trace->mCircumference, 0.0);
            EXPECT_EQ(trace->A.GetValue(), 0.0);
        }
        EXPECT_EQ(eye.mGroove.Width.GetValue(), 0.0);
        EXPECT_EQ(eye.mGroove.Depth.GetValue(), 0.0);
        // The groove fields are hidden because the type is metal again, whatever values they hold.
        EXPECT_FALSE(eye.mGroove.Width.mVisible);
        EXPECT_FALSE(eye.mGroove.Depth.mVisible);
        EXPECT_TRUE(eye.mDrill.mFeatures.empty());
        EXPECT_EQ(eye.mDrill.NumFeatures.GetValue(), 0);
        EXPECT_TRUE(eye.mSideDrill.mFeatures.empty());
        EXPECT_EQ(eye.mSideDrill.NumFeatures.GetValue(), 0);
        EXPECT_FALSE(eye.ReceivedFromHost.GetValue());
        EXPECT_EQ(eye.Curve.GetValue(), 0.0);
        EXPECT_TRUE(eye.Curve.IsValid());
    }

    // The tray is declared before the eye because the eye takes its address. Members are destroyed
    // in reverse order, so the tray also outlives the eye.
    NSetupGroup tray{"Tray"};
    NEye eye{"RightEye", &tray};
};

TEST_F(EyeTest, NewEyeIsEmptyAndMetal)
{
    EXPECT_EQ(ChildNames(tray), std::vector<std::string>{"RightEye"});
    EXPECT_EQ(ChildNames(*eye.GetGroup()),
              (std::vector<std::string>{"EdgeStyle", "EdgeTrace", "Groove", "ShelfTrace", "Drill", "SideDrill"}));
    EXPECT_EQ(ParamNames(eye.GetGroup()->mParams), (std::vector<std::string>{"ReceivedFromHost", "Curve"}));
    EXPECT_EQ(eye.Curve.GetUILabel(), "FrameCurve");
    EXPECT_EQ(eye.GetToolSelection(), nullptr);
    ExpectEmpty();
    // A curve of 0 passes in ExpectEmpty, while 15 lies outside the limits and makes the field
    // invalid.
    eye.Curve.SetValue(15.0);
    EXPECT_FALSE(eye.Curve.IsValid());
    EXPECT_EQ(eye.GetValidCheck().mEntries.size(), 1u);
    EXPECT_STREQ(eye.GetValidCheck().mEntries[0].mId, "ERR_CURVE_INVALID");
}

TEST_F(EyeTest, GrooveFieldsShowOnlyForAGroovedFrame)
{
    CountingObserver panel;
    // Only the depth is observed, so a change of type that switches both groove fields counts
    // once.
    eye.mGroove.Depth.AddObserver(&panel, OBSERVER_TYPE_UI);
    eye.mEdgeStyle.Type.GoToID(NEdgeStyle::TYPE_GROOVE, NListParam::CHANGE_SELECTED);
    EXPECT_TRUE(eye.mGroove.Depth.mVisible);
    EXPECT_TRUE(eye.mGroove.Width.mVisible);
    EXPECT_EQ(panel.mCount, 1);
    // Calls the eye's handler by hand with the type unchanged. The visibility is already right, so
    // the panel must not be notified again and the count stays at 1.
    eye.UpdateObserver(&eye.mEdgeStyle.Type, nullptr);
    EXPECT_EQ(panel.mCount, 1);
    eye.mEdgeStyle.Type.GoToID(NEdgeStyle::TYPE_PLASTIC, NListParam::CHANGE_SELECTED);
    EXPECT_FALSE(eye.mGroove.Depth.mVisible);
    EXPECT_FALSE(eye.mGroove.Width.mVisible);
    EXPECT_EQ(panel.mCount, 2);
}

TEST_F(EyeTest, ResetEmptiesTheEyeWithoutToolSelection)
{
    FillForAJob();
    // Checked before the reset, since on an eye that was never filled ExpectEmpty would pass
    // without proving anything.
    ASSERT_EQ(eye.mDrill.mFeatures.size(), 2u);
    ASSERT_EQ(eye.mEdgeStyle.mSegments.size(), 2u);
    eye.Reset();
    ExpectEmpty();
    // The features must also leave the drill's setup group, not just the feature vector.
    EXPECT_TRUE(ChildNames(*eye.mDrill.GetGroup()).empty());
}

TEST_F(EyeTest, ToolSelectionIsRegisteredAndResetWithTheEye)
{
    NToolStore store("./setup/toolstore/", "./defaults/toolCatalog/", nullptr, nullptr);
    NListParam material;
    NListParam frameType;
    NLensToolSelection selection(&store, &material, &frameType);
    eye.SetToolSelection(&selection);
    EXPECT_EQ(eye.GetToolSelection(), &selection);
    // The selection's tool lists are appended to the eye's own group, behind its two parameters,
    // and keep this order.
    EXPECT_EQ(
        ParamNames(eye.GetGroup()->mParams),
        (std::vector<std::string>{"ReceivedFromHost", "Curve", "_KVZ_ROUGH_TOOL", "_KVZ_FINISH_TOOL",
                                  "_KVZ_DRY_POLISH_TOOL", "_KVZ_WET_POLISH_TOOL", "_KVZ_GROOVE_TOOL", "_KVZ_SHELF_TOOL",
                                  "_KVZ_DRILL_TOOL", "_KVZ_FRONT_SB_TOOL", "_KVZ_BACK_SB_TOOL"}));

    FillForAJob();
    selection.Roughing.AddItem(new NListItem("tool", "", 7, true, nullptr));
    selection.Roughing.GoToID(7, NListParam::CHANGE_SELECTED);
    eye.Reset();
    ExpectEmpty();
    // The reset drops the choice but not the list: one item is still there, while the selected id
    // goes from 7 to the unknown tool.
    EXPECT_EQ(selection.Roughing.GetNumberOfItems(), 1);
    EXPECT_EQ(selection.Roughing.GetId(), NLensToolSelection::ID_UNKNOWN_REQUESTED_TOOL);
}

} // namespace
