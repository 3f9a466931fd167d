/*
 * Checks how bevel data moves between record lines and job objects, in both directions. For
 * writing, the tests fill edge styles, position lists or edge angles, let the record class add its
 * records to an NDcsPacket and compare the packet's regenerated lines. For reading, a record is
 * built from a literal line, and its Read or Parse changes the objects passed in. The helpers
 * build segments and turn them into short texts, so a failed comparison prints whole lists. Each
 * test builds its own objects and shares no state with the others.
 */
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DCS2STR.h"
#include "DcsJobSupport.h"
#include "DcsTestSupport.h"
#include "NDcsPacket.h"
#include "NDcsRecordBEVA.h"
#include "NDcsRecordBEVEL.h"
#include "NDcsRecordBEVP.h"
#include "NDcsRecordLBEVEL.h"
#include "NEdgeAngle.h"
#include "NEdgeStyle.h"

using namespace DcsTest;

namespace
{
// Angles are given in degrees, while a "_BEVEL" record carries hundredths of a degree: 10.0 here
// is 1000 in the expected lines.
NJob::NEdgeStyleSegment Segment(int type, double start, double end)
{
    NJob::NEdgeStyleSegment segment("", nullptr);
    segment.Type.GoToID(type, NListParam::CHANGE_SELECTED);
    segment.StartAngle.SetDegrees(start);
    segment.EndAngle.SetDegrees(end);
    return segment;
}

// Writing goes through WriteSides, which gets both sides at once and so can pair their segments.
// The lines come back in packet order.
std::vector<std::string> UploadedStyles(const NJob::NEdgeStyle& right, const NJob::NEdgeStyle& left)
{
    NDcsPacket packet;
    WriteSides<NDcsRecordBEVEL>(packet, "_BEVEL", right, left);
    return Lines(packet);
}

// "type start-end" of each segment, in degrees.
std::vector<std::string> Segments(const NJob::NEdgeStyle& style)
{
    std::vector<std::string> texts;
    // Walks the list itself and not NumSegments, so the texts show what is stored; the count is
    // checked apart.
    for (const NJob::NEdgeStyleSegment* segment : style.mSegments)
        texts.push_back(std::to_string(segment->Type.GetId()) + " " +
                        DCS2STR<double>(segment->StartAngle.GetDegrees()) + "-" +
                        DCS2STR<double>(segment->EndAngle.GetDegrees()));
    return texts;
}

// Adds a segment whose start range and end range are each a single angle. The record's fields run
// start minimum, start maximum, end maximum, end minimum, so passing each value twice leaves no
// spread. Going through Parse means that the overlap check runs and its exception reaches the
// caller.
void AddEdgeAngleSegment(NJob::NEdgeAngle& edgeAngle, double startMin, double endMin)
{
    NDcsRecordLBEVEL record("_LBEVEL=R;" + DCS2STR<double>(startMin) + ";" + DCS2STR<double>(startMin) + ";" +
                            DCS2STR<double>(endMin) + ";" + DCS2STR<double>(endMin) + ";F;10");
    record.Parse('R', &edgeAngle);
}
} // namespace

TEST(BevelUploadTest, MirroredSegmentsTravelAsOneRecord)
{
    NJob::NEdgeStyle right(nullptr);
    NJob::NEdgeStyle left(nullptr);
    // A left segment mirrors a right one when its angles are 180 minus the other's, with start and
    // end swapped: 10 to 90 on the right gives 180 - 90 = 90 to 180 - 10 = 170 on the left. The
    // "B" record carries the right side's angles.
    right.InsertSegment(0, Segment(4, 10.0, 90.0));
    left.InsertSegment(0, Segment(4, 90.0, 170.0));
    EXPECT_EQ(UploadedStyles(right, left), (std::vector<std::string>{"_BEVEL=B;4;1000;9000"}));

    // A second right segment that mirrors the same left one pairs with it too.
    right.InsertSegment(0, Segment(4, 10.0, 90.0));
    EXPECT_EQ(UploadedStyles(right, left), (std::vector<std::string>{"_BEVEL=B;4;1000;9000", "_BEVEL=B;4;1000;9000"}));

    // One right segment mirroring two identical left ones: one "B" record per pair.
    NJob::NEdgeStyle one(nullptr);
    one.InsertSegment(0, Segment(4, 10.0, 90.0));
    left.InsertSegment(0, Segment(4, 90.0, 170.0));
    EXPECT_EQ(UploadedStyles(one, left), (std::vector<std::string>{"_BEVEL=B;4;1000;9000", "_BEVEL=B;4;1000;9000"}));

    // Unmatched segments go per side, after the pairs; a different type never pairs.
    NJob::NEdgeStyle other(nullptr);
    other.InsertSegment(0, Segment(2, 90.0, 170.0));
    other.InsertSegment(0, Segment(4, 90.0, 170.0));
    NJob::NEdgeStyle single(nullptr);
    single.InsertSegment(0, Segment(4, 10.0, 90.0));
    single.InsertSegment(0, Segment(3, -0.5, 12.345));
    // The type 4 pair comes first. The type 3 segment goes out as "R", with -0.5 as -50 and 12.345
    // as 1234. The type 2 segment goes out as "L" with its own angles, not mirrored, although they
    // equal those of the paired left segment.
    EXPECT_EQ(UploadedStyles(single, other),
              (std::vector<std::string>{"_BEVEL=B;4;1000;9000", "_BEVEL=R;3;-50;1234", "_BEVEL=L;2;9000;17000"}));
}

