// The job tray and its frame: the tree, the reset for a new job, the values that
// follow others (frame-to-block offsets, sizes, frame codes, required fields,
// step bevel) and the job's XML file.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "NLensToolSelection.h"
#include "NToolStore.h"
#include "TrayTestSupport.h"

using JobTest::ChildNames;
using JobTest::CountingObserver;
using JobTest::ParamNames;
using JobTest::ThrownId;
using NJob::NDrillFeature;
using NJob::NEdgeStyle;
using TrayTest::Tray;

namespace
{

// GoogleTest builds a new fixture for each test, so every test body starts with its own untouched
// tray. The two accessors are shorthand, because the eyes live inside the tray's frame while the
// lenses are members of the tray itself.
class JobTray : public ::testing::Test
{
protected:
    NJob::NEye& RightEye() { return tray.mFrame.RightEye; }
    NJob::NEye& LeftEye() { return tray.mFrame.LeftEye; }

    Tray tray;
};

TEST_F(JobTray, TreeAndWiring)
{
    // Names are compared as whole vectors, so order and count matter as well: adding, removing or
    // moving a parameter or a child group fails here until the list is updated.
    NSetupFile& file = *tray.GetSetupFile();
    EXPECT_EQ(ParamNames(file.mParams), (std::vector<std::string>{"Number", "DO", "Remarks", "SideToEdit", "Status",
                                                                  "StatusText", "MergedWithFrameFile"}));
    EXPECT_EQ(ChildNames(file), (std::vector<std::string>{"Frame", "RightLens", "LeftLens"}));
    EXPECT_EQ(ChildNames(*tray.mFrame.GetGroup()), (std::vector<std::string>{"RightEye", "LeftEye"}));
    EXPECT_EQ(ParamNames(tray.mFrame.GetGroup()->mParams),
              (std::vector<std::string>{"Manufacturer", "Model", "EyeSize", "DBL", "UPC", "Etyp", "Ftyp"}));

    // A lens shape points to the trace of the eye on its own side, and the drill of that eye
    // points back to the lens's edge shape. The checks compare addresses, so a copy with equal
    // points or a pointer to the other side would fail.
    EXPECT_EQ(tray.RightLens.EdgeShape.mSourceShape, &RightEye().EdgeTrace);
    EXPECT_EQ(tray.LeftLens.ShelfShape.mSourceShape, &LeftEye().ShelfTrace);
    EXPECT_EQ(tray.LeftLens.EdgeShape.mSide, 'L');
    EXPECT_EQ(RightEye().mDrill.mShape, &tray.RightLens.EdgeShape);
    EXPECT_EQ(LeftEye().mSideDrill.mShape, &tray.LeftLens.EdgeShape);
    EXPECT_EQ(LeftEye().mDrill.mSide, 'L');
    EXPECT_TRUE(tray.RightLens.Decentration.mIsRight);
    EXPECT_FALSE(tray.LeftLens.Decentration.mIsRight);

    EXPECT_EQ(tray.SideToEdit.GetValue(), "B");
    EXPECT_EQ(tray.Source.GetLabel(), "Local File");
    EXPECT_EQ(tray.SizingMethod.GetId(), NJob::SIZING_BOX);
    EXPECT_TRUE(tray.LinkSides.GetValue());
    // A new job has no number: every check run reports it.
    EXPECT_EQ(ThrownId([&] { tray.GetValidCheck().Run(1); }), "NTray/ERR_JOB_NUMBER_INVALID");
    EXPECT_EQ(ThrownId([&] { tray.mFrame.GetValidCheck().Run(16); }), "");
}

TEST_F(JobTray, ClearDataKeepsOrResetsTheNumber)
{
    tray.Number.SetValue("4711");
    tray.Remarks.SetValue("rush");
    tray.StatusText.SetValue("ok");
    tray.JobDataReady.SetValue(true);
    // The observer counts notifications, which tells a number that was left alone from one that
    // was cleared and then written back: both would read 4711 afterwards, but the second would
    // have notified.
    CountingObserver numberObserver;
    tray.Number.AddObserver(&numberObserver);

    tray.ClearData(true);
    EXPECT_EQ(tray.Number.GetValue(), "4711");
    EXPECT_EQ(numberObserver.mCount, 0);
    EXPECT_EQ(tray.Remarks.GetValue(), "");
    EXPECT_EQ(tray.StatusText.GetValue(), "");
    EXPECT_FALSE(tray.JobDataReady.GetValue());

    tray.ClearData(false);
    // With false the number is emptied and its observers hear of it once per call, even when the
    // text does not change. The count therefore goes from 1 to 2 on the repeated call below.
    EXPECT_EQ(tray.Number.GetValue(), "");
    EXPECT_EQ(numberObserver.mCount, 1);
    // Also when it already was empty.
    tray.ClearData(false);
    EXPECT_EQ(numberObserver.mCount, 2);
    // The observer is a local, while the tray belongs to the fixture and lives on after the body.
    // It has to be detached here, or the number would keep a pointer to a dead object.
    tray.Number.RemoveObserver(&numberObserver);
}

TEST_F(JobTray, JobNumberLosesItsQuotes)
{
    tray.Number.SetValue("\"12345\"");
    EXPECT_EQ(tray.Number.GetValue(), "12345");
}

// The expected offset is half of box width plus DBL, less the PD of one eye. With width 50 and DBL
// 18 that is 34, so a PD of 32 gives 2 and a PD of 40 gives -6. A PD of 64 counts for both eyes
// and is halved to 32 first, which gives 2 again.
TEST_F(JobTray, FrameToBlockXFollowsDblAndPd)
{
    tray.GiveTraces(25.0); // box width 50
    struct Case
    {
        double mDbl;
        double mPd;
        double mExpected; // FCOCIN, which was 20 before
    };
    const Case cases[] = {
        {18.0, 64.0, 2.0},  // binocular PD halved
        {18.0, 32.0, 2.0},  //
        {18.0, 40.0, -6.0}, // 40 is taken as it is
        {0.0, 32.0, 20.0},  // no DBL: nothing changes
        {18.0, 0.0, 20.0},  // no PD: nothing changes
    };
    for (const Case& c : cases)
    {
        // DBL and PD go in silently, and the PD is then marked as changed and announced by hand.
        // That way the offset is worked out at one known point, after FCOCIN was put back to 20
        // and with both inputs of the row in place.
        tray.mFrame.DBL.SetValue(c.mDbl, false, nullptr, false);
        tray.RightLens.FCOCIN.SetValue(20.0);
        tray.RightLens.PD.SetValue(c.mPd, false, nullptr, false);
        tray.RightLens.PD.SetChanged();
        tray.RightLens.PD.NotifyObservers();
        EXPECT_NEAR(tray.RightLens.FCOCIN.GetValue(), c.mExpected, 1e-9) << c.mDbl << " " << c.mPd;
    }
    // A DBL of 45 would give (50 + 45) / 2 - 30 = 17.5 if it were used. The offset staying at
    // exactly 20 shows that an out-of-range DBL counts as no DBL.
    tray.mFrame.DBL.SetValue(45.0); // beyond its limits
    tray.RightLens.FCOCIN.SetValue(20.0);
    tray.RightLens.PD.SetValue(30.0);
    EXPECT_EQ(tray.RightLens.FCOCIN.GetValue(), 20.0);
}

TEST_F(JobTray, FrameToBlockYFollowsTheHeights)
{
    tray.GiveTraces(15.0); // box height 30
    // A starting value of 20 makes "nothing changed" visible: an OCHT of 0 means no height and
    // must leave it. A real height is measured against half the box height, so 22 - 15 gives 7.
    tray.RightLens.FCOCUP.SetValue(20.0);
    tray.RightLens.OCHT.SetValue(0.0);
    EXPECT_EQ(tray.RightLens.FCOCUP.GetValue(), 20.0);
    tray.RightLens.OCHT.SetValue(22.0);
    EXPECT_NEAR(tray.RightLens.FCOCUP.GetValue(), 7.0, 1e-9);
    // The segment height drives the same offset as OCHT does, here on the other lens: 12 - 15
    // gives -3.
    tray.LeftLens.SEGHT.SetValue(12.0);
    EXPECT_NEAR(tray.LeftLens.FCOCUP.GetValue(), -3.0, 1e-9);
}

TEST_F(JobTray, ReceivedSizesResizeTheEdgeShape)
{
    tray.GiveTraces(25.0);
    // The shape is held by reference, so the checks below see each resize. The circumference is
    // copied now, because it is the unsized value that later results are compared with.
    NJob::NShape& shape = tray.RightLens.EdgeShape;
    const double circumference = shape.mCircumference;

    // A received size is a difference, not a target: 2 on a box of 50 gives 52. The circumference
    // size is then filled in to match, about 2 * pi = 6.28 mm for this round trace.
    tray.RightLens.BoxSize.SetValue(2.0);
    EXPECT_NEAR(shape.mBoxWidth, 52.0, 1e-6);
    EXPECT_NEAR(tray.RightLens.CircSize.GetValue(), shape.mCircumference - circumference, 1e-9);

    // Both given: the circumference wins and the box follows it.
    tray.RightLens.CircSize.SetValue(-3.0);
    tray.RightLens.BoxSize.SetValue(2.0);
    // The box size is announced once more while a circumference size is also present, to show that
    // the conflict is settled the same way whichever field reports last. The box size ends near -3
    // / pi = -0.95 instead of the 2 that was entered.
    tray.RightLens.BoxSize.SetChanged();
    tray.RightLens.BoxSize.NotifyObservers();
    EXPECT_NEAR(shape.mCircumference, circumference - 3.0, 0.01);
    EXPECT_NEAR(tray.RightLens.BoxSize.GetValue(), shape.mBoxWidth - 50.0, 1e-9);
    EXPECT_LT(tray.RightLens.BoxSize.GetValue(), 0.0);

    // Neither: back to the received trace.
    tray.RightLens.CircSize.SetValue(0.0, false, nullptr, false);
    tray.RightLens.BoxSize.SetValue(0.0);
    EXPECT_NEAR(shape.mBoxWidth, 50.0, 1e-9);
    EXPECT_EQ(tray.RightLens.CircSize.GetValue(), 0.0);

    // Sizes that arrive during a download wait for its end.
    tray.LeftLens.DownloadingFromJob.SetValue(true);
    tray.RightLens.BoxSize.SetValue(4.0);
    tray.RightLens.UserBoxSize.SetValue(1.0);
    EXPECT_NEAR(shape.mBoxWidth, 50.0, 1e-9);
    tray.LeftLens.DownloadingFromJob.SetValue(false);
}

TEST_F(JobTray, UserSizeIsAddedToTheReceivedOne)
{
    tray.GiveTraces(25.0);
    tray.RightLens.BoxSize.SetValue(2.0);
    tray.RightLens.UserBoxSize.SetValue(1.0);
    // The two sizes add up on the original box: 50 + 2 + 1 = 53. The user circumference is derived
    // from the user box size, and 1 mm of width on a round trace is about 3.14 mm of
    // circumference.
    EXPECT_NEAR(tray.RightLens.EdgeShape.mBoxWidth, 53.0, 1e-6);
    EXPECT_GT(tray.RightLens.UserCircSize.GetValue(), 3.0);

    tray.SizingMethod.GoToID(NJob::SIZING_CIRCUMFERENCE, NListParam::CHANGE_SELECTED);
    tray.RightLens.UserCircSize.SetValue(3.0);
    const double circumference = tray.RightLens.EdgeShape.mCircumference;
    // The user size replaces the earlier one and does not pile up on it. Going from 3 to 6
    // therefore adds 3 mm to the circumference, not 6, and the user box size follows as 6 / pi,
    // about 1.91.
    tray.RightLens.UserCircSize.SetValue(6.0);
    EXPECT_NEAR(tray.RightLens.EdgeShape.mCircumference, circumference + 3.0, 0.01);
    EXPECT_NEAR(tray.RightLens.UserBoxSize.GetValue(), 6.0 / JobTest::PI, 0.01);
}

TEST_F(JobTray, ClearingAJobWithUserSizesLeavesNoTraceOnTheLenses)
{
    tray.GiveTraces(25.0);
    CountingObserver circObserver;
    for (NJob::NLens* lens : {&tray.RightLens, &tray.LeftLens})
    {
        lens->BoxSize.SetValue(2.0);
        lens->UserBoxSize.SetValue(1.0);
        // These two are preconditions: had the shape been empty or the user size 0 already, the
        // checks after ClearData would pass without proving anything.
        ASSERT_GT(lens->EdgeShape.GetNumPoints(), 0);
        ASSERT_NE(lens->UserCircSize.GetValue(), 0.0);
    }
    tray.RightLens.UserCircSize.AddObserver(&circObserver);

    tray.ClearData(true);

    for (NJob::NLens* lens : {&tray.RightLens, &tray.LeftLens})
    {
        // The derived user circumference has to go along with the points and the box values.
        // Nobody entered it directly in this test, so it could otherwise stay behind with a value
        // from the old job.
        EXPECT_EQ(lens->EdgeShape.GetNumPoints(), 0);
        EXPECT_EQ(lens->EdgeShape.A.GetValue(), 0.0);
        EXPECT_EQ(lens->EdgeShape.C.GetValue(), 0.0);
        EXPECT_EQ(lens->UserCircSize.GetValue(), 0.0);
    }
    // The panel hears that the user circumference went back to 0.
    EXPECT_GE(circObserver.mCount, 1);
    tray.RightLens.UserCircSize.RemoveObserver(&circObserver);

    // The next trace takes the user size as before.
    tray.GiveTraces(25.0);
    // The result is 50 + 1 = 51. A 53 would mean that the received size of 2 survived the
    // clearing, and a 50 that the user size no longer reaches the shape.
    tray.RightLens.UserBoxSize.SetValue(1.0);
    EXPECT_NEAR(tray.RightLens.EdgeShape.mBoxWidth, 51.0, 1e-6);
}

// The user size starts from the received size; whatever changed the traces after
// the received size was applied must show in the result, exactly as if the
// change had come first.
TEST(JobTraySizes, AChangeBetweenTheReceivedAndTheUserSizeIsTakenIntoAccount)
{
    // Each row names a change and holds a lambda without captures, which converts to the plain
    // function pointer. The same change can so be applied to two different trays. The rows touch
    // the eye's trace or the lens's own shape, with and without notification or recalculation.
    const struct
    {
        const char* mWhat;
        void (*mChange)(Tray&);
    } cases[] = {
        {"eye trace point moved", [](Tray& t) { t.mFrame.RightEye.EdgeTrace[5].R.SetValue(27.0); }},
        {"eye trace point moved and recalculated",
         [](Tray& t) {
             t.mFrame.RightEye.EdgeTrace[7].R.SetValue(23.5);
             t.mFrame.RightEye.EdgeTrace.Recalculate();
         }},
        {"eye trace point moved silently",
         [](Tray& t) { t.mFrame.RightEye.EdgeTrace[9].R.SetValue(26.0, false, nullptr, false); }},
        {"eye trace radius made invalid", [](Tray& t) { t.mFrame.RightEye.EdgeTrace[11].R.SetValid(false); }},
        {"eye trace side letter", [](Tray& t) { t.mFrame.RightEye.EdgeTrace.mSide = 'L'; }},
        {"lens trace point moved and recalculated",
         [](Tray& t) {
             t.RightLens.EdgeShape[3].R.SetValue(20.0);
             t.RightLens.EdgeShape.Recalculate();
         }},
        {"lens trace marked moved", [](Tray& t) { t.RightLens.EdgeShape.mIsMoved = true; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        // The same steps with the change made before any size: the expected trace.
        Tray expected;
        // With 90 points, the indexes 3 to 11 used by the rows exist, and each row moves a
        // different point.
        expected.GiveTraces(25.0, 90);
        c.mChange(expected);
        // The flag is raised by hand in both runs, right after the change. The two trays then
        // differ only in whether the change came before or after the received size.
        expected.mFrame.RightEye.EdgeTrace.mNeedsRecalculate = true;
        expected.RightLens.BoxSize.SetValue(2.0);
        expected.RightLens.UserBoxSize.SetValue(1.0);

        Tray changed;
        changed.GiveTraces(25.0, 90);
        changed.RightLens.BoxSize.SetValue(2.0);
        c.mChange(changed);
        changed.mFrame.RightEye.EdgeTrace.mNeedsRecalculate = true;
        changed.RightLens.UserBoxSize.SetValue(1.0);

        const NJob::NShape& want = expected.RightLens.EdgeShape;
        const NJob::NShape& got = changed.RightLens.EdgeShape;
        ASSERT_EQ(got.GetNumPoints(), want.GetNumPoints());
        for (int i = 0; i < got.GetNumPoints(); ++i)
        {
            const NJob::NShapePoint& g = *got.mPoints[i];
            const NJob::NShapePoint& w = *want.mPoints[i];
            // The comparison is exact, without a tolerance, so a late change must lead to the very
            // same numbers and not merely close ones. Raw value and validity are checked
            // separately because one row makes a radius invalid.
            ASSERT_EQ(g.R.GetRawValue(), w.R.GetRawValue()) << i;
            ASSERT_EQ(g.R.IsValid(), w.R.IsValid()) << i;
            ASSERT_EQ(g.X.GetRawValue(), w.X.GetRawValue()) << i;
            ASSERT_EQ(g.Y.GetRawValue(), w.Y.GetRawValue()) << i;
        }
        EXPECT_EQ(got.mSide, want.mSide);
        EXPECT_EQ(got.mIsMoved, want.mIsMoved);
        EXPECT_EQ(got.mCircumference, want.mCircumference);
        EXPECT_EQ(changed.RightLens.UserCircSize.GetValue(), expected.RightLens.UserCircSize.GetValue());
    }
}

TEST_F(JobTray, AnUnusableTraceRefusesToBeResized)
{
    tray.GiveTraces(25.0);
    tray.RightLens.EdgeShape[3].R.SetValue(500.0);
    // The resize runs inside SetValue, through the notification, so its error leaves that call.
    // Any error id is accepted here; only the refusal itself is required.
    EXPECT_NE(ThrownId([&] { tray.RightLens.BoxSize.SetValue(2.0); }), "");
}

TEST_F(JobTray, FrameTypesAndFrameCodesFollowEachOther)
{
    NUIListParam& right = RightEye().mEdgeStyle.Type;
    NUIListParam& left = LeftEye().mEdgeStyle.Type;
    // Changing the type on one eye passes through the frame's codes to the other eye, which is why
    // the codes and the left type are checked together below.
    right.GoToID(NEdgeStyle::TYPE_PLASTIC, NListParam::CHANGE_SELECTED);
    EXPECT_EQ(left.GetId(), NEdgeStyle::TYPE_PLASTIC);
    right.GoToID(NEdgeStyle::TYPE_CUSTOM, NListParam::CHANGE_SELECTED);
    EXPECT_EQ(tray.mFrame.Etyp.GetValue(), 99);
    EXPECT_EQ(tray.mFrame.Ftyp.GetValue(), 99);
    EXPECT_EQ(left.GetId(), NEdgeStyle::TYPE_CUSTOM);

    // From RIMLESS to GROOVE only ETYP changes: the left eye keeps its type.
    right.GoToID(NEdgeStyle::TYPE_RIMLESS, NListParam::CHANGE_SELECTED);
    EXPECT_EQ(left.GetId(), NEdgeStyle::TYPE_RIMLESS);
    right.GoToID(NEdgeStyle::TYPE_GROOVE, NListParam::CHANGE_SELECTED);
    EXPECT_EQ(tray.mFrame.Etyp.GetValue(), 3);
    EXPECT_EQ(tray.mFrame.Ftyp.GetValue(), 3);
    EXPECT_EQ(left.GetId(), NEdgeStyle::TYPE_RIMLESS);

    // A host's codes choose both eyes; codes of no frame type choose "?".
    tray.mFrame.Etyp.SetValue(1);
    tray.mFrame.Ftyp.SetValue(2);
    EXPECT_EQ(right.GetId(), NEdgeStyle::TYPE_METAL);
    EXPECT_EQ(left.GetId(), NEdgeStyle::TYPE_METAL);
    // The codes arrive one at a time, and the eyes are checked only after the second. The pair 1
    // and 2 above means metal, while the same numbers swapped belong to no frame type.
    tray.mFrame.Etyp.SetValue(2);
    tray.mFrame.Ftyp.SetValue(1);
    EXPECT_EQ(right.GetId(), NEdgeStyle::TYPE_UNKNOWN);
    EXPECT_EQ(left.GetId(), NEdgeStyle::TYPE_UNKNOWN);
}

TEST_F(JobTray, FrameFileShowsTheClipOnFields)
{
    EXPECT_FALSE(LeftEye().mDrill.EdgeChemClip.mVisible);
    tray.mFrame.DBFileLoaded.SetValue(true);
    for (NJob::NEye* eye : {&RightEye(), &LeftEye()})
    {
        EXPECT_TRUE(eye->mDrill.EdgeChemClip.mVisible);
        EXPECT_TRUE(eye->mDrill.EdgeChemLens.mVisible);
        EXPECT_TRUE(eye->mDrill.ChemBridgeSize.mVisible);
    }
}

TEST_F(JobTray, ToolListsAreRebuiltForAChoiceOnly)
{
    NToolStore store("./setup/toolstore/", "./defaults/toolCatalog/", nullptr, nullptr);
    NLensToolSelection selection(&store, &tray.RightLens.Material, &RightEye().mEdgeStyle.Type);
    RightEye().SetToolSelection(&selection);
    CountingObserver rebuilt;
    selection.Finishing.AddObserver(&rebuilt);

    // The type does change here, but with a change kind that is not a selection, so the tool lists
    // must stay as they are. The next call makes a real selection, and only then may the observer
    // count anything.
    RightEye().mEdgeStyle.Type.GoToID(NEdgeStyle::TYPE_PLASTIC, static_cast<NListParam::CHANGE_TYPE>(1));
    EXPECT_EQ(rebuilt.mCount, 0);
    RightEye().mEdgeStyle.Type.GoToID(NEdgeStyle::TYPE_GROOVE, NListParam::CHANGE_SELECTED);
    EXPECT_GT(rebuilt.mCount, 0);
    selection.Finishing.RemoveObserver(&rebuilt);
}

TEST_F(JobTray, RequiredValuesFollowTheFrameTypeAndTheShelf)
{
    NJob::NLens& lens = tray.RightLens;
    RightEye().mEdgeStyle.Type.GoToID(NEdgeStyle::TYPE_GROOVE, NListParam::CHANGE_SELECTED);
    EXPECT_TRUE(RightEye().mGroove.Width.IsRequired());
    EXPECT_TRUE(RightEye().mGroove.Depth.IsRequired());

    // The curve is filled in before the type changes, so the IsValid check below shows that an
    // earlier entry does not leave the field invalid once it is no longer required.
    lens.BevelPosition.Curve.SetValue(99.0);
    RightEye().mEdgeStyle.Type.GoToID(NEdgeStyle::TYPE_RIMLESS, NListParam::CHANGE_SELECTED);
    EXPECT_FALSE(RightEye().mGroove.Width.IsRequired());
    EXPECT_FALSE(lens.BevelPosition.Curve.IsRequired());
    EXPECT_TRUE(lens.BevelPosition.Curve.IsValid());
    EXPECT_FALSE(lens.ShelfPostion.Modifier.IsRequired());

    // The points go straight into the shape, and the required fields are then worked out by an
    // explicit call. Having a shelf outline is what makes the shelf type and the edge angle
    // required.
    JobTest::AddCircle(lens.ShelfShape, 20.0, 8);
    tray.UpdateJobRequiredParams(&RightEye(), &lens);
    EXPECT_TRUE(lens.ShelfPostion.Type.IsRequired());
    EXPECT_TRUE(lens.ShelfPostion.EdgeAngle.Modifier.IsRequired());
}

TEST_F(JobTray, StepBevelBuildsAndClearsTheShelfTrace)
{
    tray.GiveTraces(25.0, 72);
    NJob::NLens& lens = tray.RightLens;
    lens.StepBevel.SetValue(true);
    EXPECT_EQ(lens.ShelfShape.GetNumPoints(), 0) << "only once the job data is ready";
    // The switch goes back to off so that setting it to true later is a change again, this time
    // with the job data ready and a height in place.
    lens.StepBevel.SetValue(false);

    tray.JobDataReady.SetValue(true);
    lens.ShelfPostion.HeightAll.SetValue(1.0);
    lens.StepBevel.SetValue(true);
    EXPECT_TRUE(lens.ShelfPostion.Modifier.IsRequired());
    ASSERT_GT(lens.ShelfShape.GetNumPoints(), 0);
    EXPECT_EQ(RightEye().ShelfTrace.GetNumPoints(), lens.ShelfShape.GetNumPoints());
    // The box is read only after a recalculation, since the points were just built. A height of 1
    // mm all round takes 1 mm off each side: 50 - 2 = 48.
    lens.ShelfShape.Recalculate();
    EXPECT_NEAR(lens.ShelfShape.mBoxWidth, 48.0, 0.01);

    lens.StepBevel.SetValue(false);
    EXPECT_EQ(lens.ShelfShape.GetNumPoints(), 0);
    EXPECT_EQ(RightEye().ShelfTrace.GetNumPoints(), 0);
    EXPECT_TRUE(lens.ShelfPostion.Modifier.IsValid());
}

// As a job download fills the lenses: the labels arrive while the lenses are
// downloading, the tray then decides the offsets once.
TEST_F(JobTray, DecentrationIsDecidedOnce)
{
    for (NJob::NLens* lens : {&tray.RightLens, &tray.LeftLens})
    {
        // This marks the offsets as undecided, the state in which a lens waits for a new job.
        // Without it a changed field would decide them at once, as the next test shows.
        lens->SetDecentrationInvalid();
        lens->DownloadingFromJob.SetValue(true);
        lens->Type.SetValue(1);
        lens->BCOCIN.SetValue(3.0);
        lens->FBOCIN.SetValue(1.0);
        lens->BCOCUP.SetValue(2.0);
        lens->FBOCUP.SetValue(0.5);
        lens->IPD.SetValue(31.0);
        lens->DownloadingFromJob.SetValue(false);
        // The end of the download derives the lens's own values, not the offsets.
        EXPECT_DOUBLE_EQ(lens->PD.GetValue(), 31.0);
        EXPECT_FALSE(lens->Decentration.mDxGiven);
        EXPECT_FALSE(lens->Decentration.mDyGiven);
    }
    tray.UpdateDxDy();
    // The block offset is BCOCIN less FBOCIN: 3 - 1 = 2. Inward points the opposite way on the
    // left lens, so the sign flips there, while the vertical 2 - 0.5 = 1.5 is the same for both.
    EXPECT_DOUBLE_EQ(tray.RightLens.BlankToBlockX.GetValue(), 2.0);
    EXPECT_DOUBLE_EQ(tray.LeftLens.BlankToBlockX.GetValue(), -2.0);
    for (NJob::NLens* lens : {&tray.RightLens, &tray.LeftLens})
    {
        EXPECT_DOUBLE_EQ(lens->BlankToBlockY.GetValue(), 1.5);
        EXPECT_TRUE(lens->Decentration.mDxGiven);
        EXPECT_TRUE(lens->Decentration.mDyGiven);
    }

    // A second decision (the production page's eye switch) keeps the settled values.
    tray.RightLens.BCOCIN.SetValue(9.0, false, nullptr, false);
    tray.UpdateDxDy();
    EXPECT_DOUBLE_EQ(tray.RightLens.BlankToBlockX.GetValue(), 2.0);
}

// Loading the job after the download (its traces copied into the lenses) decides
// nothing; once the tray has decided, the operator's changes decide again.
TEST_F(JobTray, TheOperatorDecidesOnceTheTrayHas)
{
    // A lens that awaits no job: the operator's change decides its offsets.
    NJob::NLens& left = tray.LeftLens;
    left.FBOCIN.SetValue(0.5);
    EXPECT_TRUE(left.Decentration.mDxGiven);
    EXPECT_TRUE(left.Decentration.mDyGiven);

    NJob::NLens& lens = tray.RightLens;
    lens.SetDecentrationInvalid();
    lens.Type.SetValue(1);
    lens.BCOCIN.SetValue(3.0);
    lens.FBOCIN.SetValue(1.0);
    // This stands for a trace being copied into the lens. It changes the shape's box height, yet
    // the offsets must remain undecided until the tray's own call.
    lens.EdgeShape.B.SetValue(40.0);
    EXPECT_FALSE(lens.Decentration.mDxGiven);
    EXPECT_FALSE(lens.Decentration.mDyGiven);
    tray.UpdateDxDy();
    EXPECT_DOUBLE_EQ(lens.BlankToBlockX.GetValue(), 2.0);

    // The entry shows the lab's offset. A frame-centre field worked out again (a PD
    // or a height) moves the frame-to-block offset only: the lab's offset stands.
    EXPECT_DOUBLE_EQ(lens.Decentration.InOut.GetValue(), 2.0);
    EXPECT_EQ(lens.Decentration.XDir.GetId(), NLensDecentration::DIR_IN);
    lens.FCOCIN.SetValue(-1.5);
    EXPECT_DOUBLE_EQ(lens.BlankToBlockX.GetValue(), 2.0);
    // The result is FBOCIN less FCOCIN: 1 - (-1.5) = 2.5. The blank-to-block offset does not
    // depend on the frame centre once the lab's values have settled it.
    EXPECT_DOUBLE_EQ(lens.FrameToBlockX.GetValue(), 2.5);

    // The operator's entry moves the block, and stays.
    lens.Decentration.XDir.GoToID(NLensDecentration::DIR_OUT, NListParam::CHANGE_SELECTED);
    // Out is the negative direction on the right lens, so 1.5 out becomes -1.5. The UpdateDxDy
    // call that follows must not bring back the lab's 2.
    lens.Decentration.InOut.SetValue(1.5);
    EXPECT_DOUBLE_EQ(lens.BlankToBlockX.GetValue(), -1.5);
    tray.UpdateDxDy();
    EXPECT_DOUBLE_EQ(lens.BlankToBlockX.GetValue(), -1.5);

    // The next job's frame-centre fields drive the entry again.
    lens.SetDecentrationInvalid();
    lens.FCOCIN.SetValue(3.0);
    EXPECT_DOUBLE_EQ(lens.BlankToBlockX.GetValue(), 3.0);
}

TEST_F(JobTray, EqualSidesStayLinked)
{
    NJob::NLens& right = tray.RightLens;
    NJob::NLens& left = tray.LeftLens;
    // The spheres are joined with the link switched off, so each side needs its own SetValue.
    // UpdateLink then finds them equal and switches the link on, after which setting the right one
    // alone is enough.
    right.Sphere.LinkWith(&left.Sphere, false);
    right.Sphere.SetValue(-1.25);
    left.Sphere.SetValue(-1.25);
    tray.UpdateLink(&right.Sphere, &left.Sphere);
    EXPECT_TRUE(right.Sphere.IsLinkEnabled());
    right.Sphere.SetValue(-2.0);
    EXPECT_EQ(left.Sphere.GetValue(), -2.0);

    // The last argument keeps the change from passing to the linked side, so the left becomes -1
    // while the right stays at -2. Unequal sides must lose the link on both ends.
    left.Sphere.SetValue(-1.0, false, nullptr, true, false);
    tray.UpdateLink(&right.Sphere, &left.Sphere);
    EXPECT_FALSE(right.Sphere.IsLinkEnabled());
    EXPECT_FALSE(left.Sphere.IsLinkEnabled());

    // The cylinders were neither set nor joined by LinkWith in this test, so the call must not
    // switch a link on for them.
    tray.UpdateLink(&right.Cylinder, &left.Cylinder);
    EXPECT_FALSE(right.Cylinder.IsLinkEnabled());
}

class TrayFile : public JobTray
{
protected:
    void SetUp() override
    {
        // The test's name is part of the folder name, so the tests of this fixture do not write
        // into each other's folder within a run.
        mFolder = std::filesystem::temp_directory_path() /
                  ("vqx-tray-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(mFolder);
    }
    // GoogleTest also calls this when an ASSERT has ended the body early, so the folder is removed
    // after a failed test too.
    void TearDown() override { std::filesystem::remove_all(mFolder); }

    std::filesystem::path mFolder;
};

TEST_F(TrayFile, MissingFileLeavesTheTrayAsItWas)
{
    tray.Number.SetValue("77");
    // The folder exists and only the file is absent. The error must come before anything in the
    // tray is cleared, which the unchanged number shows.
    EXPECT_EQ(ThrownId([&] { tray.ReadFromXml((mFolder / "none.xml").string()); }), "NTray/ERR_TRAY_FILE_NOT_FOUND");
    EXPECT_EQ(tray.Number.GetValue(), "77");
}

TEST_F(TrayFile, JobRoundTripsThroughItsFile)
{
    tray.Number.SetValue("A-17");
    tray.DO.SetValue("B");
    tray.mFrame.DBL.SetValue(18.5);
    tray.GiveTraces(24.0, 36);
    RightEye().mEdgeStyle.Type.GoToID(NEdgeStyle::TYPE_GROOVE, NListParam::CHANGE_SELECTED);
    RightEye().mDrill.InsertFeature(
        0, TrayTest::Feature(NDrillFeature::TYPE_HOLE, NDrillFeature::COORD_BOX, NDrillFeature::SIDE_NASAL, 3.0, 2.0),
        false);
    tray.RightLens.Sphere.SetValue(-1.5);
    // The right front bevel gets a width but is never switched on, while the left back bevel gets
    // both. After reading, the first width is 0 and the second is still 0.4.
    tray.RightLens.FrontSBWidth.SetValue(0.6);
    tray.LeftLens.BackSB.SetValue(true);
    tray.LeftLens.BackSBWidth.SetValue(0.4);
    const std::string path = (mFolder / "job.xml").string();
    ASSERT_TRUE(tray.SaveToXml(path));
    // The width of a safety bevel that is off is written as 0 and kept in the tray.
    EXPECT_DOUBLE_EQ(tray.RightLens.FrontSBWidth.GetValue(), 0.6);
    EXPECT_EQ(tray.RightLens.LMATTYPE.GetValue(), -1);

    // Reading into a second, new tray makes sure that the values checked below come from the file
    // and were not simply left over from saving.
    Tray read;
    read.ReadFromXml(path);
    EXPECT_EQ(read.Number.GetValue(), "A-17");
    EXPECT_EQ(read.DO.GetValue(), "B");
    EXPECT_DOUBLE_EQ(read.mFrame.DBL.GetValue(), 18.5);
    EXPECT_EQ(read.mFrame.RightEye.mEdgeStyle.Type.GetId(), NEdgeStyle::TYPE_GROOVE);
    EXPECT_EQ(read.mFrame.RightEye.EdgeTrace.GetNumPoints(), 36);
    EXPECT_EQ(read.LeftLens.EdgeShape.GetNumPoints(), 36);
    // Point 9 of 36 lies at 90 degrees, the top of the circle, so its Y equals the radius of 24.
    EXPECT_NEAR(read.mFrame.LeftEye.EdgeTrace[9].Y.GetValue(), 24.0, 1e-6);
    ASSERT_EQ(read.mFrame.RightEye.mDrill.NumFeatures.GetValue(), 1);
    const NDrillFeature& feature = read.mFrame.RightEye.mDrill.GetFeature(0);
    EXPECT_EQ(feature.CoordSystem.GetId(), NDrillFeature::COORD_BOX);
    EXPECT_EQ(feature.mLastCoordSystem, NDrillFeature::COORD_BOX);
    EXPECT_DOUBLE_EQ(feature.StartX.GetValue(), 3.0);
    EXPECT_DOUBLE_EQ(read.RightLens.Sphere.GetValue(), -1.5);
    EXPECT_DOUBLE_EQ(read.RightLens.FrontSBWidth.GetValue(), 0.0);
    EXPECT_DOUBLE_EQ(read.LeftLens.BackSBWidth.GetValue(), 0.4);
    EXPECT_TRUE(read.RightLens.GrooveAngle.Type.mVisible);
}

TEST_F(TrayFile, BrokenFilesAreRefusedWithoutACrash)
{
    const std::string path = (mFolder / "job.xml").string();
    // Mode "w" empties the file first, so the second text fully replaces the first one at the same
    // path.
    const auto write = [&](const char* text) {
        std::FILE* file = std::fopen(path.c_str(), "w");
        std::fputs(text, file);
        std::fclose(file);
    };
    tray.Number.SetValue("5");
    // The text breaks off inside a tag, after a complete Number element. The number staying at 5
    // shows that no part of a malformed file is taken over, not even what came before the break.
    // The call returns without an error.
    write("<root><Number>6</Number><Frame><RightEye");
    tray.ReadFromXml(path);
    EXPECT_EQ(tray.Number.GetValue(), "5");

    write("<?xml version=\"1.0\"?><root><Frame><RightEye><Drill><NumFeatures valid=\"yes\" "
          "empty=\"no\">999999</NumFeatures></Drill>"
          "</RightEye></Frame></root>");
    EXPECT_EQ(ThrownId([&] { tray.ReadFromXml(path); }), "NDrill/ERR_DRILL_TOO_MANY_FEATURES");
    // The file claims 999999 features but contains none. The refusal has to come before the list
    // grows, so it is still empty afterwards.
    EXPECT_EQ(RightEye().mDrill.mFeatures.size(), 0u);
}

} // namespace
