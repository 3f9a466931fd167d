/*
 * Checks that a lens can show the data of a clip and afterwards get its own data back.
 * SwitchToChemClipData backs up the lens values, puts clip values in their place and adds one
 * entry to the lens's valid check; SwitchToLensData restores the values and removes the entry. The
 * tests vary what happens between the two calls: missing lens data, repeated switches, a cleared
 * lens and flags linked to the other lens.
 */
#include <string>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "LensTestSupport.h"
#include "NListItem.h"

using JobTest::ThrownId;
using NJob::NLens;

namespace
{

// Has to differ from READER_CLIP_MATERIAL, or the checks could not tell the clip's material from
// the lens's.
const int LENS_MATERIAL = 12;

// Lenses with a job: front 6, back 4/5, 2 mm thick, 70 mm across, front safety
// bevel, a material of their own.
class ClipOn : public ::testing::Test, public LensTest::TwoLenses
{
protected:
    ClipOn()
    {
        for (NLens* lens : {&right, &left})
        {
            lens->Material.AddItem(new NListItem("Polycarbonate", "", NLens::READER_CLIP_MATERIAL, true, nullptr));
            lens->Material.AddItem(new NListItem("Lens material", "", LENS_MATERIAL, true, nullptr));
            lens->Material.GoToID(LENS_MATERIAL, NListParam::CHANGE_SELECTED);
            lens->FrontCurve.BaseCurve.SetValue(6.0);
            lens->BackCurve.BaseCurve.SetValue(4.0);
            lens->BackCurve.CrossCurve.SetValue(5.0);
            lens->Thickness.SetValue(2.0);
            lens->Diameter.SetValue(70.0);
            lens->FrontSB.SetValue(true);
        }
        mEntries = right.GetValidCheck().mEntries.size();
    }

    // The result is unsigned: losing an entry would wrap to a huge number, which still fails the
    // comparison with 0 or 1.
    size_t ExtraEntries() const { return right.GetValidCheck().mEntries.size() - mEntries; }

    void ExpectLensData(const NLens& lens) const
    {
        EXPECT_DOUBLE_EQ(lens.BackCurve.BaseCurve.GetValue(), 4.0);
        EXPECT_DOUBLE_EQ(lens.BackCurve.CrossCurve.GetValue(), 5.0);
        EXPECT_DOUBLE_EQ(lens.FrontCurve.BaseCurve.GetValue(), 6.0);
        EXPECT_DOUBLE_EQ(lens.Thickness.GetValue(), 2.0);
        EXPECT_DOUBLE_EQ(lens.Diameter.GetValue(), 70.0);
        EXPECT_TRUE(lens.FrontSB.GetValue());
        EXPECT_FALSE(lens.Polish.GetValue());
        EXPECT_EQ(lens.Material.GetId(), LENS_MATERIAL);
        EXPECT_FALSE(lens.ShowsClipData());
    }

    // The back takes the negated front curve in both directions, 6 giving -6, while the front
    // stays. Thickness 3 and diameter 80 replace the lens's 2 and 70, and reader decides polish
    // and material.
    void ExpectClipData(const NLens& lens, bool reader) const
    {
        EXPECT_DOUBLE_EQ(lens.BackCurve.BaseCurve.GetValue(), -6.0);
        EXPECT_DOUBLE_EQ(lens.BackCurve.CrossCurve.GetValue(), -6.0);
        EXPECT_DOUBLE_EQ(lens.FrontCurve.BaseCurve.GetValue(), 6.0);
        EXPECT_DOUBLE_EQ(lens.Thickness.GetValue(), 3.0);
        EXPECT_DOUBLE_EQ(lens.Diameter.GetValue(), 80.0);
        EXPECT_FALSE(lens.FrontSB.GetValue());
        EXPECT_EQ(lens.Polish.GetValue(), reader);
        EXPECT_EQ(lens.Material.GetId(), reader ? NLens::READER_CLIP_MATERIAL : LENS_MATERIAL);
        EXPECT_TRUE(lens.ShowsClipData());
    }

    size_t mEntries;
};

} // namespace

TEST_F(ClipOn, SunClipAndBack)
{
    // The two messages are compared whole, including the newline and the different case of "To"
    // and "TO".
    testing::internal::CaptureStdout();
    right.SwitchToChemClipData("Sun");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Switch To Clip Data\n");
    ExpectClipData(right, false);
    EXPECT_EQ(ExtraEntries(), 1u);
    EXPECT_EQ(ThrownId([&] { right.GetValidCheck().Run(4); }), "");

    testing::internal::CaptureStdout();
    right.SwitchToLensData();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Switch TO Lens Data\n");
    ExpectLensData(right);
    EXPECT_EQ(ExtraEntries(), 0u);
}

TEST_F(ClipOn, ReaderClipIsPolishedAndOfItsOwnMaterial)
{
    right.SwitchToChemClipData("Reader");
    ExpectClipData(right, true);
    right.SwitchToLensData();
    ExpectLensData(right);
}

