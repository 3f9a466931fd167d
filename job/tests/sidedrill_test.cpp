/*
 * Checks drill features both on their own and inside the NSideDrill that holds them. A feature
 * keeps its values as parameters in a named group, and a drill keeps three things that must agree:
 * the feature list, the NumFeatures parameter and the child groups. Features reach a drill by
 * InsertFeature, which takes values from a source feature, or by AllocateStorage, which works from
 * the count already set in NumFeatures. Failures are compared by error id through ThrownId.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "JobTestSupport.h"
#include "NSetupGroup.h"
#include "NShape.h"
#include "NSideDrill.h"
#include "NSideDrillFeature.h"

using JobTest::ChildNames;
using JobTest::ParamNames;
using JobTest::Rad;
using JobTest::ThrownId;
using NJob::NSideDrill;
using NJob::NSideDrillFeature;

namespace
{
// Gives all nine parameters distinct values that differ from a new feature's, so a flip, insert or
// copy that drops or swaps one can be noticed.
void Fill(NSideDrillFeature& feature)
{
    feature.Type.GoToID(NSideDrillFeature::TYPE_RECT, NListParam::CHANGE_SELECTED);
    feature.StartAngle.SetDegrees(30.0);
    feature.StartDistance.SetValue(2.0);
    feature.EndAngle.SetDegrees(60.0);
    feature.EndDistance.SetValue(3.0);
    feature.Diameter.SetValue(1.5);
    feature.Depth.SetValue(4.0);
    feature.LateralAngle.SetDegrees(5.0);
    feature.RotationalAngle.SetDegrees(10.0);
}
} // namespace

TEST(SideDrill, NewFeatureParametersAndChecks)
{
    NSetupGroup parent("SideDrill");
    NSideDrillFeature feature("Feature0", &parent);
    EXPECT_EQ(ChildNames(parent), std::vector<std::string>{"Feature0"});
    EXPECT_EQ(ParamNames(feature.GetGroup()->mParams),
              (std::vector<std::string>{"Type", "StartAngle", "StartDistance", "EndAngle", "EndDistance", "Diameter",
                                        "Depth", "LateralAngle", "RotationalAngle"}));
    EXPECT_EQ(feature.Type.GetId(), NSideDrillFeature::TYPE_NONE);
    EXPECT_EQ(feature.Type.GetListItem(1)->GetLabel(), "Hole/Slot");
    EXPECT_EQ(ThrownId([&] { feature.GetValidCheck().Run(4); }), "");
    // Depth is the one value changed between the two runs, so the second result can only come from
    // it.
    feature.Depth.SetValue(11.0);
    EXPECT_EQ(ThrownId([&] { feature.GetValidCheck().Run(4); }), "NSideDrillFeature/ERR_DEPTH_INVALID");
}

TEST(SideDrill, FlipMirrorsTheAnglesForTheOtherEye)
{
    NSideDrillFeature feature("Feature0", nullptr);
    Fill(feature);
    // Start and end angles become 180 degrees minus themselves (30 to 150, 60 to 120) and the
    // rotational angle changes sign, while the lateral angle, distance and type stay.
    feature.FlipFeature();
    EXPECT_NEAR(feature.StartAngle.GetDegrees(), 150.0, 1e-9);
    EXPECT_NEAR(feature.EndAngle.GetDegrees(), 120.0, 1e-9);
    EXPECT_NEAR(feature.RotationalAngle.GetDegrees(), -10.0, 1e-9);
    EXPECT_NEAR(feature.LateralAngle.GetDegrees(), 5.0, 1e-9);
    EXPECT_DOUBLE_EQ(feature.StartDistance.GetValue(), 2.0);
    EXPECT_EQ(feature.Type.GetId(), NSideDrillFeature::TYPE_RECT);

    // -2 pi mirrors to 3 pi, beyond the range: the job check reports it.
    feature.StartAngle.SetRadians(-2.0 * JobTest::PI);
    feature.FlipFeature();
    // Read raw because the angle is now out of range, where GetValue need not return the stored
    // number.
    EXPECT_NEAR(feature.StartAngle.GetRawValue(), 3.0 * JobTest::PI, 1e-12);
    EXPECT_EQ(ThrownId([&] { feature.GetValidCheck().Run(4); }), "NSideDrillFeature/ERR_START_ANGLE_INVALID");
}

TEST(SideDrill, InsertCopyAndIndexErrors)
{
    NSetupGroup eye("RightEye");
    NJob::NShape edge("EdgeShape", nullptr);
    NSideDrill sideDrill(&eye);
    // Must be set before the inserts, since an inserted feature is expected to point at the
    // drill's shape. The pointer refers to a local declared ahead of the drill, so it outlives it.
    sideDrill.mShape = &edge;
    EXPECT_EQ(ChildNames(eye), std::vector<std::string>{"SideDrill"});

    NSideDrillFeature source("", nullptr);
    Fill(source);
    sideDrill.InsertFeature(0, source);
    // Inserting at 0 again moves the first feature to slot 1, yet the group names must still run
    // by position. The checks on slot 1 therefore also cover values that went through that shift.
    sideDrill.InsertFeature(0, source);
    EXPECT_EQ(sideDrill.NumFeatures.GetValue(), 2);
    EXPECT_EQ(ChildNames(*sideDrill.GetGroup()), (std::vector<std::string>{"Feature0", "Feature1"}));
    const NSideDrillFeature& added = *sideDrill.mFeatures[1];
    EXPECT_EQ(added.mShape, &edge);
    EXPECT_EQ(added.Type.GetId(), NSideDrillFeature::TYPE_RECT);
    EXPECT_NEAR(added.EndAngle.GetValue(), Rad(60.0), 1e-12);
    EXPECT_DOUBLE_EQ(added.EndDistance.GetValue(), 3.0);
    EXPECT_DOUBLE_EQ(added.Depth.GetValue(), 4.0);
    EXPECT_NEAR(added.RotationalAngle.GetValue(), Rad(10.0), 1e-12);

    {
        // The inner block destroys the copy before the child groups are counted. It shares the
        // name Feature1 with a listed feature, whose group must survive.
        const NSideDrillFeature copy = sideDrill[1];
        EXPECT_EQ(copy.GetGroup()->GetName(), "Feature1");
        EXPECT_NEAR(copy.StartAngle.GetValue(), Rad(30.0), 1e-12);
        EXPECT_DOUBLE_EQ(copy.Diameter.GetValue(), 1.5);
        EXPECT_EQ(copy.Type.GetId(), NSideDrillFeature::TYPE_RECT);
    }
    // The copy had no parent: both features are still listed.
    EXPECT_EQ(sideDrill.GetGroup()->mGroups.size(), 2u);

    // With two features the valid indexes are 0 and 1, so these are the nearest misses on either
    // side.
    for (int i : {-1, 2})
        EXPECT_EQ(ThrownId([&] { sideDrill[i]; }), "NSideDrill/ERR_DRILL_FEATURE_OUT_OF_RANGE");
}

// An out-of-range value is copied with its range state; the insert takes the value as read.
TEST(SideDrill, CopyKeepsInvalidValuesInsertReadsThemAsDefault)
{
    NSideDrillFeature source("", nullptr);
    // The setter stores 3 pi but marks it invalid. The copy keeps both facts, whereas the inserted
    // feature ends with a valid 0.0.
    source.StartAngle.SetRadians(3.0 * JobTest::PI);
    const NSideDrillFeature copy(source);
    EXPECT_FALSE(copy.StartAngle.IsValid());
    EXPECT_NEAR(copy.StartAngle.GetRawValue(), 3.0 * JobTest::PI, 1e-12);

    NSideDrill sideDrill(nullptr);
    sideDrill.InsertFeature(0, source);
    EXPECT_TRUE(sideDrill.mFeatures[0]->StartAngle.IsValid());
    EXPECT_DOUBLE_EQ(sideDrill.mFeatures[0]->StartAngle.GetValue(), 0.0);
}

TEST(SideDrill, AllocateStorageByCount)
{
    NSideDrill sideDrill(nullptr);
    NSideDrillFeature source("", nullptr);
    sideDrill.InsertFeature(0, source);

    // The count is set first because AllocateStorage reads it. Zero must remove the child groups
    // along with the features.
    sideDrill.NumFeatures.SetValue(0);
    sideDrill.AllocateStorage();
    EXPECT_TRUE(sideDrill.mFeatures.empty());
    EXPECT_EQ(sideDrill.NumFeatures.GetValue(), 0);
    EXPECT_TRUE(sideDrill.GetGroup()->mGroups.empty());

    sideDrill.NumFeatures.SetValue(2);
    sideDrill.AllocateStorage();
    EXPECT_EQ(ChildNames(*sideDrill.GetGroup()), (std::vector<std::string>{"Feature0", "Feature1"}));
    EXPECT_EQ(sideDrill.mFeatures[0]->mShape, nullptr);

    // A refused count must leave the drill consistent: the two features stay and NumFeatures
    // returns from 1001 to 2.
    sideDrill.NumFeatures.SetValue(1001);
    EXPECT_EQ(ThrownId([&] { sideDrill.AllocateStorage(); }), "NSideDrill/ERR_DRILL_TOO_MANY_FEATURES");
    EXPECT_EQ(sideDrill.mFeatures.size(), 2u);
    EXPECT_EQ(sideDrill.NumFeatures.GetValue(), 2);
}