TEST(BevelUploadTest, CountAboveTheListIsReported)
{
    NJob::NEdgeStyle right(nullptr);
    NJob::NEdgeStyle left(nullptr);
    right.InsertSegment(0, Segment(4, 10.0, 90.0));
    // The list holds one segment while the count says two. The writer goes by the count, so it has
    // to report the absent second segment.
    right.NumSegments.SetValueWithoutNotify(2);
    EXPECT_EQ(ThrownId([&] { UploadedStyles(right, left); }), "NEdgeStyle/ERR_EDGE_STYLE_OUT_OF_RANGE");
}

TEST(BevelUploadTest, HundredthsAreCutTowardZero)
{
    // Cutting drops the rest: 12.345 is 1234.5 hundredths and gives 1234. On the negative side
    // -1234.9 gives -1234, where rounding down would give -1235.
    EXPECT_EQ(NDcsRecordBEVEL::HundredthsTowardZero(12.345), 1234);
    EXPECT_EQ(NDcsRecordBEVEL::HundredthsTowardZero(-0.5), -50);
    EXPECT_EQ(NDcsRecordBEVEL::HundredthsTowardZero(-12.349), -1234);
    // Degrees back from radians carry rounding noise that must not cost a hundredth.
    EXPECT_EQ(NDcsRecordBEVEL::HundredthsTowardZero(249.99999999999997), 25000);
    // A value too large for an int ends at INT_MAX; converting such a double directly is undefined
    // in C++.
    EXPECT_EQ(NDcsRecordBEVEL::HundredthsTowardZero(1e300), INT_MAX);
}

TEST(BevelReadTest, RecordsGoToTheirSideAndBothGetTheMirror)
{
    NJob::NEdgeStyle right(nullptr);
    NJob::NEdgeStyle left(nullptr);
    // An "R" record needs no left style, so null can stand for it.
    NDcsRecordBEVEL("_BEVEL=R;4;1000;9000").Parse(&right, nullptr);
    EXPECT_EQ(Segments(right), (std::vector<std::string>{"4 10-90"}));
    EXPECT_TRUE(left.mSegments.empty());

    NDcsRecordBEVEL("_BEVEL=B;2;2000;2550").Parse(&right, &left);
    EXPECT_EQ(Segments(right), (std::vector<std::string>{"4 10-90", "2 20-25.5"}));
    // 180 - 25.5 = 154.5 becomes the start and 180 - 20 = 160 the end. Without the swap the left
    // segment would end before it starts.
    EXPECT_EQ(Segments(left), (std::vector<std::string>{"2 154.5-160"}));
    // The count has to follow the list, because the writer goes by it.
    EXPECT_EQ(right.NumSegments.GetValue(), 2);
}

TEST(BevelReadTest, IncompleteOrRefusedRecordsAddNothing)
{
    // In turn: an unknown start, a missing end, an empty type and a record with no fields. None of
    // them may throw or change the list or its count.
    for (const char* line : {"_BEVEL=R;4;?;9000", "_BEVEL=R;4;1000", "_BEVEL=R;;1000;9000", "_BEVEL=",
                             // The end before the start, and a range of a full turn.
                             "_BEVEL=R;4;9000;1000", "_BEVEL=R;4;0;36000"})
    {
        SCOPED_TRACE(line);
        NJob::NEdgeStyle right(nullptr);
        NJob::NEdgeStyle left(nullptr);
        NDcsRecordBEVEL(line).Parse(&right, &left);
        EXPECT_TRUE(right.mSegments.empty());
        EXPECT_TRUE(left.mSegments.empty());
        EXPECT_EQ(right.NumSegments.GetValue(), 0);
    }
    // An unknown type and angles beyond the limits are taken as the segment holds them.
    NJob::NEdgeStyle right(nullptr);
    // 80000 is 800 degrees. The record is not refused: the segment is added, its type ends as 0
    // and its end angle reports itself invalid.
    NDcsRecordBEVEL("_BEVEL=R;9;1000;80000").Parse(&right, nullptr);
    ASSERT_EQ(right.mSegments.size(), 1u);
    EXPECT_EQ(right.mSegments[0]->Type.GetId(), 0);
    EXPECT_FALSE(right.mSegments[0]->EndAngle.IsValid());
}