TEST_F(ClipOn, WithoutTheLensSurfacesOnlyTheFrontCurveIsMarked)
{
    // Without back curves no clip data is put in: thickness and diameter keep the lens values, and
    // the front curve, marked invalid, makes the run of the valid check throw.
    right.BackCurve.Clear();
    right.SwitchToChemClipData("Sun");
    EXPECT_FALSE(right.FrontCurve.BaseCurve.IsValid());
    EXPECT_DOUBLE_EQ(right.Thickness.GetValue(), 2.0);
    EXPECT_DOUBLE_EQ(right.Diameter.GetValue(), 70.0);
    EXPECT_EQ(ExtraEntries(), 1u);
    EXPECT_EQ(ThrownId([&] { right.GetValidCheck().Run(4); }), "NLens/ERR_FRNT_INVALID");

    right.SwitchToLensData();
    EXPECT_TRUE(right.FrontCurve.BaseCurve.IsValid());
    EXPECT_EQ(ExtraEntries(), 0u);

    // An emptied thickness is missing lens data too.
    right.BackCurve.BaseCurve.SetValue(4.0);
    right.BackCurve.CrossCurve.SetValue(5.0);
    right.Thickness.Clear();
    right.SwitchToChemClipData("Sun");
    EXPECT_FALSE(right.FrontCurve.BaseCurve.IsValid());
    EXPECT_DOUBLE_EQ(right.Diameter.GetValue(), 70.0);
}

TEST_F(ClipOn, RepeatedSwitchKeepsTheLensBackup)
{
    right.SwitchToChemClipData("Reader");
    // The second switch starts while the Reader data is shown. Had it backed that up, the return
    // would give -6, 3 and 80 instead of the lens's 4/5, 2 and 70.
    right.SwitchToChemClipData("Sun");
    ExpectClipData(right, false);
    EXPECT_EQ(ExtraEntries(), 1u);
    // A backup request while the clip is shown keeps the lens's data too.
    right.SetChemBackupData();

    right.SwitchToLensData();
    ExpectLensData(right);
    EXPECT_EQ(ExtraEntries(), 0u);
    // Back again is nothing to put back.
    right.Diameter.SetValue(65.0);
    right.SwitchToLensData();
    EXPECT_DOUBLE_EQ(right.Diameter.GetValue(), 65.0);
}

TEST_F(ClipOn, RoundTripTwice)
{
    // The second round fails if the first leaves a stale backup, flag or check entry behind.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        right.SwitchToChemClipData("Sun");
        ExpectClipData(right, false);
        EXPECT_EQ(ExtraEntries(), 1u);
        right.SwitchToLensData();
        ExpectLensData(right);
        EXPECT_EQ(ExtraEntries(), 0u);
    }
}

TEST_F(ClipOn, NewJobStartsFromLensData)
{
    right.SwitchToChemClipData("Sun");
    // Clearing leaves clip mode without a switch back, so it has to remove the clip's check entry
    // as well.
    right.ClearLens();
    EXPECT_FALSE(right.ShowsClipData());
    EXPECT_EQ(ExtraEntries(), 0u);

    // The next job's data is what the next switch backs up.
    right.Material.GoToID(LENS_MATERIAL, NListParam::CHANGE_SELECTED);
    // These are the fixture's figures again, so that ExpectLensData can be used on the new job.
    right.FrontCurve.BaseCurve.SetValue(6.0);
    right.BackCurve.BaseCurve.SetValue(4.0);
    right.BackCurve.CrossCurve.SetValue(5.0);
    right.Thickness.SetValue(2.0);
    right.Diameter.SetValue(70.0);
    right.FrontSB.SetValue(true);
    right.SwitchToChemClipData("Sun");
    right.SwitchToLensData();
    ExpectLensData(right);
}

TEST_F(ClipOn, ClipFlagsReachTheLinkedLensOnlyOnTheWayIn)
{
    right.FrontSB.LinkWith(&left.FrontSB, true);
    right.Polish.LinkWith(&left.Polish, true);
    JobTest::CountingObserver leftHeard;
    left.FrontSB.AddObserver(&leftHeard);

    // FrontSB goes from true to false and Polish from false to true, and both cross the link.
    // Material has no link and stays.
    right.SwitchToChemClipData("Reader");
    EXPECT_TRUE(right.FrontSB.IsLinkEnabled());
    EXPECT_FALSE(left.FrontSB.GetValue());
    EXPECT_TRUE(left.Polish.GetValue());
    EXPECT_GE(leftHeard.mCount, 1);
    EXPECT_EQ(left.Material.GetId(), LENS_MATERIAL);

    // Only the right FrontSB returns to true; the left lens keeps what the first switch gave it,
    // although the link is still enabled.
    right.SwitchToLensData();
    EXPECT_TRUE(right.FrontSB.GetValue());
    EXPECT_TRUE(right.FrontSB.IsLinkEnabled());
    EXPECT_FALSE(left.FrontSB.GetValue()); // restored silently
    EXPECT_TRUE(left.Polish.GetValue());
}
