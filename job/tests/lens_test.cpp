/*
 * Sets fields on a right and a left lens that share a tray and checks the values the lenses derive
 * from them. Setting a parameter is what starts the work: a crib changes the diameter, a lens type
 * chooses the DCS type and the pupillary distance, and a frame-centre field passes through the
 * decentration entry to the block offsets. While the download flag is set these results wait, and
 * clearing it produces them together. The tests also cover field visibility by edge style, the
 * clearing of a lens for a new job and a step bevel built from the lens edge.
 */
#include <string>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "LensTestSupport.h"
#include "NWException.h"

using JobTest::ThrownId;
using NJob::NLens;

namespace
{

// Both lenses and their tray come from the second base class, so each test starts with two new
// lenses.
class Lens : public ::testing::Test, public LensTest::TwoLenses
{
};

// Returns the id thrown by the lens's own check list for this mask, or an empty string if no
// selected check fails.
std::string Checked(const NLens& lens, unsigned int mask)
{
    return ThrownId([&] { lens.GetValidCheck().Run(mask); });
}

} // namespace

TEST_F(Lens, NewLensHoldsNoJob)
{
    // Type 0 stands for no lens type yet; ClearLens has to bring the lens back to it.
    EXPECT_EQ(right.Type.GetValue(), 0);
    EXPECT_DOUBLE_EQ(right.Index.GetValue(), 1.53);
    EXPECT_FALSE(right.Material.IsValid());
    EXPECT_EQ(right.Material.GetLabel(), "?");
    EXPECT_EQ(right.BlockMethodList.GetId(), 1);
    EXPECT_EQ(right.BlockMethodList.GetLabel(), "SV Frame Center");
    EXPECT_EQ(right.SegType.GetLabel(), "Flat Top");
    EXPECT_EQ(right.FittingCrossHeight.GetValue(), 4);
    EXPECT_EQ(right.ABCSize.GetValue(), "A: B: C:");
    EXPECT_FALSE(right.ABCSize.mEnabled);
    EXPECT_FALSE(right.UserCircSize.mVisible);
    EXPECT_EQ(right.BlankToBlockX.GetUILabel(), "DX");
    for (NJob::NLensCurve* curve : {&right.FrontCurve, &right.BackCurve})
    {
        // A new lens has no curves, and that counts as invalid. The prism below is different: it
        // is valid without having been given.
        EXPECT_FALSE(curve->BaseCurve.IsValid());
        EXPECT_FALSE(curve->CrossCurve.IsValid());
    }
    EXPECT_TRUE(right.FrontCurve.LayoutAxis.IsSet());
    EXPECT_TRUE(right.FrontCurve.Prism.IsValid());
    EXPECT_EQ(right.BackCurve.BaseCurve.mFormatOptions, 1u);
    EXPECT_EQ(right.ShelfPostion.Type.GetId(), NJob::NBevel::POSITION_FIXED);
    // The step must point at this lens's own shapes, because it reads the edge from one and writes
    // its result to the other.
    EXPECT_EQ(right.ShelfPostion.mEdgeShape, &right.EdgeShape);
    EXPECT_EQ(right.ShelfPostion.mShelfShape, &right.ShelfShape);

    // The "?" material is disabled: the first check that needs a material fails.
    EXPECT_EQ(Checked(right, 4), "NLens/ERR_MATERIAL_INVALID");
    // Another mask selects another set of checks, so a different field is the first to fail on the
    // same lens. A mask of 0 selects none.
    EXPECT_EQ(Checked(right, 16), "NLens/ERR_MANUFACTURER_INVALID");
    EXPECT_EQ(Checked(right, 0), "");
    const std::pair<const char*, const char*> texts[] = {{"ERR_CRIB_INVALID", "The Crib ammount is invalid."},
                                                         {"ERR_FBERIN_INVALID", "The lens FBERIN is invalid."},
                                                         {"ERR_TIND_INVALID", "The lens TIND is invalid"},
                                                         {"ERR_ERNRUP_INVALID", "THe lens ERNRUP is invalid"},
                                                         {"ERR_FRNT_INVALID", "The lens Front Curve is invalid"}};
    // The texts are compared character by character, so a change of wording in a message has to be
    // made in this table too.
    for (const auto& [id, text] : texts)
        EXPECT_STREQ(right.GetTranslatedText(id).GetText(), text);
    // The hidden block method is never a valid choice.
    right.BlockMethodList.GoToID(4, NListParam::CHANGE_SELECTED);
    EXPECT_FALSE(right.BlockMethodList.IsValid());
}

