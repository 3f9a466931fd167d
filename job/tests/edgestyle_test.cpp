// Edge styles: frame type, segment list driven by its count, angle-order checks,
// mirroring for the other eye, inserting and copying; the groove.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "NEdgeStyle.h"
#include "NGroove.h"
#include "NSetupGroup.h"

using JobTest::ChildNames;
using JobTest::Rad;
using JobTest::ThrownId;
using NJob::NEdgeStyle;
using NJob::NEdgeStyleSegment;

namespace
{

// Holds one edge style registered under an eye group. The eye must be declared before the style,
// which takes its address on construction and, as the later member, is destroyed first.
class EdgeStyleTest : public ::testing::Test
{
protected:
    // Sets the start before the end. On a blank segment the order check therefore runs at the
    // second call, and its error passes through to the caller.
    static void SetRange(NEdgeStyleSegment& segment, double start, double end)
    {
        segment.StartAngle.SetDegrees(start);
        segment.EndAngle.SetDegrees(end);
    }

    NSetupGroup eye{"RightEye"};
    NEdgeStyle style{&eye};
};

TEST_F(EdgeStyleTest, NewEyeIsMetalWithoutSegments)
{
    EXPECT_EQ(eye.GetGroup("EdgeStyle"), style.GetGroup());
    EXPECT_EQ(style.Type.GetId(), NEdgeStyle::TYPE_METAL);
    EXPECT_EQ(style.Type.GetLabel(), "Metal");
    EXPECT_EQ(style.Type.GetUILabel(), "Frame");
    EXPECT_EQ(style.NumSegments.GetValue(), 0);
    EXPECT_TRUE(style.mSegments.empty());
    ASSERT_EQ(style.GetGroup()->mParams.size(), 2u);
    EXPECT_EQ(style.GetGroup()->mParams[1], &style.NumSegments);

    // "Custom" is offered hidden, yet choosing it is a valid frame type.
    const NListItem* custom = style.Type.GetListItem(NEdgeStyle::TYPE_CUSTOM);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->GetLabel(), "Custom");
    EXPECT_FALSE(custom->IsVisible());
    EXPECT_TRUE(custom->IsEnabled());
    style.Type.GoToID(NEdgeStyle::TYPE_CUSTOM, NListParam::CHANGE_SELECTED);
    // 5 combines the bits 1 and 4, which are tried one at a time below.
    EXPECT_EQ(ThrownId([&] { style.GetValidCheck().Run(5); }), "");
    // With no items nothing is selected, which masks 1 and 4 report as an invalid type and mask 16
    // lets pass.
    style.Type.ClearItems();
    for (unsigned int mask : {1u, 4u})
        EXPECT_EQ(ThrownId([&] { style.GetValidCheck().Run(mask); }), "NEdgeStyle/ERR_TYPE_INVALID") << mask;
    EXPECT_EQ(ThrownId([&] { style.GetValidCheck().Run(16); }), "");
}

// Setting the count is enough to build the segments here; no AllocateStorage call is needed.
TEST_F(EdgeStyleTest, CountRebuildsBlankSegments)
{
    style.NumSegments.SetValue(3);
    ASSERT_EQ(style.mSegments.size(), 3u);
    EXPECT_EQ(style.NumSegments.GetValue(), 3);
    EXPECT_EQ(ChildNames(*style.GetGroup()), (std::vector<std::string>{"Segment0", "Segment1", "Segment2"}));
    for (const NEdgeStyleSegment* segment : style.mSegments)
    {
        EXPECT_EQ(segment->Type.GetId(), 0);
        EXPECT_FALSE(segment->StartAngle.IsValid());
        EXPECT_FALSE(segment->EndAngle.IsValid());
        EXPECT_EQ(ThrownId([&] { segment->GetValidCheck().Run(4); }), "NEdgeStyleSegment/ERR_START_ANGLE_INVALID");
    }

    // Index 1 exists before and after the count drops to 2, so its lost start angle shows that the
    // whole list is replaced and not just shortened.
    SetRange(*style.mSegments[1], 10, 20);
    style.NumSegments.SetValue(2); // rebuilt blank: the reader fills them again
    ASSERT_EQ(style.mSegments.size(), 2u);
    EXPECT_FALSE(style.mSegments[1]->StartAngle.IsValid());

    style.NumSegments.SetValue(0);
    EXPECT_TRUE(style.mSegments.empty());
    EXPECT_TRUE(style.GetGroup()->mGroups.empty());
}

