#include <string>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "LensTestSupport.h"
#include "NLensDecentration.h"

using NJob::NLens;

namespace
{

class Decentration : public ::testing::Test, public LensTest::TwoLenses
{
};

void Enter(NLens& lens, double inOut, int xDir, double upDown, int yDir)
{
    lens.Decentration.InOut.SetValue(inOut);
    lens.Decentration.XDir.GoToID(xDir, NListParam::CHANGE_SELECTED);
    lens.Decentration.UpDown.SetValue(upDown);
    lens.Decentration.YDir.GoToID(yDir, NListParam::CHANGE_SELECTED);
}

} // namespace

TEST_F(Decentration, EntryGivesSignedOffsetsBySide)
{
    EXPECT_TRUE(right.Decentration.mIsRight);
    EXPECT_FALSE(left.Decentration.mIsRight);
    struct Case
    {
        int xDir;
        int yDir;
        double rightX;
        double leftX;
        double y;
    };
    const Case cases[] = {{NLensDecentration::DIR_IN, NLensDecentration::DIR_DOWN, 3.0, -3.0, -2.0},
                          {NLensDecentration::DIR_OUT, NLensDecentration::DIR_UP, -3.0, 3.0, 2.0}};
    for (const Case& c : cases)
    {
        Enter(right, 3.0, c.xDir, 2.0, c.yDir);
        Enter(left, 3.0, c.xDir, 2.0, c.yDir);
        EXPECT_DOUBLE_EQ(right.BlankToBlockX.GetValue(), c.rightX);
        EXPECT_DOUBLE_EQ(left.BlankToBlockX.GetValue(), c.leftX);
        EXPECT_DOUBLE_EQ(right.BlankToBlockY.GetValue(), c.y);
        EXPECT_DOUBLE_EQ(left.BlankToBlockY.GetValue(), c.y);
    }
}