TEST_F(Lens, GroupsAndSavedValuesInOrder)
{
    // The sizes are asserted before the indexing, so a missing group ends the test instead of
    // reading past the vector.
    ASSERT_EQ(tray.mGroups.size(), 2u);
    EXPECT_EQ(tray.mGroups[0], right.GetGroup());
    EXPECT_EQ(tray.mGroups[1], left.GetGroup());

    const char* children[] = {"FrontCurve", "BackCurve",    "EdgeShape",  "BevelPosition",
                              "ShelfShape", "ShelfPostion", "GrooveAngle"};
    const NSetupGroup* group = right.GetGroup();
    // The loop compares position by position: a group that is renamed, added or moved fails here.
    ASSERT_EQ(group->mGroups.size(), 7u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(group->mGroups[i]->GetName(), children[i]);

    // The total and a sample of positions pin the order. A parameter inserted at index 20, for
    // example, would move Material from 32 to 33.
    ASSERT_EQ(group->mParams.size(), 75u);
    const std::pair<size_t, const char*> names[] = {
        {0, "Manufacturer"}, {10, "ZOffset"}, {32, "Material"}, {39, "BCOCIN"}, {49, "TIND"},
        {58, "LDDRSPH"},     {59, "LDDRCYL"}, {67, "FCOCIN"},   {73, "CPID"},   {74, "RecutCounter"}};
    for (const auto& [position, name] : names)
        EXPECT_EQ(group->mParams[position]->GetName(), name);
}

TEST_F(Lens, EmptiedSizesAndOffsetsStayValid)
{
    for (NUIDoubleParam* param : {&right.Thickness, &right.Diameter, &right.Crib, &right.BlankToBlockX,
                                  &right.FrameToBlockY, &right.UserBoxSize, &right.UserShelfBoxSize})
    {
        // Having no value is acceptable for these sizes and offsets, so clearing them must not
        // make the lens invalid.
        param->Clear();
        EXPECT_TRUE(param->IsValid()) << param->GetName();
    }
    // The Z offset is the contrast: it needs a value, and clearing it makes it invalid.
    right.ZOffset.Clear();
    EXPECT_FALSE(right.ZOffset.IsValid());
}

TEST_F(Lens, CribSetsTheDiameter)
{
    struct Case
    {
        double crib;
        double diameter;
    };
    // A negative crib is an amount taken off the diameter, 70 - 2 = 68. A positive one is the new
    // diameter itself, 65, and zero leaves the 70 alone.
    const Case cases[] = {{-2.0, 68.0}, {65.0, 65.0}, {0.0, 70.0}};
    for (const Case& c : cases)
    {
        right.Crib.SetValue(1.0); // a different crib, so that each case is a change
        // Set after the crib of 1, because that crib may itself change the diameter.
        right.Diameter.SetValue(70.0);
        right.Crib.SetValue(c.crib);
        EXPECT_DOUBLE_EQ(right.Diameter.GetValue(), c.diameter) << c.crib;
    }
}

TEST_F(Lens, DownloadDefersTheDerivedValuesToItsEnd)
{
    right.Diameter.SetValue(70.0);
    // Clears the given flags first, so that finding them false later says something about the
    // download.
    right.SetDecentrationInvalid();
    // From here on the setters only store their values; the derived ones wait until the flag is
    // cleared.
    right.DownloadingFromJob.SetValue(true);
    right.Crib.SetValue(-2.0);
    right.IPD.SetValue(62.0);
    right.NPD.SetValue(59.0);
    right.Type.SetValue(2);
    right.FCOCIN.SetValue(5.0);
    // The tray works out the vertical frame-centre field from a height as it arrives.
    right.FBOCUP.SetValue(0.5);
    right.FCOCUP.SetValue(-1.5);
    // The crib of -2 has not been applied, nor have the type and the distances: diameter, PD and
    // DCS type still show what they held before the download.
    EXPECT_DOUBLE_EQ(right.Diameter.GetValue(), 70.0);
    EXPECT_DOUBLE_EQ(right.PD.GetValue(), 0.0);
    EXPECT_EQ(right.DCSLType.GetId(), 1);
    EXPECT_DOUBLE_EQ(right.Decentration.UpDown.GetValue(), 0.0);
    EXPECT_FALSE(right.Decentration.mDxGiven);

    // Clearing the flag does the postponed work in one go. The crib must be applied a single time:
    // 70 - 2 = 68, where a second pass would give 66.
    right.DownloadingFromJob.SetValue(false);
    EXPECT_DOUBLE_EQ(right.Diameter.GetValue(), 68.0); // once
    // Type 2 takes the near distance, so PD becomes 59 and not 62.
    EXPECT_DOUBLE_EQ(right.PD.GetValue(), 59.0);
    EXPECT_EQ(right.DCSLType.GetId(), 2);
    // The frame-centre fields the download set reach the entry and the offsets.
    EXPECT_DOUBLE_EQ(right.BlankToBlockX.GetValue(), 5.0);
    // The entry keeps size and direction apart: -1.5 becomes 1.5 with the direction down, and the
    // blank offset takes the sign back.
    EXPECT_DOUBLE_EQ(right.Decentration.UpDown.GetValue(), 1.5);
    EXPECT_EQ(right.Decentration.YDir.GetId(), NLensDecentration::DIR_DOWN);
    EXPECT_DOUBLE_EQ(right.BlankToBlockY.GetValue(), -1.5);
    // The frame offset is the difference of the two vertical fields: -1.5 - 0.5 = -2.0.
    EXPECT_DOUBLE_EQ(right.FrameToBlockY.GetValue(), -2.0);
    // The offsets are the tray's to decide from the job (NTray::UpdateDxDy).
    EXPECT_FALSE(right.Decentration.mDxGiven);
    EXPECT_FALSE(right.Decentration.mDyGiven);
}

TEST_F(Lens, LensTypeSelectsTheDcsType)
{
    struct Case
    {
        int type;
        int dcsType;
    };
    // 6 is no DCS type: the selection stays as the case before left it.
    const Case cases[] = {{3, 2}, {4, 4}, {6, 4}, {1, 1}, {5, 2}, {257, 1}, {0x104, 4}};
    // 257 is 0x101, so this value and 0x104 carry an extra 0x100 bit. It has no influence: they
    // choose 1 and 4 just as plain types 1 and 4 do.
    for (const Case& c : cases)
    {
        right.Type.SetValue(c.type);
        EXPECT_EQ(right.DCSLType.GetId(), c.dcsType) << c.type;
    }
}

TEST_F(Lens, PupillaryDistanceByLensType)
{
    right.IPD.SetValue(62.0);
    right.NPD.SetValue(59.0);
    // With no near type set, the far distance is used.
    EXPECT_DOUBLE_EQ(right.GetPD(), 62.0);
    // For these types the near distance counts; 0x102 behaves like 2, so the upper bit is ignored
    // here as well.
    for (int nearType : {2, 3, 5, 6, 7, 0x102})
    {
        right.Type.SetValue(nearType);
        EXPECT_DOUBLE_EQ(right.GetPD(), 59.0) << nearType;
        // GetPD works the value out, while PD is the stored parameter; setting the type has to
        // keep the two equal.
        EXPECT_DOUBLE_EQ(right.PD.GetValue(), 59.0);
    }
    // The near distance stands in when the far one is invalid, even for type 1. Once the near one
    // is invalid too, the result is 0.
    right.IPD.SetValue(90.0); // outside its limits
    right.Type.SetValue(1);
    EXPECT_DOUBLE_EQ(right.GetPD(), 59.0);
    right.NPD.SetValue(-1.0);
    EXPECT_DOUBLE_EQ(right.GetPD(), 0.0);
}

TEST_F(Lens, FrameCentreFieldsDriveTheDecentration)
{
    // Both lenses get the same 2.0 inwards, so the results below differ only through the side.
    right.FBOCIN.SetValue(2.0);
    left.FBOCIN.SetValue(2.0);
    EXPECT_DOUBLE_EQ(right.FrameToBlockX.GetValue(), 0.0); // FBOCIN alone does not move it

    // The message on standard output is part of what is tested, so it is captured around this
    // single call.
    testing::internal::CaptureStdout();
    right.FCOCIN.SetValue(5.0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Set InOut to 5\n"), std::string::npos) << out;
    EXPECT_DOUBLE_EQ(right.Decentration.InOut.GetValue(), 5.0);
    EXPECT_EQ(right.Decentration.XDir.GetId(), NLensDecentration::DIR_IN);
    EXPECT_DOUBLE_EQ(right.BlankToBlockX.GetValue(), 5.0);
    // On the right lens inwards counts as positive for the blank and negative for the frame: the
    // blank offset is 5, the frame offset -(5 - 2) = -3.
    EXPECT_DOUBLE_EQ(right.FrameToBlockX.GetValue(), -3.0);

    left.FCOCIN.SetValue(5.0);
    // The left lens mirrors the right: the same inward 5 gives -5 and 3.
    EXPECT_DOUBLE_EQ(left.BlankToBlockX.GetValue(), -5.0);
    EXPECT_DOUBLE_EQ(left.FrameToBlockX.GetValue(), 3.0);

    right.FBOCUP.SetValue(0.5);
    right.FCOCUP.SetValue(-1.5);
    // The vertical direction is not mirrored: -1.5 is entered as 1.5 down, and the frame offset is
    // -1.5 - 0.5 = -2.0.
    EXPECT_DOUBLE_EQ(right.Decentration.UpDown.GetValue(), 1.5);
    EXPECT_EQ(right.Decentration.YDir.GetId(), NLensDecentration::DIR_DOWN);
    EXPECT_DOUBLE_EQ(right.BlankToBlockY.GetValue(), -1.5);
    EXPECT_DOUBLE_EQ(right.FrameToBlockY.GetValue(), -2.0);

    // A back-to-centre field to the outside.
    right.BCOCIN.SetValue(-4.0);
    // The sign chooses the direction, so -4 turns the entry from in to out, and the later field
    // replaces the 5 that FCOCIN had set.
    EXPECT_EQ(right.Decentration.XDir.GetId(), NLensDecentration::DIR_OUT);
    EXPECT_DOUBLE_EQ(right.BlankToBlockX.GetValue(), -4.0);

    left.FBOCIN.SetValue(1.0);
    testing::internal::CaptureStdout();
    // The argument goes into FCOCIN, not straight into the offset. The offset is then derived with
    // FBOCIN: 4 - 1 = 3, which is also what the getter returns.
    left.SetFrameToBlockX(4.0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("SetFrameToBlockX 4\n"), std::string::npos);
    EXPECT_DOUBLE_EQ(left.FCOCIN.GetValue(), 4.0);
    EXPECT_DOUBLE_EQ(left.FrameToBlockX.GetValue(), 3.0);
    EXPECT_DOUBLE_EQ(left.GetFrameToBlockX(), 3.0);
    // The vertical setter works the same way and stores its argument in FCOCUP.
    left.SetFrameToBlockY(2.0);
    EXPECT_DOUBLE_EQ(left.FCOCUP.GetValue(), 2.0);
}

// Right and left entries and offsets a download found equal stay linked for the
// operator's editing; each lens's own frame-centre fields still give its own values.
TEST_F(Lens, EachLensDerivesItsOwnEntryWhileLinked)
{
    NLensDecentration& r = right.Decentration;
    NLensDecentration& l = left.Decentration;
    // The first pair is spelled out to fix the element type of the list; the braced pairs after it
    // are converted to that type.
    for (auto [a, b] : {std::make_pair<NParam*, NParam*>(&r.InOut, &l.InOut),
                        {&r.XDir, &l.XDir},
                        {&r.UpDown, &l.UpDown},
                        {&r.YDir, &l.YDir},
                        {&right.BlankToBlockX, &left.BlankToBlockX},
                        {&right.BlankToBlockY, &left.BlankToBlockY}})
        a->LinkWith(b, true);

    // The two fields differ on purpose. If the derived values went through the links, the left
    // lens's 2 would overwrite the right lens's 3.
    right.FCOCUP.SetValue(3.0);
    left.FCOCUP.SetValue(2.0);
    right.FCOCIN.SetValue(-1.0);
    EXPECT_DOUBLE_EQ(right.BlankToBlockY.GetValue(), 3.0);
    EXPECT_DOUBLE_EQ(left.BlankToBlockY.GetValue(), 2.0);
    EXPECT_DOUBLE_EQ(l.UpDown.GetValue(), 2.0);
    // Only the right lens got an outward field, so its direction turns while the left one stays in
    // with a blank offset of 0.
    EXPECT_EQ(r.XDir.GetId(), NLensDecentration::DIR_OUT);
    EXPECT_EQ(l.XDir.GetId(), NLensDecentration::DIR_IN);
    EXPECT_DOUBLE_EQ(left.BlankToBlockX.GetValue(), 0.0);

    // The operator's entry on one side edits both.
    r.UpDown.SetValue(1.0);
    // A direct change of the entry does pass through the link, and the left blank offset follows
    // it from 2 to 1.
    EXPECT_DOUBLE_EQ(l.UpDown.GetValue(), 1.0);
    EXPECT_DOUBLE_EQ(left.BlankToBlockY.GetValue(), 1.0);
}

TEST_F(Lens, ForgettingTheDecentration)
{
    right.BCOCIN.SetValue(3.0);
    right.BCOCUP.SetValue(2.0);
    JobTest::CountingObserver observer;
    // Added after the values are set, so the count covers only what the next call does.
    right.BCOCIN.AddObserver(&observer);

    right.SetDecentrationInvalid();
    // All eight fields must be emptied, including the six that never received a value here.
    NParam* labels[] = {&right.BCOCIN, &right.BCOCUP, &right.FBOCIN, &right.FBOCUP,
                        &right.FBSGIN, &right.FBSGUP, &right.BCSGIN, &right.BCSGUP};
    for (NParam* label : labels)
    {
        EXPECT_TRUE(label->IsEmpty());
        // For these fields empty means invalid, in contrast to the optional sizes, which stay
        // valid when cleared.
        EXPECT_FALSE(label->IsValid());
    }
    // The fields are emptied without notifying observers. The offsets are still back at 0, so
    // their reset cannot depend on such a notification.
    EXPECT_EQ(observer.mCount, 0);
    EXPECT_DOUBLE_EQ(right.BlankToBlockX.GetValue(), 0.0);
    EXPECT_DOUBLE_EQ(right.BlankToBlockY.GetValue(), 0.0);
    EXPECT_FALSE(right.Decentration.mDxGiven);
    EXPECT_FALSE(right.Decentration.mDyGiven);
}

TEST_F(Lens, FieldVisibilityByEdgeStyle)
{
    // Metal: the bevel's position shown, the groove angle hidden; the fixed bevel
    // angle shows its modifier.
    right.UpdateFieldVisibility(NLens::EDGE_METAL);
    // The style decides which types are shown; each position then decides about its own detail
    // fields.
    EXPECT_TRUE(right.BevelPosition.Type.mVisible);
    EXPECT_FALSE(right.GrooveAngle.Type.mVisible);
    EXPECT_TRUE(right.BevelPosition.EdgeAngle.Modifier.mVisible);
    // "Automatic": its own visibility hides curve and modifier again.
    EXPECT_FALSE(right.BevelPosition.Curve.mVisible);
    EXPECT_FALSE(right.BevelPosition.Modifier.mVisible);

    // Groove: the groove angle shown, its modifier hidden while it is dynamic.
    right.UpdateFieldVisibility(NLens::EDGE_GROOVE);
    EXPECT_TRUE(right.GrooveAngle.Type.mVisible);
    EXPECT_FALSE(right.GrooveAngle.Modifier.mVisible);
    EXPECT_TRUE(right.BevelPosition.Type.mVisible);

    // Rimless: nothing of the bevel, and a step cannot follow a bevel.
    right.ShelfPostion.Type.GoToID(NJob::NBevel::POSITION_BEVEL, NListParam::CHANGE_SELECTED);
    // The step is set to follow the bevel just before, so the change of style has to correct the
    // selection and not only hide fields.
    right.UpdateFieldVisibility(NLens::EDGE_RIMLESS);
    EXPECT_FALSE(right.BevelPosition.Type.mVisible);
    EXPECT_FALSE(right.GrooveAngle.Type.mVisible);
    EXPECT_EQ(right.ShelfPostion.Type.GetId(), NJob::NBevel::POSITION_FIXED);

    // Custom and unknown styles change nothing.
    right.ShelfPostion.Type.GoToID(NJob::NBevel::POSITION_BEVEL, NListParam::CHANGE_SELECTED);
    // Styles 0 and 5 must leave both things alone: the step may keep following the bevel, and the
    // bevel type stays hidden from the rimless call.
    for (int style : {0, 5})
        right.UpdateFieldVisibility(style);
    EXPECT_EQ(right.ShelfPostion.Type.GetId(), NJob::NBevel::POSITION_BEVEL);
    EXPECT_FALSE(right.BevelPosition.Type.mVisible);
}

TEST_F(Lens, ClearLensForANewJob)
{
    // The values set here differ from those of a new lens, so that a field the clearing misses
    // shows up below.
    right.Manufacturer.SetValue("Maker");
    right.Type.SetValue(4);
    right.FrontCurve.BaseCurve.SetValue(6.0);
    right.BackCurve.BaseCurve.SetValue(4.0);
    right.Thickness.SetValue(2.0);
    right.Diameter.SetValue(70.0);
    right.ZOffset.SetValue(1.0);
    right.TIND.SetValue(1.6);
    right.LMATID.SetValue(12);
    right.BlockMethodList.GoToID(7, NListParam::CHANGE_SELECTED);
    right.Material.SetEnabled(false);
    right.ShelfPostion.HeightAll.SetValue(2.0);
    JobTest::AddCircle(right.EdgeShape, 25.0, 36);
    right.EdgeShape.Recalculate();
    // Written after Recalculate, so B holds 50 whatever the recalculation made of it, and the
    // clearing has to reset it separately from the points.
    right.EdgeShape.B.SetValue(50.0);
    // This also sets the decentration entry to 5 inwards, which the clearing must take back
    // together with the field.
    right.FCOCIN.SetValue(5.0);
    right.SetChemBackupData();

    right.ClearLens();

    EXPECT_EQ(right.Manufacturer.GetValue(), "");
    EXPECT_EQ(right.Type.GetValue(), 0);
    EXPECT_DOUBLE_EQ(right.FCOCIN.GetValue(), 0.0);
    EXPECT_DOUBLE_EQ(right.Decentration.InOut.GetValue(), 0.0);
    EXPECT_EQ(right.Decentration.XDir.GetId(), NLensDecentration::DIR_IN);
    // Cleared does not mean zero everywhere: this index returns to 1.53 and the material id to -1.
    EXPECT_DOUBLE_EQ(right.TIND.GetValue(), 1.53);
    EXPECT_EQ(right.LMATID.GetValue(), -1);
    EXPECT_EQ(right.DCSLType.GetId(), 1);
    EXPECT_EQ(right.BlockMethodList.GetId(), 1);
    EXPECT_TRUE(right.Material.mEnabled);
    EXPECT_EQ(right.EdgeShape.GetNumPoints(), 0);
    EXPECT_DOUBLE_EQ(right.EdgeShape.mBoxWidth, 0.0);
    EXPECT_DOUBLE_EQ(right.EdgeShape.B.GetValue(), 0.0);
    // Without values the curves are invalid again, as on a new lens, so an old job's curves cannot
    // pass for those of the next.
    EXPECT_FALSE(right.FrontCurve.BaseCurve.IsValid());
    EXPECT_FALSE(right.BackCurve.BaseCurve.IsValid());
    // Emptied: the optional sizes stay valid, the Z offset does not.
    EXPECT_TRUE(right.Thickness.IsEmpty());
    EXPECT_TRUE(right.Thickness.IsValid());
    EXPECT_TRUE(right.Diameter.IsEmpty());
    EXPECT_FALSE(right.ZOffset.IsValid());
    // The height of 2.0 given above must be forgotten, otherwise the next job would start with a
    // step.
    EXPECT_FALSE(right.ShelfPostion.HasHeight());
    EXPECT_EQ(right.BevelPosition.Type.GetId(), NJob::NBevel::POSITION_AUTOMATIC);
    EXPECT_FALSE(right.DownloadingFromJob.GetValue());
}

TEST_F(Lens, StepBevelBuildsFromTheLensEdge)
{
    JobTest::AddCircle(right.EdgeShape, 25.0, 72);
    right.ShelfPostion.HeightAll.SetValue(1.0);
    // With the reference 'F' the call produces no shape, even though edge and height are present.
    right.ShelfPostion.LensSideReference.SetValue('F');
    right.ShelfPostion.CreateStepBevelFromEdge(0.0, 0.0);
    EXPECT_EQ(right.ShelfShape.GetNumPoints(), 0);

    right.ShelfPostion.LensSideReference.SetValue('R');
    right.ShelfPostion.CreateStepBevelFromEdge(0.0, 0.0);
    // The shape must have more points than the 72 of the edge. The assertion also keeps the loop
    // below from passing on an empty shape.
    ASSERT_GT(right.ShelfShape.GetNumPoints(), 72);
    // A height of 1 moves the step inwards from the edge radius: 25 - 1 = 24. The tolerance leaves
    // room for points that are not exactly on the circle.
    for (int i = 0; i < right.ShelfShape.GetNumPoints(); ++i)
        EXPECT_NEAR(right.ShelfShape[i].R.GetValue(), 24.0, 0.1) << i;
}