// The end may equal the start but not precede it, and the span must stay below 360 degrees: 0 to
// 360 fails, while -100 to 250 spans 350 and passes. -720 to 719 is in order but spans 1439, hence
// the range error.
TEST_F(EdgeStyleTest, SegmentAngleOrder)
{
    struct Case
    {
        double start, end;
        const char* expected;
    };
    const Case cases[] = {
        {30, 30, ""},
        {30, 29.9, "NEdgeStyleSegment/ERR_EDGE_STYLE_ANGLE_ERROR"},
        {0, 360, "NEdgeStyleSegment/ERR_EDGE_STYLE_RANGE_ERROR"},
        {-100, 250, ""},
        {-720, 719, "NEdgeStyleSegment/ERR_EDGE_STYLE_RANGE_ERROR"},
    };
    for (const Case& c : cases)
    {
        NEdgeStyleSegment segment("", nullptr);
        EXPECT_EQ(ThrownId([&] { segment.StartAngle.SetDegrees(c.start); }), ""); // end still unset
        EXPECT_EQ(ThrownId([&] { segment.EndAngle.SetDegrees(c.end); }), c.expected) << c.start << ".." << c.end;
        EXPECT_NEAR(segment.EndAngle.GetDegrees(), c.end, 1e-9); // kept even when it failed
    }
}

// Mirroring takes each angle from 180 and swaps the two ends: 10 to 60 becomes 180 - 60 = 120 to
// 180 - 10 = 170. The result is not brought back into 0 to 360, so 200 to 250 becomes -70 to -20.
TEST_F(EdgeStyleTest, FlipMirrorsTheRangeForTheOtherEye)
{
    struct Case
    {
        double start, end, flippedStart, flippedEnd;
    };
    const Case cases[] = {
        {10, 60, 120, 170},
        {200, 250, -70, -20},
        {-90, 90, 90, 270},
    };
    for (const Case& c : cases)
    {
        NEdgeStyleSegment segment("", nullptr);
        SetRange(segment, c.start, c.end);
        // No error may surface halfway: for 10 to 60, the new start of 120 next to the old end of
        // 60 would be out of order.
        EXPECT_EQ(ThrownId([&] { segment.FlipSegment(); }), "") << c.start;
        EXPECT_NEAR(segment.StartAngle.GetDegrees(), c.flippedStart, 1e-9);
        EXPECT_NEAR(segment.EndAngle.GetDegrees(), c.flippedEnd, 1e-9);
    }

    // An unset angle stays unset but changes sides: the start of 10 becomes the end of 170, and
    // the unset end becomes the start.
    NEdgeStyleSegment unset("", nullptr);
    unset.StartAngle.SetDegrees(10);
    unset.FlipSegment();
    EXPECT_NEAR(unset.EndAngle.GetDegrees(), 170.0, 1e-9);
    EXPECT_FALSE(unset.StartAngle.IsValid());
}

TEST_F(EdgeStyleTest, InsertAppendsACopyAndCopiesAreFree)
{
    NEdgeStyleSegment given("", nullptr);
    given.Type.GoToID(6, NListParam::CHANGE_SELECTED); // back step bevel
    SetRange(given, 200, 250);
    // Turns 200 to 250 into -70 to -20, the values expected of the stored segments.
    given.FlipSegment();
    // The same segment goes in twice, so each insert has to store a copy of its own. The stored
    // ones are named by their place in the list, not after the blank name given here.
    style.InsertSegment(0, given);
    style.InsertSegment(0, given);
    ASSERT_EQ(style.mSegments.size(), 2u);
    EXPECT_EQ(style.NumSegments.GetValue(), 2);
    EXPECT_EQ(ChildNames(*style.GetGroup()), (std::vector<std::string>{"Segment0", "Segment1"}));
    EXPECT_EQ(style.mSegments[1]->Type.GetId(), 6);
    EXPECT_NEAR(style.mSegments[1]->StartAngle.GetDegrees(), -70.0, 1e-9);

    {
        // The copy carries the name Segment1 but is not a child of the style's group, so its end
        // leaves the stored segments registered, as the check after this block shows.
        const NEdgeStyleSegment copy = style[1];
        EXPECT_EQ(copy.GetGroup()->GetName(), "Segment1");
        EXPECT_EQ(copy.Type.GetId(), 6);
        EXPECT_NEAR(copy.EndAngle.GetDegrees(), -20.0, 1e-9);
    }
    EXPECT_EQ(ChildNames(*style.GetGroup()), (std::vector<std::string>{"Segment0", "Segment1"}));
    for (int i : {-1, 2})
        EXPECT_EQ(ThrownId([&] { style[i]; }), "NEdgeStyle/ERR_EDGE_STYLE_OUT_OF_RANGE") << i;
}