TEST_F(Decentration, DirectionAloneRecomputesAndNoChangeIsSilent)
{
    Enter(right, 3.0, NLensDecentration::DIR_IN, 2.0, NLensDecentration::DIR_UP);
    JobTest::CountingObserver observer;
    right.BlankToBlockX.AddObserver(&observer);

    testing::internal::CaptureStdout();
    right.Decentration.XDir.GoToID(NLensDecentration::DIR_OUT, NListParam::CHANGE_SELECTED);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Set Right Eye DxDy to -3 , 2\n");
    EXPECT_DOUBLE_EQ(right.BlankToBlockX.GetValue(), -3.0);
    EXPECT_EQ(observer.mCount, 1);

    testing::internal::CaptureStdout();
    right.Decentration.UpdateObserver(&right.Decentration.InOut, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(observer.mCount, 1);
}

// The lens's own reaction to a changed label settles the offsets; the label-based
// computation runs on offsets that are not settled.
static void FromLabelsY(NLens& lens, bool singleVision)
{
    lens.Decentration.mDyGiven = false;
    lens.Decentration.SetBlankToBlockY(0.0, singleVision);
}

TEST_F(Decentration, OffsetsFromTheDcsLabels)
{
    // Single vision: the OC labels first, BC - FB.
    right.BCOCUP.SetValue(2.0);
    right.FBOCUP.SetValue(1.5);
    FromLabelsY(right, true);
    EXPECT_DOUBLE_EQ(right.BlankToBlockY.GetValue(), 0.5);

    // Horizontal: BC - FB on the right lens, FB - BC on the left.
    for (NLens* lens : {&right, &left})
    {
        lens->BCOCIN.SetValue(2.0);
        lens->FBOCIN.SetValue(0.5);
        lens->Decentration.mDxGiven = false;
        lens->Decentration.SetBlankToBlockX(0.0, true);
    }
    EXPECT_DOUBLE_EQ(right.BlankToBlockX.GetValue(), 1.5);
    EXPECT_DOUBLE_EQ(left.BlankToBlockX.GetValue(), -1.5);

    // The preferred pair's first label is given but its second is not: cleared,
    // even though the segment pair is complete.
    left.BCOCUP.SetValue(2.0);
    left.FBOCUP.SetEmpty(true);
    left.BCSGUP.SetValue(3.0);
    left.FBSGUP.SetValue(1.0);
    left.BlankToBlockY.SetValue(4.0);
    FromLabelsY(left, true);
    EXPECT_TRUE(left.BlankToBlockY.IsEmpty());
    EXPECT_DOUBLE_EQ(left.BlankToBlockY.GetValue(), 4.0); // still valid when empty: the stored value

    // Without the preferred first label the other pair serves.
    left.BCOCUP.SetEmpty(true);
    FromLabelsY(left, true);
    EXPECT_DOUBLE_EQ(left.BlankToBlockY.GetValue(), 2.0);
    EXPECT_FALSE(left.BlankToBlockY.IsEmpty());

    // Progressive prefers the segment labels.
    left.BCOCUP.SetValue(5.0);
    left.FBOCUP.SetValue(1.0);
    FromLabelsY(left, false);
    EXPECT_DOUBLE_EQ(left.BlankToBlockY.GetValue(), 2.0);
}

// The labels' offsets of a downloaded job reach the entry as well, each axis as one
// change, so that whatever notifies the decentration afterwards (a link decided
// again) derives them again; an offset the entry cannot hold stays the labels'.
TEST_F(Decentration, LabelOffsetsShowInTheEntry)
{
    struct Case
    {
        NLens* lens;
        double bcIn, fbIn, bcUp, fbUp;
        double x;
        int xDir;
        double y;
        int yDir;
        const char* lines;
    };
    const Case cases[] = {
        {&right, 1.0, 3.0, 0.5, 2.0, -2.0, NLensDecentration::DIR_OUT, -1.5, NLensDecentration::DIR_DOWN,
         "Set Right Eye DxDy to -2 , 0\nSet Right Eye DxDy to -2 , -1.5\n"},
        {&left, 3.0, 1.0, 2.0, 0.5, -2.0, NLensDecentration::DIR_IN, 1.5, NLensDecentration::DIR_UP,
         "Set Left Eye DxDy to -2 , 0\nSet Left Eye DxDy to -2 , 1.5\n"},
    };
    for (const Case& c : cases)
    {
        NLensDecentration& decentration = c.lens->Decentration;
        c.lens->SetDecentrationInvalid();
        c.lens->DownloadingFromJob.SetValue(true);
        c.lens->BCOCIN.SetValue(c.bcIn);
        c.lens->FBOCIN.SetValue(c.fbIn);
        c.lens->BCOCUP.SetValue(c.bcUp);
        c.lens->FBOCUP.SetValue(c.fbUp);
        c.lens->DownloadingFromJob.SetValue(false);
        testing::internal::CaptureStdout();
        decentration.SetBlankToBlockX(0.0, true);
        decentration.SetBlankToBlockY(0.0, true);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.lines);
        EXPECT_DOUBLE_EQ(decentration.InOut.GetValue(), 2.0);
        EXPECT_EQ(decentration.XDir.GetId(), c.xDir);
        EXPECT_DOUBLE_EQ(decentration.UpDown.GetValue(), 1.5);
        EXPECT_EQ(decentration.YDir.GetId(), c.yDir);
        EXPECT_TRUE(decentration.mDxFromLabels);
        decentration.XDir.SetChanged(nullptr);
        decentration.XDir.NotifyObservers();
        EXPECT_DOUBLE_EQ(c.lens->BlankToBlockX.GetValue(), c.x);
        EXPECT_DOUBLE_EQ(c.lens->BlankToBlockY.GetValue(), c.y);
    }

    right.BCOCIN.SetValue(30.0);
    right.FBOCIN.SetValue(5.0);
    right.Decentration.mDxGiven = false;
    right.Decentration.SetBlankToBlockX(0.0, true);
    EXPECT_DOUBLE_EQ(right.BlankToBlockX.GetValue(), 25.0);
}

TEST_F(Decentration, SettledOffsetsStay)
{
    right.BCOCUP.SetValue(2.0);
    right.FBOCUP.SetValue(1.5);
    right.Decentration.mDyGiven = true;
    right.BlankToBlockY.SetValue(-1.0);
    right.Decentration.SetBlankToBlockY(0.0, true);
    EXPECT_DOUBLE_EQ(right.BlankToBlockY.GetValue(), -1.0);
}
