/*
 * Checks how a bevel position reacts when its type, modifier, curve and heights change, both for
 * the ordinary bevel and for the step bevel with its shelf heights. One modifier serves lengths
 * and percentages alike, so several tests switch the position back and forth to see which
 * remembered value returns. The height tests call AddObservers before they change a height, and
 * from then on a change spreads to the dependent heights. Rejected data is recognised by the class
 * and ID of the thrown exception.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "NBevel.h"
#include "NSetupGroup.h"
#include "NStepBevel.h"

using JobTest::ThrownId;
using NJob::NBevel;
using NJob::NStepBevel;

namespace
{

std::vector<int> Ids(const NListParam& list)
{
    std::vector<int> ids;
    for (int i = 0; i < list.GetNumberOfItems(); ++i)
        ids.push_back(list.GetListItem(i)->GetId());
    return ids;
}

void Select(NBevel& bevel, int id)
{
    bevel.Type.GoToID(id, NListParam::CHANGE_SELECTED);
}

class Bevel : public ::testing::Test
{
protected:
    Bevel() : lens("RightLens"), bevel("BevelPosition", &lens), step("ShelfPostion", &lens) {}

    // Declared first because members are built in declaration order, and both bevels take the
    // address of this group as their parent.
    NSetupGroup lens;
    NBevel bevel;
    NStepBevel step;
};

} // namespace

TEST_F(Bevel, PositionsDependOnTheName)
{
    EXPECT_EQ(Ids(bevel.Type), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 10}));
    EXPECT_EQ(bevel.Type.GetId(), NBevel::POSITION_AUTOMATIC);
    EXPECT_EQ(bevel.Type.GetLabel(), "Automatic");
    // All names share 0, 4 and 6. The shelf name adds 8, while the bevel name adds 1, 2, 3, 5, 7
    // and 10 and starts on automatic instead of fixed.
    EXPECT_EQ(Ids(step.Type), (std::vector<int>{0, 4, 6, 8}));
    EXPECT_EQ(step.Type.GetId(), NBevel::POSITION_FIXED);
    NBevel plain("Plain", nullptr);
    EXPECT_EQ(Ids(plain.Type), (std::vector<int>{0, 4, 6}));
    EXPECT_EQ(plain.Type.GetId(), NBevel::POSITION_FIXED);

    ASSERT_EQ(lens.mGroups.size(), 2u);
    EXPECT_EQ(lens.mGroups[0]->GetName(), "BevelPosition");
    const NSetupGroup* group = bevel.GetGroup();
    ASSERT_EQ(group->mParams.size(), 3u);
    EXPECT_EQ(group->mParams[1]->GetName(), "Modifier");
    ASSERT_EQ(group->mGroups.size(), 1u);
    EXPECT_EQ(group->mGroups[0]->GetName(), "EdgeAngle");
    EXPECT_EQ(bevel.Type.GetUILabel(), "Position");
    EXPECT_EQ(bevel.Curve.GetUILabel(), "Dpt");
    // Automatic needs neither value.
    EXPECT_FALSE(bevel.Modifier.mVisible);
    EXPECT_FALSE(bevel.Curve.mVisible);
    bevel.Modifier.Clear();
    EXPECT_TRUE(bevel.Modifier.IsValid());
}

TEST_F(Bevel, ModifierKeepsAValuePerKindOfPosition)
{
    Select(bevel, NBevel::POSITION_FIXED);
    EXPECT_TRUE(bevel.Modifier.mVisible);
    bevel.Modifier.SetValue(12.0);

    // No percentage has been stored yet, so the 12 entered as a length carries over and is valid
    // within 0 to 100.
    Select(bevel, NBevel::POSITION_PERCENT);
    EXPECT_DOUBLE_EQ(bevel.Modifier.GetMinValue(), 0.0);
    EXPECT_DOUBLE_EQ(bevel.Modifier.GetMaxValue(), 100.0);
    EXPECT_DOUBLE_EQ(bevel.Modifier.GetValue(), 12.0);
    EXPECT_TRUE(bevel.Modifier.IsValid());
    EXPECT_STREQ(bevel.Modifier.GetDisplayUnit(), "%");

    // From here each kind has its own value, 12 for lengths and 40 for percentages, and it returns
    // when its kind is selected again.
    bevel.Modifier.SetValue(40.0);
    Select(bevel, NBevel::POSITION_FIXED);
    EXPECT_DOUBLE_EQ(bevel.Modifier.GetMinValue(), -30.0);
    EXPECT_DOUBLE_EQ(bevel.Modifier.GetValue(), 12.0);
    EXPECT_STREQ(bevel.Modifier.GetDisplayUnit(), "mm");
    Select(bevel, NBevel::POSITION_PERCENT);
    EXPECT_DOUBLE_EQ(bevel.Modifier.GetValue(), 40.0);

    // A value outside the new range is kept but invalid.
    Select(bevel, NBevel::POSITION_FIXED);
    bevel.Modifier.SetValue(-25.0);
    Select(bevel, NBevel::POSITION_BASE_PERCENT);
    // Both percent positions share one memory, so the 40 entered for the plain percent position
    // replaces the -25.
    EXPECT_DOUBLE_EQ(bevel.Modifier.GetValue(), 40.0);
}

TEST_F(Bevel, EmptyModifierOnThePercentBase)
{
    Select(bevel, NBevel::POSITION_FIXED);
    bevel.Modifier.SetValue(12.0);
    bevel.Modifier.Clear();
    EXPECT_FALSE(bevel.Modifier.IsValid()); // a length position requires it

    Select(bevel, NBevel::POSITION_BASE_PERCENT);
    EXPECT_TRUE(bevel.Curve.mVisible);
    bevel.Curve.Clear();
    EXPECT_FALSE(bevel.Curve.IsValid()); // required on the base positions
    // The length memory took 0 for the empty modifier.
    Select(bevel, NBevel::POSITION_BASE);
    EXPECT_DOUBLE_EQ(bevel.Modifier.GetValue(), 0.0);
}

TEST_F(Bevel, FrontAndBackKeepTheirRange)
{
    // The modifier holds 5 as a length before the percent position raises the maximum from 30 to
    // 100; the Front checks below depend on that leftover range.
    Select(bevel, NBevel::POSITION_FIXED);
    bevel.Modifier.SetValue(5.0);
    Select(bevel, NBevel::POSITION_PERCENT);
    Select(bevel, NBevel::POSITION_FRONT);
    EXPECT_DOUBLE_EQ(bevel.Modifier.GetMaxValue(), 100.0); // only the unit changes
    EXPECT_STREQ(bevel.Modifier.GetDisplayUnit(), "mm");
    EXPECT_FALSE(bevel.Modifier.mVisible);

    // Leaving Front applies the length range and memory.
    Select(bevel, NBevel::POSITION_AUTOMATIC);
    EXPECT_DOUBLE_EQ(bevel.Modifier.GetMaxValue(), 30.0);
    EXPECT_DOUBLE_EQ(bevel.Modifier.GetValue(), 5.0);

    // "?" changes nothing, not even the position left.
    Select(bevel, NBevel::POSITION_UNKNOWN);
    Select(bevel, NBevel::POSITION_BACK);
    EXPECT_TRUE(bevel.Modifier.mVisible);
    EXPECT_FALSE(bevel.Curve.mVisible);
}

TEST_F(Bevel, ClearRestoresTheDefaultPosition)
{
    Select(bevel, NBevel::POSITION_PERCENT);
    bevel.Modifier.SetValue(60.0);
    bevel.Curve.SetValue(4.0);
    bevel.Clear();
    EXPECT_EQ(bevel.Type.GetId(), NBevel::POSITION_AUTOMATIC);
    EXPECT_DOUBLE_EQ(bevel.Modifier.GetValue(), 0.0);
    EXPECT_DOUBLE_EQ(bevel.Curve.GetValue(), 0.0);
    // The memories are gone: a percent position keeps the value it finds.
    Select(bevel, NBevel::POSITION_PERCENT);
    EXPECT_DOUBLE_EQ(bevel.Modifier.GetValue(), 0.0);

    // An empty string means that the run threw no NWException. The curve is 0 here, and raising it
    // to 20 makes the same run fail.
    EXPECT_EQ(ThrownId([&] { bevel.GetValidCheck().Run(4); }), "");
    bevel.Curve.SetValue(20.0);
    EXPECT_EQ(ThrownId([&] { bevel.GetValidCheck().Run(4); }), "NBevel/ERR_CURVE_INVALID");
}

TEST_F(Bevel, AllHeightsFollowHeightAll)
{
    step.AddObservers();
    JobTest::CountingObserver tray;
    step.AddObserver(&tray);
    std::vector<JobTest::CountingObserver> heard(8);
    NUIDoubleParam* others[] = {&step.HeightTop,     &step.HeightBottom,  &step.HeightLeft,     &step.HeightRight,
                                &step.HeightTopLeft, &step.HeightBotLeft, &step.HeightTopRight, &step.HeightBotRight};
    for (int i = 0; i < 8; ++i)
        others[i]->AddObserver(&heard[i]);

    step.HeightAll.SetValue(2.0);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_DOUBLE_EQ(others[i]->GetValue(), 2.0);
        EXPECT_EQ(heard[i].mCount, 1);
    }
    EXPECT_EQ(tray.mCount, 1);
    EXPECT_TRUE(step.HasHeight());

    step.HeightAll.SetValue(7.0); // above 6.5: invalid, the others take its default
    EXPECT_FALSE(step.HeightAll.IsValid());
    for (NUIDoubleParam* height : others)
        EXPECT_DOUBLE_EQ(height->GetValue(), 0.0);
}

TEST_F(Bevel, SidesMoveTheirCorners)
{
    step.AddObservers();
    JobTest::CountingObserver tray;
    step.AddObserver(&tray);
    step.HeightTop.SetValue(2.0);
    step.HeightLeft.SetValue(4.0);
    step.HeightRight.SetValue(0.0);
    // Set by hand after the sides: if the change of the top below recalculated the bottom corners
    // too, they would no longer be 1.
    step.HeightBotLeft.SetValue(1.0);
    step.HeightBotRight.SetValue(1.0);
    step.HeightTop.SetValue(3.0);
    // A corner is the mean of its two sides. With left 4 and right 0, top 3 gives (3 + 4) / 2 =
    // 3.5 and (3 + 0) / 2 = 1.5.
    EXPECT_DOUBLE_EQ(step.HeightTopLeft.GetValue(), 3.5);
    EXPECT_DOUBLE_EQ(step.HeightTopRight.GetValue(), 1.5);
    EXPECT_DOUBLE_EQ(step.HeightBotLeft.GetValue(), 1.0);
    EXPECT_DOUBLE_EQ(step.HeightBotRight.GetValue(), 1.0);

    // On the left (-2 + 4) / 2 = 1 equals the value already there, so only the right corner
    // visibly moves, to (-2 + 0) / 2 = -1.
    step.HeightBottom.SetValue(-2.0);
    EXPECT_DOUBLE_EQ(step.HeightBotLeft.GetValue(), 1.0);
    EXPECT_DOUBLE_EQ(step.HeightBotRight.GetValue(), -1.0);

    // Earlier edits have already notified this observer, so the count restarts for the single
    // corner edit. A corner moves neither its side nor the neighbouring corner.
    tray.mCount = 0;
    step.HeightTopLeft.SetValue(6.0);
    EXPECT_DOUBLE_EQ(step.HeightTop.GetValue(), 3.0);
    EXPECT_DOUBLE_EQ(step.HeightTopRight.GetValue(), 1.5);
    EXPECT_EQ(tray.mCount, 1);
}

TEST_F(Bevel, StepBevelClearResetsValuesChecksAndLinks)
{
    NStepBevel other("ShelfPostion", nullptr);
    step.HeightTop.LinkWith(&other.HeightTop, true);
    step.Modifier.LinkWith(&other.Modifier, true);
    step.AddObservers();
    step.HeightAll.SetValue(2.0);

    // With both arguments false the entered heights and the enabled links survive, and the shelf
    // check holds four entries. It then rejects the 8.0 entered below.
    step.Clear(false, false);
    EXPECT_DOUBLE_EQ(step.HeightTop.GetValue(), 2.0);
    EXPECT_TRUE(step.HeightTop.IsLinkEnabled());
    EXPECT_TRUE(step.Modifier.IsLinkEnabled());
    EXPECT_FALSE(step.HeightLeft.IsLinkEnabled()); // no partner
    EXPECT_EQ(step.GetShelfValidCheck().mEntries.size(), 4u);
    step.HeightLeft.SetValue(8.0);
    EXPECT_EQ(ThrownId([&] { step.GetShelfValidCheck().Run(4); }), "NBevel/ERR_INVALID_SHELF_WIDTH");

    // With both arguments true the heights and the shelf check are emptied. An empty height still
    // reads as 0, so IsEmpty, not the value, tells it from an entered 0.
    step.Clear(true, true);
    EXPECT_TRUE(step.GetShelfValidCheck().mEntries.empty());
    for (NUIDoubleParam* height : {&step.HeightTop, &step.HeightBotRight, &step.HeightAll})
    {
        EXPECT_TRUE(height->IsEmpty());
        EXPECT_FALSE(height->IsValid());
        EXPECT_DOUBLE_EQ(height->GetValue(), 0.0);
    }
    EXPECT_FALSE(step.HasHeight());
    // Emptying one lens's heights did not empty the partner's.
    EXPECT_FALSE(other.HeightTop.IsEmpty());
    EXPECT_EQ(step.Type.GetId(), NBevel::POSITION_FIXED);

    // Still observing after the reset.
    step.HeightAll.SetValue(1.0);
    EXPECT_DOUBLE_EQ(step.HeightLeft.GetValue(), 1.0);
    // The link is back: a value entered on one lens reaches the other...
    step.HeightTop.SetValue(2.5);
    EXPECT_DOUBLE_EQ(other.HeightTop.GetValue(), 2.5);
    // ...until the links are cut for values meant for one lens only.
    step.DisableLinks();
    step.HeightTop.SetValue(3.0);
    EXPECT_DOUBLE_EQ(other.HeightTop.GetValue(), 2.5);
}