TEST_F(EdgeStyleTest, InsertOfAnOutOfOrderSegmentChangesNothing)
{
    NEdgeStyleSegment given("", nullptr);
    given.StartAngle.SetDegrees(30);
    // The segment now holds 30 to 10: the error came after the value was stored.
    EXPECT_NE(ThrownId([&] { given.EndAngle.SetDegrees(10); }), ""); // stored anyway
    // A blank segment can be inserted without error, since the order check needs both angles.
    style.InsertSegment(0, NEdgeStyleSegment("", nullptr));

    // The insert raises the order error of the segment itself. List, count and child groups must
    // then be as before; a leftover Segment1 group would show in the last check.
    EXPECT_EQ(ThrownId([&] { style.InsertSegment(1, given); }), "NEdgeStyleSegment/ERR_EDGE_STYLE_ANGLE_ERROR");
    EXPECT_EQ(style.mSegments.size(), 1u);
    EXPECT_EQ(style.NumSegments.GetValue(), 1);
    EXPECT_EQ(ChildNames(*style.GetGroup()), (std::vector<std::string>{"Segment0"}));
}

TEST_F(EdgeStyleTest, ReaderAllocatesRegisteredSegments)
{
    NEdgeStyle other(&eye);
    other.NumSegments.SetValue(2);
    // Setting the count has already built the segments; allocating again must still leave two and
    // not add two more.
    other.AllocateStorage();
    ASSERT_EQ(other.mSegments.size(), 2u);
    // Goes through the group of this style, because the eye also holds the fixture's EdgeStyle
    // group. Parameter 1 is the start angle; the text is read as degrees, and the member shows the
    // value in radians.
    other.GetGroup()->GetGroup("Segment1")->mParams[1]->SetValueAsString("45", false, nullptr, true);
    EXPECT_NEAR(other.mSegments[1]->StartAngle.GetValue(), Rad(45), 1e-12);
}

// The limit takes effect in SetValue itself, as that is what rebuilds the list. After the error
// the old segments are still there and the count is 2 again.
TEST_F(EdgeStyleTest, SegmentCountFromOutsideIsLimited)
{
    style.NumSegments.SetValue(2);
    EXPECT_EQ(ThrownId([&] { style.NumSegments.SetValue(NEdgeStyle::MAX_SEGMENTS + 1); }),
              "NEdgeStyle/ERR_EDGE_STYLE_TOO_MANY_SEGMENTS");
    EXPECT_EQ(style.mSegments.size(), 2u);
    EXPECT_EQ(style.NumSegments.GetValue(), 2);
}

TEST(GrooveTest, StartsHiddenAtZero)
{
    NSetupGroup eye("LeftEye");
    NJob::NGroove groove(&eye);
    EXPECT_EQ(eye.GetGroup("Groove"), groove.GetGroup());
    // Width and depth follow the same rules: they start at zero, hidden, with a maximum of 1.25,
    // and are labelled with their own name.
    for (NUIDoubleParam* value : {&groove.Width, &groove.Depth})
    {
        EXPECT_DOUBLE_EQ(value->GetValue(), 0.0);
        EXPECT_DOUBLE_EQ(value->GetMaxValue(), 1.25);
        EXPECT_FALSE(value->mVisible);
        EXPECT_EQ(value->GetUILabel(), value->GetName());
    }
    // 2.0 is above the maximum of 1.25 but is accepted without an error; the check reports it, and
    // names the depth because the width is still a valid zero.
    groove.Depth.SetValue(2.0);
    EXPECT_EQ(ThrownId([&] { groove.GetValidCheck().Run(4); }), "NGroove/ERR_DEPTH_INVALID");
}

} // namespace