TEST(BevelPositionTest, CodesReadIntoBothLenses)
{
    // One value serves both lenses, as in "BEVP=3", while "?" as the second value empties the left
    // list. Code 6 depends on the label: base percent under "BEVP", bevel under "SHLFP". An
    // expected -1 means that the list keeps its former choice, except where leftEmpty is set.
    const struct
    {
        const char* line;
        int right;
        int left;
        bool leftEmpty;
    } cases[] = {
        {"BEVP=3", NJob::NBevel::POSITION_BASE, NJob::NBevel::POSITION_BASE, false},
        {"BEVP=3;?", NJob::NBevel::POSITION_BASE, -1, true},
        {"BEVP=9;1", -1, NJob::NBevel::POSITION_FIXED, false},
        {"BEVP=8;6", NJob::NBevel::POSITION_FRONT, NJob::NBevel::POSITION_BASE_PERCENT, false},
        {"SHLFP=6", NJob::NBevel::POSITION_BEVEL, NJob::NBevel::POSITION_BEVEL, false},
        {"SHLFP=2", -1, -1, false},
        {"_SHLFP=3;1", NJob::NBevel::POSITION_BASE, NJob::NBevel::POSITION_FIXED, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        Job job;
        // The search finds "SHLFP" inside "_SHLFP" too, so both spellings pick the shelf lists.
        const bool shelf = std::string(c.line).find("SHLFP") != std::string::npos;
        NUIListParam& right = shelf ? job.rightLens.ShelfPostion.Type : job.rightLens.BevelPosition.Type;
        NUIListParam& left = shelf ? job.leftLens.ShelfPostion.Type : job.leftLens.BevelPosition.Type;
        // Noted before the read, because an unknown code such as 9 must keep whatever choice the
        // new job starts with.
        const int rightBefore = right.GetId();
        const int leftBefore = left.GetId();
        NDcsRecordBEVP(c.line).Read(&right, &left);
        EXPECT_EQ(right.GetId(), c.right < 0 ? rightBefore : c.right);
        EXPECT_EQ(left.IsEmpty(), c.leftEmpty);
        if (!c.leftEmpty)
        {
            EXPECT_EQ(left.GetId(), c.left < 0 ? leftBefore : c.left);
        }
    }
}

TEST(BevelPositionTest, ListsWriteTheirCodes)
{
    Job job;
    NDcsPacket packet;
    // Writing is not the reverse of reading: POSITION_BASE_PERCENT goes out as 3, which reads as
    // POSITION_BASE, and POSITION_FRONT goes out as "?", although code 8 reads as it. Equal sides
    // share one field.
    job.rightLens.BevelPosition.Type.GoToID(NJob::NBevel::POSITION_BASE_PERCENT, NListParam::CHANGE_SELECTED);
    job.leftLens.BevelPosition.Type.GoToID(NJob::NBevel::POSITION_BASE_PERCENT, NListParam::CHANGE_SELECTED);
    AddRecord<NDcsRecordBEVP>(packet, "BEVP", &job.rightLens.BevelPosition.Type, &job.leftLens.BevelPosition.Type);
    job.leftLens.BevelPosition.Type.GoToID(NJob::NBevel::POSITION_FRONT, NListParam::CHANGE_SELECTED);
    AddRecord<NDcsRecordBEVP>(packet, "BEVP", &job.rightLens.BevelPosition.Type, &job.leftLens.BevelPosition.Type);
    job.rightLens.ShelfPostion.Type.GoToID(NJob::NBevel::POSITION_BEVEL, NListParam::CHANGE_SELECTED);
    job.leftLens.ShelfPostion.Type.GoToID(NJob::NBevel::POSITION_BEVEL, NListParam::CHANGE_SELECTED);
    AddRecord<NDcsRecordBEVP>(packet, "SHLFP", &job.rightLens.ShelfPostion.Type, &job.leftLens.ShelfPostion.Type);
    // A side that is no list stays empty; no list at all writes nothing.
    AddRecord<NDcsRecordBEVP>(packet, "SHLFP", &job.rightLens.ShelfPostion.Type, &job.dbl);
    // The record itself is still added, with its label and an empty value.
    AddRecord<NDcsRecordBEVP>(packet, "BEVP", &job.dbl, &job.dbl);
    EXPECT_EQ(Lines(packet), (std::vector<std::string>{"BEVP=3", "BEVP=3;?", "SHLFP=6", "SHLFP=6;", "BEVP="}));
}

TEST(BevelAngleTest, OneRecordGivesBothLensesTypeAndAngle)
{
    Job job;
    NJob::NEdgeAngle& right = job.rightLens.BevelPosition.EdgeAngle;
    NJob::NEdgeAngle& left = job.leftLens.BevelPosition.EdgeAngle;
    NDcsRecordBEVA("_KVZ_BEVA=F;30").Read(&right, &left);
    for (const NJob::NEdgeAngle* angle : {&right, &left})
    {
        EXPECT_EQ(angle->Type.GetId(), NJob::NEdgeAngle::TYPE_FIXED);
        EXPECT_NEAR(angle->Modifier.GetDegrees(), 30.0, 1e-9);
    }
    // Of the type texts in this test only the plain "F" means fixed; "X", "FF" and "3" give
    // dynamic. None of these three lines holds a known angle, so the modifier stays at the 30
    // degrees read before.
    for (const char* line : {"_KVZ_BEVA=X", "_KVZ_BEVA=FF;?", "_KVZ_BEVA=3"})
    {
        SCOPED_TRACE(line);
        NDcsRecordBEVA(line).Read(&right, &left);
        EXPECT_EQ(left.Type.GetId(), NJob::NEdgeAngle::TYPE_DYNAMIC);
        EXPECT_NEAR(left.Modifier.GetDegrees(), 30.0, 1e-9);
        // Puts the right type back to fixed, so that the read after the loop has a choice other
        // than dynamic to preserve.
        right.Type.GoToID(NJob::NEdgeAngle::TYPE_FIXED, NListParam::CHANGE_SELECTED);
    }
    // Nothing known leaves both as they are.
    NDcsRecordBEVA("_KVZ_BEVA=?;").Read(&right, &left);
    EXPECT_EQ(right.Type.GetId(), NJob::NEdgeAngle::TYPE_FIXED);
}

TEST(BevelAngleTest, RightEdgeAngleIsWritten)
{
    NJob::NEdgeAngle fixed("Bevel", nullptr);
    fixed.Type.GoToID(NJob::NEdgeAngle::TYPE_FIXED, NListParam::CHANGE_SELECTED);
    fixed.Modifier.SetDegrees(12.5);
    // No type is set here: a new edge angle stands at dynamic, and the "D" expected below relies
    // on that.
    NJob::NEdgeAngle dynamic("Groove", nullptr);
    NJob::NEdgeAngle none("Bevel", nullptr);
    none.Type.ClearItems();

    NDcsPacket packet;
    // The first edge angle is the right one and decides the text; the second has no effect. A
    // fixed right gives "F" beside a dynamic left, and a dynamic right gives "D" beside a fixed
    // left. The last right list has no items, so its value stays empty.
    NDcsRecordBEVA("_KVZ_BEVA").Parse(&packet, &fixed, &dynamic);
    NDcsRecordBEVA("_KVZ_GRVA").Parse(&packet, &dynamic, &fixed);
    NDcsRecordBEVA("_KVZ_BEVA").Parse(&packet, &none, &fixed);
    EXPECT_EQ(Lines(packet), (std::vector<std::string>{"_KVZ_BEVA=F;12.50;", "_KVZ_GRVA=D;", "_KVZ_BEVA="}));
    // Checks that the two decimals of 12.50 are in the stored line too, not just in the
    // regenerated one.
    EXPECT_EQ(packet.GetRecord(0)->GetRawLine(), "_KVZ_BEVA=F;12.50;");
}

TEST(EdgeAngleSegmentTest, SegmentsTravelPerSide)
{
    NJob::NEdgeAngle right("Groove", nullptr);
    NJob::NEdgeAngle left("Groove", nullptr);
    // Unlike "_BEVEL", this record holds plain degrees, and the end's maximum comes before its
    // minimum: 90 is EndAngleMax and 80 is EndAngleMin.
    NDcsRecordLBEVEL("_LBEVEL=R;10;12.5;90;80;F;15").Parse('R', &right);
    NDcsRecordLBEVEL("_LBEVEL=L;100;110;180;170;D;0").Parse('L', &left);
    ASSERT_EQ(right.NumSegments.GetValue(), 1);
    const NJob::NEdgeAngleSegment& segment = *right.mSegments[0];
    EXPECT_EQ(segment.Type.GetId(), NJob::NEdgeAngle::TYPE_FIXED);
    EXPECT_NEAR(segment.StartAngleMax.GetDegrees(), 12.5, 1e-9);
    EXPECT_NEAR(segment.EndAngleMax.GetDegrees(), 90.0, 1e-9);
    EXPECT_NEAR(segment.EndAngleMin.GetDegrees(), 80.0, 1e-9);
    EXPECT_EQ(segment.GetGroup()->GetName(), "Segment0");

    NDcsPacket packet;
    NDcsRecordLBEVEL("_LBEVEL").Parse(&packet, &right, &left);
    EXPECT_EQ(Lines(packet),
              (std::vector<std::string>{"_LBEVEL=R;10;12.5;90;80;F;15", "_LBEVEL=L;100;110;180;170;D;0"}));

    // A count above the list stops the writer with the records so far added.
    left.NumSegments.SetValue(2);
    NDcsPacket stopped;
    EXPECT_EQ(ThrownId([&] { NDcsRecordLBEVEL("_LBEVEL").Parse(&stopped, &right, &left); }),
              "NEdgeAngle/ERR_EDGE_ANGLE_OUT_OF_RANGE");
    // The right record and the first left one are in the packet before the second left segment is
    // asked for, hence two.
    EXPECT_EQ(stopped.GetRecordCount(), 2u);
}

TEST(EdgeAngleSegmentTest, OverlappingRangesConflict)
{
    // Makes sure that the base range is accepted at all, since the counts of 1 and 2 in the loop
    // build on it.
    NJob::NEdgeAngle target("Groove", nullptr);
    AddEdgeAngleSegment(target, 10.0, 80.0);
    ASSERT_EQ(target.NumSegments.GetValue(), 1);
    // Touching counts as overlap: against 10 to 80, a range from 80 conflicts and one from 81 does
    // not. A range across 0 has a negative start, so -60 to 20 shares 10 to 20 with the base
    // range.
    const struct
    {
        double startMin;
        double endMin;
        bool conflicts;
    } cases[] = {
        {80.0, 120.0, true},                       // starts where the other ends
        {20.0, 30.0, true},                        // lies inside
        {0.0, 100.0, true},                        // holds the other
        {81.0, 120.0, false}, {-20.0, 5.0, false}, // across 0, short of 10 degrees
        {-60.0, 20.0, true},                       // across 0, past 10 degrees
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.startMin) + " to " + std::to_string(c.endMin));
        // Each case starts with a new object, since an accepted range would stay in it and raise
        // the next count.
        NJob::NEdgeAngle copy("Groove", nullptr);
        AddEdgeAngleSegment(copy, 10.0, 80.0);
        EXPECT_EQ(ThrownId([&] { AddEdgeAngleSegment(copy, c.startMin, c.endMin); }),
                  c.conflicts ? "NEdgeAngle/ERR_EDGE_ANGLE_CONFLICT" : "");
        EXPECT_EQ(copy.NumSegments.GetValue(), c.conflicts ? 1 : 2);
    }
}

TEST(EdgeAngleSegmentTest, IncompleteOrDisorderedRecordsAddNothing)
{
    // In turn: the last field is missing, the start maximum is unknown, and the record is for "R"
    // while the caller asks for 'B'. In the last line the largest end is 5 and the smallest start
    // 10. Unlike an overlap, these are dropped without an exception.
    const struct
    {
        const char* line;
        char side;
    } cases[] = {
        {"_LBEVEL=R;10;12.5;90;80;F", 'R'},
        {"_LBEVEL=R;10;?;90;80;F;15", 'R'},
        {"_LBEVEL=R;10;12.5;90;80;F;15", 'B'},
        // The largest end before the smallest start.
        {"_LBEVEL=R;10;12.5;5;80;F;15", 'R'},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        NJob::NEdgeAngle target("Groove", nullptr);
        NDcsRecordLBEVEL(c.line).Parse(c.side, &target);
        EXPECT_EQ(target.NumSegments.GetValue(), 0);
        EXPECT_TRUE(target.mSegments.empty());
    }
}
