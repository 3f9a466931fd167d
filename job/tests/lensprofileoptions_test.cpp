/*
 * Builds a fresh set of lens profile options in each test and checks its tree, panel attributes,
 * defaults and limits. The root holds size adjustments of its own and lists some of the option
 * groups as children; other groups are members of the object but have no parent. That difference
 * has an effect: a change inside the tree raises the root's changed flag, while a change in a
 * group outside it does not. Values beyond a limit are kept as invalid and read back as the
 * default.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "JobTestSupport.h"
#include "NLensProfileOptions.h"

using JobTest::ParamNames;
using NEdgeProfile::NLensProfileOptions;

namespace
{
// Radians in one degree; the angle options store radians although their unit is degrees.
const double DEG = M_PI / 180.0;
} // namespace

TEST(LensProfileOptions, RootListsItsThreeAdjustmentsAndFourChildGroups)
{
    NLensProfileOptions options;
    EXPECT_EQ(options.GetName(), "root");
    EXPECT_EQ(options.mDisplayLabel, "LensProfile");
    EXPECT_EQ(options.GetParent(), nullptr);
    // Names are compared in order, so adding or moving a parameter of the root fails here.
    EXPECT_EQ(ParamNames(options.mParameters),
              (std::vector<std::string>{"TraceSizeAdjustment", "FrameEdgeTraceSizeAdj.", "FrameShelfTraceSizeAdj."}));

    std::vector<std::string> children;
    for (const NUtils::NParamGroup* group : options.mChildGroups)
        children.push_back(group->GetName());
    EXPECT_EQ(children, (std::vector<std::string>{"Bevel", "Rimless", "Groove", "BackSB"}));
    // Shelf, FrontSB and Drill can be reached as members but are not attached to the root, which
    // is why the list above leaves them out.
    EXPECT_EQ(options.Shelf.GetParent(), nullptr);
    EXPECT_EQ(options.FrontSB.GetParent(), nullptr);
    EXPECT_EQ(options.Drill.GetParent(), nullptr);
    EXPECT_EQ(options.Drill.GetName(), "Drill");
    // The drill group has a name but no options.
    EXPECT_TRUE(options.Drill.mParameters.empty());
}

TEST(LensProfileOptions, OnlyTreeParametersRaiseTheRootsChangedFlag)
{
    NLensProfileOptions options;
    // Lowered by hand so that whatever construction did to the flag cannot influence the result.
    options.mChanged = false;
    // Both values differ from their defaults of 40 degrees and 1.0, so these are real changes; the
    // root misses them because the groups have no parent.
    options.Shelf.MaxTiltShelf.SetDegrees(20.0);
    options.FrontSB.MinSBEdgeBevel.SetValue(2.0);
    EXPECT_FALSE(options.mChanged);
    // The same option with the same value as in FrontSB, but this group is a child of the root, so
    // the change is passed up.
    options.BackSB.MinSBEdgeBevel.SetValue(2.0);
    EXPECT_TRUE(options.mChanged);
    // Lowered again so that the bevel change has to raise the flag on its own.
    options.mChanged = false;
    options.Bevel.BevelFrontMin.SetValue(1.0);
    EXPECT_TRUE(options.mChanged);
}

TEST(LensProfileOptions, AdjustmentsPanelAttributes)
{
    NLensProfileOptions options;
    struct Case
    {
        const NUIDoubleParam* param;
        const char* label;
        bool visible;
    };
    // The third adjustment is hidden from the panel but shares the unit, default and limits of the
    // other two.
    const Case cases[] = {{&options.TraceSizeAdjustment, "Trace Size Adj", true},
                          {&options.FrameEdgeTraceSizeAdj, "Frame Edge Trace Size Adj", true},
                          {&options.FrameShelfTraceSizeAdj, "", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.param->GetName());
        EXPECT_EQ(c.param->GetUILabel(), c.label);
        EXPECT_EQ(c.param->mVisible, c.visible);
        EXPECT_EQ(c.param->mUnit, NUIParam::UNIT_MM);
        EXPECT_DOUBLE_EQ(c.param->GetValue(), 0.0);
        // The range is symmetric around the default of 0, so a trace can be made smaller or larger
        // by up to 5 mm.
        EXPECT_DOUBLE_EQ(c.param->GetMinValue(), -5.0);
        EXPECT_DOUBLE_EQ(c.param->GetMaxValue(), 5.0);
    }
}

// Value, default and limits of every double option; a value beyond a limit is
// invalid and reads as the default.
TEST(LensProfileOptions, DoubleValuesDefaultsAndLimits)
{
    NLensProfileOptions options;
    struct Case
    {
        // Not const, because the loop also writes a value to each parameter.
        NUIDoubleParam* param;
        double value, min, max;
        const char* label;
    };
    // The front and back step-bevel groups repeat the same three rows; a default changed in one
    // group but not the other shows up here.
    Case cases[] = {
        {&options.Bevel.BevelMinEdgeThick, 3.0, 0.0, 6.0, "Bevel Min Edge Thick"},
        {&options.Bevel.BevelFrontMin, 0.25, 0.0, 5.0, "Bevel Front Min"},
        {&options.Bevel.BevelBackMin, 0.25, 0.0, 5.0, "Bevel Back Min"},
        {&options.Groove.GrooveMinEdgeThick, 1.0, 0.0, 6.0, "Groove Min Edge Thick"},
        {&options.Groove.GrooveThinEdge, 2.0, 0.0, 30.0, "Groove Thin Edge"},
        {&options.FrontSB.MinSBEdgeBevel, 1.0, 0.0, 30.0, "Min SB Edge Bevel"},
        {&options.FrontSB.MinSBEdgeRimless, 1.5, 0.0, 30.0, "Min SB Edge Rimless"},
        {&options.FrontSB.MinSBEdgeGroove, 1.6, 0.0, 30.0, "Min SB Edge Groove"},
        {&options.BackSB.MinSBEdgeBevel, 1.0, 0.0, 30.0, "Min SB Edge Bevel"},
        {&options.BackSB.MinSBEdgeRimless, 1.5, 0.0, 30.0, "Min SB Edge Rimless"},
        {&options.BackSB.MinSBEdgeGroove, 1.6, 0.0, 30.0, "Min SB Edge Groove"},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.param->GetName());
        EXPECT_DOUBLE_EQ(c.param->GetValue(), c.value);
        // The current value and the default are checked apart: a new object must start at its
        // defaults.
        EXPECT_DOUBLE_EQ(c.param->GetDefaultValue(), c.value);
        EXPECT_DOUBLE_EQ(c.param->GetMinValue(), c.min);
        EXPECT_DOUBLE_EQ(c.param->GetMaxValue(), c.max);
        EXPECT_EQ(c.param->GetUILabel(), c.label);
        EXPECT_EQ(c.param->mUnit, NUIParam::UNIT_MM);
        EXPECT_TRUE(c.param->mVisible);
        // Half a millimetre above the maximum, for example 6.5 for a limit of 6.
        c.param->SetValue(c.max + 0.5);
        EXPECT_FALSE(c.param->IsValid());
        // An invalid value is not clamped to the limit: after 6.5 the bevel edge thickness reads
        // 3.0, not 6.0. Code that needs to notice the bad entry has to ask IsValid.
        EXPECT_DOUBLE_EQ(c.param->GetValue(), c.value);
    }
}

TEST(LensProfileOptions, GroupsHoldTheirParametersInOrder)
{
    NLensProfileOptions options;
    EXPECT_EQ(ParamNames(options.Bevel.mParameters),
              (std::vector<std::string>{"CenterIfThinBevel", "BevelMinEdgeThick", "BevelFrontMin", "BevelBackMin"}));
    EXPECT_EQ(ParamNames(options.Rimless.mParameters), (std::vector<std::string>{"TimeBtwPoints", "SmoothingPasses"}));
    EXPECT_EQ(ParamNames(options.Groove.mParameters),
              (std::vector<std::string>{"CenterIfThinGroove", "GrooveMinEdgeThick", "GrooveThinEdge"}));
    EXPECT_EQ(ParamNames(options.Shelf.mParameters), (std::vector<std::string>{"MaxTiltShelf"}));
    // The tilt is not part of either step-bevel group.
    const std::vector<std::string> sb{"MinSBEdgeBevel", "MinSBEdgeRimless", "MinSBEdgeGroove"};
    // One list serves both groups, so they must hold the same options in the same order. TiltAngle
    // is a member of each but is not registered.
    EXPECT_EQ(ParamNames(options.FrontSB.mParameters), sb);
    EXPECT_EQ(ParamNames(options.BackSB.mParameters), sb);
    EXPECT_EQ(options.FrontSB.GetName(), "FrontSB");
    EXPECT_EQ(options.BackSB.GetName(), "BackSB");
}

TEST(LensProfileOptions, BooleanIntegerAndAngleOptions)
{
    NLensProfileOptions options;
    EXPECT_TRUE(options.Bevel.CenterIfThinBevel.GetValue());
    EXPECT_EQ(options.Bevel.CenterIfThinBevel.GetUILabel(), "Center Bevel If Thin");
    EXPECT_TRUE(options.Groove.CenterIfThinGroove.GetValue());
    EXPECT_EQ(options.Groove.CenterIfThinGroove.GetUILabel(), "Center Groove If Thin");

    // The default of 10 lies close to the lower limit of 5, so the test below goes under the range
    // instead of over it.
    EXPECT_EQ(options.Rimless.TimeBtwPoints.GetValue(), 10);
    EXPECT_EQ(options.Rimless.TimeBtwPoints.GetMinValue(), 5);
    EXPECT_EQ(options.Rimless.TimeBtwPoints.GetMaxValue(), 100);
    EXPECT_EQ(options.Rimless.TimeBtwPoints.GetUILabel(), "Time Btw Pts");
    EXPECT_EQ(options.Rimless.SmoothingPasses.GetValue(), 0);
    EXPECT_EQ(options.Rimless.SmoothingPasses.GetMaxValue(), 1000);
    EXPECT_EQ(options.Rimless.SmoothingPasses.GetUILabel(), "Smoothing Passes");
    // 4 is one below the minimum: the parameter becomes invalid and reads as its default of 10.
    options.Rimless.TimeBtwPoints.SetValue(4);
    EXPECT_FALSE(options.Rimless.TimeBtwPoints.IsValid());
    EXPECT_EQ(options.Rimless.TimeBtwPoints.GetValue(), 10);

    const NUIAngleParam& tilt = options.Shelf.MaxTiltShelf;
    // 40 degrees times pi / 180 is about 0.698 radians. The default equals the maximum, so this
    // tilt can only be lowered.
    EXPECT_NEAR(tilt.GetValue(), 0.6981317007977318, 1e-15);
    EXPECT_NEAR(tilt.GetDegrees(), 40.0, 1e-12);
    EXPECT_NEAR(tilt.GetMaxValue(), 40.0 * DEG, 1e-15);
    EXPECT_DOUBLE_EQ(tilt.GetMinValue(), 0.0);
    EXPECT_EQ(tilt.GetUILabel(), "MaxTiltShelf");
    EXPECT_EQ(tilt.mUnit, NUIParam::UNIT_DEGREE);

    // The casts give both pointers the common base type, which the braced list needs to have a
    // single element type.
    for (const NEdgeProfile::NSBOptions* sb : {static_cast<NEdgeProfile::NSBOptions*>(&options.FrontSB),
                                               static_cast<NEdgeProfile::NSBOptions*>(&options.BackSB)})
    {
        EXPECT_DOUBLE_EQ(sb->TiltAngle.GetValue(), 0.0);
        // The upper limit is pi / 2, which is 90 degrees, and the default is no tilt.
        EXPECT_NEAR(sb->TiltAngle.GetMaxValue(), 1.5707963267948966, 1e-15);
        EXPECT_EQ(sb->TiltAngle.GetUILabel(), "TiltAngle");
        EXPECT_EQ(sb->TiltAngle.mUnit, NUIParam::UNIT_DEGREE);
    }
}
