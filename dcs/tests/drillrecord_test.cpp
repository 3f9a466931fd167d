/*
 * Checks how DRILLE and DRILLS records become drill features of the right and left eye, and how
 * those features turn back into records. Drills holds one job: Read sends a line through the job
 * reader and adds to what earlier lines left, and Upload writes the features of both eyes as text
 * lines. The tests read lines, then look at the features directly or compare the uploaded text.
 * Much of it turns on mirroring: a record for both sides is stored as given for the right eye and
 * mirrored for the left, and the upload joins such a pair again.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DcsJobSupport.h"
#include "DcsTestSupport.h"
#include "NDcsPacket.h"
#include "NDcsRecordDRILLE.h"
#include "NDcsRecordDRILLS.h"
#include "NDrill.h"
#include "NSideDrill.h"

using namespace DcsTest;
using NJob::NDrillFeature;

namespace
{
// A right and a left edge trace (a circle of 25 mm) for the features to refer to.
struct Drills
{
    // The point count is set before the storage is allocated, and the storage before a point is
    // written. 36 points at 10 degree steps run from 0 to 350 degrees, one full turn without a
    // repeated point.
    Drills()
    {
        for (Eye* eye : {&job.right, &job.left})
        {
            eye->edgeTrace.NumPoints.SetValue(36);
            eye->edgeTrace.AllocateStorage();
            for (int i = 0; i < 36; ++i)
            {
                eye->edgeTrace[i].A.SetDegrees(i * 10.0);
                eye->edgeTrace[i].R.SetValue(25.0);
            }
        }
    }

    // Reads the record as the download dispatches it by its side.
    void Read(const std::string& line)
    {
        // Each call has its own packet, while the job stays. Two calls therefore add two features
        // and do not replace the first.
        NDcsPacket packet;
        packet.addRecord(new NDcsRecord(line));
        ReadJob(packet, job);
    }

    // DRILLE lines come before DRILLS lines, whatever order they were read in. The expected lists
    // rely on this order.
    std::vector<std::string> Upload()
    {
        NDcsPacket packet;
        WriteSides<NDcsRecordDRILLE>(packet, "DRILLE", job.right.drill, job.left.drill);
        WriteSides<NDcsRecordDRILLS>(packet, "DRILLS", job.right.sideDrill, job.left.sideDrill);
        return Lines(packet);
    }

    Job job;
};

// EXPECT_EQ lets the test run on after a wrong size, so the element is fetched with at(), which
// throws on an empty list where an index would read past its end.
const NDrillFeature& Only(const NJob::NDrill& drill)
{
    EXPECT_EQ(drill.mFeatures.size(), 1u);
    return *drill.mFeatures.at(0);
}
} // namespace

TEST(DrillReadTest, ShortRecordIsACentredThroughHole)
{
    Drills d;
    // Only side, reference, start and diameter are given. The rest takes defaults: the end falls
    // back to the start (10, 5), depth 0 means through, and the mode is front.
    d.Read("DRILLE=R;C;10;5;2.5");
    const NDrillFeature& f = Only(d.job.right.drill);
    EXPECT_TRUE(d.job.left.drill.mFeatures.empty());
    EXPECT_EQ(f.Type.GetId(), NDrillFeature::TYPE_HOLE);
    EXPECT_EQ(f.CoordSystem.GetId(), NDrillFeature::COORD_CENTER);
    EXPECT_EQ(f.Side.GetId(), NDrillFeature::SIDE_NONE);
    EXPECT_DOUBLE_EQ(f.StartX.GetValue(), 10.0);
    EXPECT_DOUBLE_EQ(f.StartY.GetValue(), 5.0);
    EXPECT_DOUBLE_EQ(f.EndX.GetValue(), 10.0);
    EXPECT_DOUBLE_EQ(f.EndY.GetValue(), 5.0);
    EXPECT_DOUBLE_EQ(f.Diameter.GetValue(), 2.5);
    EXPECT_DOUBLE_EQ(f.Depth.GetValue(), 0.0);
    EXPECT_EQ(f.UIDepthType.GetId(), NDrillFeature::DEPTH_THROUGH);
    EXPECT_EQ(f.AngleMode.GetId(), NDrillFeature::ANGLE_MODE_FRONT);
    EXPECT_DOUBLE_EQ(f.Angle.GetDegrees(), 0.0);
    EXPECT_DOUBLE_EQ(f.mReserveNumber1, 0.0);
    EXPECT_DOUBLE_EQ(f.mReserveNumber2, 0.0);
    EXPECT_EQ(f.mReserveText, "?");
    EXPECT_EQ(f.mReserveInteger, 0);
    EXPECT_EQ(f.DrillTag.GetValue(), 0);
    EXPECT_FALSE(f.Linked.GetValue());
    EXPECT_EQ(d.job.right.drill.NumFeatures.GetValue(), 1);
}

TEST(DrillReadTest, FieldsChooseShapeReferenceEndsAndDepth)
{
    // Each row is a line and the feature it must give. The eighth field is the depth: 1.5 removes
    // that much, -1.5 leaves that much, and the entry value is 1.5 in both cases. The ninth field
    // is the shape: 2 gives a rectangle, while 1 gives a hole or, when the end differs from the
    // start, a slot. A lone T sets neither reference system nor side, and an unknown diameter
    // becomes 1.
    const struct
    {
        const char* line;
        int type, system, side;
        double endX, endY, diameter, depth, entry;
        int depthType, mode;
    } cases[] = {
        {"DRILLE=R;BN;10;5;?", NDrillFeature::TYPE_HOLE, NDrillFeature::COORD_BOX, NDrillFeature::SIDE_NASAL, 10, 5,
         1.0, 0, 0, NDrillFeature::DEPTH_THROUGH, NDrillFeature::ANGLE_MODE_FRONT},
        {"DRILLE=R;ET;10;5;1;10;5;0;2", NDrillFeature::TYPE_RECT, NDrillFeature::COORD_EDGE,
         NDrillFeature::SIDE_TEMPORAL, 10, 5, 1.0, 0, 0, NDrillFeature::DEPTH_THROUGH, NDrillFeature::ANGLE_MODE_FRONT},
        {"DRILLE=R;CN;10;5;1;10;9;1.5", NDrillFeature::TYPE_SLOT, NDrillFeature::COORD_CENTER,
         NDrillFeature::SIDE_NASAL, 10, 9, 1.0, 1.5, 1.5, NDrillFeature::DEPTH_REMOVE, NDrillFeature::ANGLE_MODE_FRONT},
        {"DRILLE=R;T;10;5;1;12;5;-1.5;1;A", NDrillFeature::TYPE_SLOT, NDrillFeature::COORD_NONE,
         NDrillFeature::SIDE_NONE, 12, 5, 1.0, -1.5, 1.5, NDrillFeature::DEPTH_REMAIN, NDrillFeature::ANGLE_MODE_ANGLE},
        {"DRILLE=R;B;10;5;1;?;?;0;1;B", NDrillFeature::TYPE_HOLE, NDrillFeature::COORD_BOX, NDrillFeature::SIDE_NONE,
         10, 5, 1.0, 0, 0, NDrillFeature::DEPTH_THROUGH, NDrillFeature::ANGLE_MODE_BACK},
        // In centre values an end of 0 is no end; in box values it is one.
        {"DRILLE=R;C;10;5;1;0;0", NDrillFeature::TYPE_SLOT, NDrillFeature::COORD_CENTER, NDrillFeature::SIDE_NONE, 10,
         5, 1.0, 0, 0, NDrillFeature::DEPTH_THROUGH, NDrillFeature::ANGLE_MODE_FRONT},
        {"DRILLE=R;B;10;5;1;0;0", NDrillFeature::TYPE_SLOT, NDrillFeature::COORD_BOX, NDrillFeature::SIDE_NONE, 0, 0,
         1.0, 0, 0, NDrillFeature::DEPTH_THROUGH, NDrillFeature::ANGLE_MODE_FRONT},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        // A fresh job for each row, as Only expects exactly one feature.
        Drills d;
        d.Read(c.line);
        const NDrillFeature& f = Only(d.job.right.drill);
        EXPECT_EQ(f.Type.GetId(), c.type);
        EXPECT_EQ(f.CoordSystem.GetId(), c.system);
        EXPECT_EQ(f.Side.GetId(), c.side);
        EXPECT_DOUBLE_EQ(f.EndX.GetValue(), c.endX);
        EXPECT_DOUBLE_EQ(f.EndY.GetValue(), c.endY);
        EXPECT_DOUBLE_EQ(f.Diameter.GetValue(), c.diameter);
        EXPECT_DOUBLE_EQ(f.Depth.GetValue(), c.depth);
        EXPECT_DOUBLE_EQ(f.UIDepthEntry.GetValue(), c.entry);
        EXPECT_EQ(f.UIDepthType.GetId(), c.depthType);
        EXPECT_EQ(f.AngleMode.GetId(), c.mode);
    }
}

TEST(DrillReadTest, ReserveValuesAndTag)
{
    Drills d;
    // All seventeen fields are filled here. The angle is the eleventh, two numbers, a text and an
    // integer follow from the thirteenth on, and the tag is the last.
    d.Read("DRILLE=R;C;1;2;1;1;2;0;1;A;12.5;x;0.25;-3;note;7;2");
    const NDrillFeature& f = Only(d.job.right.drill);
    EXPECT_DOUBLE_EQ(f.Angle.GetDegrees(), 12.5);
    EXPECT_DOUBLE_EQ(f.mReserveNumber1, 0.25);
    EXPECT_DOUBLE_EQ(f.mReserveNumber2, -3.0);
    EXPECT_EQ(f.mReserveText, "note");
    EXPECT_EQ(f.mReserveInteger, 7);
    EXPECT_EQ(f.DrillTag.GetValue(), 2);
}

TEST(DrillReadTest, SidesOfTheRecord)
{
    Drills d;
    // A B record adds one feature to each eye and marks both as linked, an L record adds to the
    // left eye alone, and the unknown side X adds nothing. That makes one feature on the right and
    // two on the left.
    d.Read("DRILLE=B;C;10;5;2");
    d.Read("DRILLE=L;B;3;4;1");
    d.Read("DRILLE=X;C;10;5;2");
    ASSERT_EQ(d.job.right.drill.mFeatures.size(), 1u);
    ASSERT_EQ(d.job.left.drill.mFeatures.size(), 2u);
    EXPECT_TRUE(d.job.right.drill.mFeatures[0]->Linked.GetValue());
    EXPECT_DOUBLE_EQ(d.job.right.drill.mFeatures[0]->StartX.GetValue(), 10.0);
    // The left eye gets the mirror image: centre X values change sign.
    EXPECT_TRUE(d.job.left.drill.mFeatures[0]->Linked.GetValue());
    EXPECT_DOUBLE_EQ(d.job.left.drill.mFeatures[0]->StartX.GetValue(), -10.0);
    EXPECT_FALSE(d.job.left.drill.mFeatures[1]->Linked.GetValue());
    EXPECT_DOUBLE_EQ(d.job.left.drill.mFeatures[1]->StartX.GetValue(), 3.0);
}

TEST(DrillReadTest, RecordsWithoutSideReferenceOrStartAddNothing)
{
    // In turn: no start Y, no reference, an empty start X, no side, and no fields at all. Parse is
    // called directly, so it is the record itself that must turn these down and not the code that
    // dispatches it.
    for (const char* line : {"DRILLE=R;C;10", "DRILLE=R;?;10;5", "DRILLE=R;C;;5", "DRILLE=?;C;10;5", "DRILLE="})
    {
        SCOPED_TRACE(line);
        NJob::NDrill right(nullptr);
        NJob::NDrill left(nullptr);
        NDcsRecordDRILLE(line).Parse(&right, &left, false);
        EXPECT_TRUE(right.mFeatures.empty());
        EXPECT_TRUE(left.mFeatures.empty());
    }
}

// The drill copies a value as read, an out-of-range one as its default; the feature
// must still show it as invalid, or a hole the host placed off the lens would be
// drilled at the centre.
TEST(DrillReadTest, ValuesOutOfRangeStayInvalid)
{
    Drills d;
    // Start X 60, diameter 9 and depth -20 are out of range while start Y 5 is not. Both eyes are
    // checked, so the mirrored copy must keep the invalid state too.
    d.Read("DRILLE=B;C;60;5;9;10;5;-20");
    for (const NJob::NDrill* drill : {&d.job.right.drill, &d.job.left.drill})
    {
        const NDrillFeature& f = Only(*drill);
        EXPECT_FALSE(f.StartX.IsValid());
        EXPECT_TRUE(f.StartY.IsValid());
        EXPECT_FALSE(f.Diameter.IsValid());
        EXPECT_FALSE(f.Depth.IsValid());
        EXPECT_FALSE(f.UIDepthEntry.IsValid());
        // Diameter and depth are invalid as well, but the check reports the start X.
        EXPECT_EQ(ThrownId([&] { f.GetValidCheck().Run(NDrillFeature::JOB_DOWNLOAD_CHECK_MASK); }),
                  "NDrillFeature/ERR_START_X_INVALID");
    }
}

TEST(DrillUploadTest, MirroredFeaturesTravelAsOneRecord)
{
    Drills d;
    // The first two lines are mirror images, (10, 5) and (-10, 5), so they leave as one B record
    // with the values of the right eye. The other two differ in more than the sign of X and stay
    // apart. The right eye's record is written before the left one, although it was read later.
    d.Read("DRILLE=R;C;10;5;2.5");
    d.Read("DRILLE=L;C;-10;5;2.5");
    d.Read("DRILLE=L;ET;2;4;1;2;4;-0.8;1;B;0;;;;;;2");
    d.Read("DRILLE=R;BN;3;-2;1.2;6;-2;1.5;2;A;12.5;;;;;;1");
    EXPECT_EQ(d.Upload(), (std::vector<std::string>{
                              "DRILLE=B;C;10;5;2.5;10;5;0;1;F;0;;;;;;0",
                              "DRILLE=R;BN;3;-2;1.2;6;-2;1.5;2;A;12.5;;;;;;1",
                              "DRILLE=L;ET;2;4;1;2;4;-0.8;1;B;0;;;;;;2",
                          }));
}

TEST(DrillUploadTest, CountAboveTheListIsReported)
{
    Drills d;
    d.Read("DRILLE=R;C;10;5;2.5");
    // The count claims two features while the list holds one. The upload must stop with an error
    // and not read a second one.
    d.job.right.drill.NumFeatures.SetValue(2);
    EXPECT_EQ(ThrownId([&] { d.Upload(); }), "NDrill/ERR_DRILL_FEATURE_OUT_OF_RANGE");
}

TEST(SideDrillTest, RecordsReadAndWrite)
{
    Drills d;
    // For the left eye the angles are taken from 180: 80 becomes 100 and 85 becomes 95. The
    // rotational angle 10 changes sign, while the lateral angle 5 and the distances stay as they
    // are.
    d.Read("DRILLS=B;1;80;2;85;2.5;1.2;3;5;10");
    d.Read("DRILLS=R;2;250;2;260;2;1;1;0;0");
    // This line has no lateral angle and the next one lacks its last field. Neither adds a
    // feature, which leaves two on the right and one on the left.
    d.Read("DRILLS=R;1;90;2;90;2;1;3;?;0");
    d.Read("DRILLS=L;1;90;2;90;2;1;3;0");
    ASSERT_EQ(d.job.right.sideDrill.mFeatures.size(), 2u);
    ASSERT_EQ(d.job.left.sideDrill.mFeatures.size(), 1u);
    const NJob::NSideDrillFeature& mirrored = *d.job.left.sideDrill.mFeatures[0];
    EXPECT_NEAR(mirrored.StartAngle.GetDegrees(), 100.0, 1e-9);
    EXPECT_NEAR(mirrored.EndAngle.GetDegrees(), 95.0, 1e-9);
    EXPECT_NEAR(mirrored.RotationalAngle.GetDegrees(), -10.0, 1e-9);
    EXPECT_NEAR(mirrored.LateralAngle.GetDegrees(), 5.0, 1e-9);
    EXPECT_DOUBLE_EQ(mirrored.EndDistance.GetValue(), 2.5);

    // The mirrored pair is joined into one B record again. Distances are written with six
    // decimals, angles without.
    EXPECT_EQ(d.Upload(), (std::vector<std::string>{
                              "DRILLS=B;1;80;2.000000;85;2.500000;1.200000;3.000000;5;10",
                              "DRILLS=R;2;250;2.000000;260;2.000000;1.000000;1.000000;0;0",
                          }));
}

TEST(SideDrillTest, ValuesOutOfRangeStayInvalid)
{
    Drills d;
    // The start distance 60 and the rotational angle 100 are out of range. The end distance 2 in
    // the same record must stay valid.
    d.Read("DRILLS=B;1;80;60;85;2;1;3;5;100");
    for (const NJob::NSideDrill* sideDrill : {&d.job.right.sideDrill, &d.job.left.sideDrill})
    {
        ASSERT_EQ(sideDrill->mFeatures.size(), 1u);
        EXPECT_FALSE(sideDrill->mFeatures[0]->StartDistance.IsValid());
        EXPECT_FALSE(sideDrill->mFeatures[0]->RotationalAngle.IsValid());
        EXPECT_TRUE(sideDrill->mFeatures[0]->EndDistance.IsValid());
    }
}
