// Edge angles: type and modifier rule, segment range checks, copies and the
// segment list.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "NEdgeAngle.h"
#include "NSetupGroup.h"

using JobTest::ChildNames;
using JobTest::CountingObserver;
using JobTest::Rad;
using JobTest::ThrownId;
using NJob::NEdgeAngle;
using NJob::NEdgeAngleSegment;

namespace
{

// Supplies the parent group under which the edge angles and segments register their own child
// groups. The tests build those objects as locals, so they are gone before this group is
// destroyed.
class EdgeAngleTest : public ::testing::Test
{
protected:
    NSetupGroup lens{"RightLens"};
};

// The type follows from the name alone: "Groove" anywhere in it gives a dynamic angle, any other
// name here a fixed one.
TEST_F(EdgeAngleTest, NameDecidesTheStartingType)
{
    struct Case
    {
        const char* name;
        int type;
    };
    const Case cases[] = {
        {"GrooveAngle", NEdgeAngle::TYPE_DYNAMIC},
        {"EdgeAngle", NEdgeAngle::TYPE_FIXED},
        {"MyGrooveX", NEdgeAngle::TYPE_DYNAMIC},
        {"grooveAngle", NEdgeAngle::TYPE_FIXED}, // letter case counts
    };
    for (const Case& c : cases)
    {
        NEdgeAngle angle(c.name, &lens);
        EXPECT_EQ(angle.Type.GetId(), c.type) << c.name;
        EXPECT_TRUE(angle.Modifier.mVisible) << c.name; // until Type first changes
    }
}

TEST_F(EdgeAngleTest, ParametersAndGroup)
{
    NEdgeAngle angle("EdgeAngle", &lens);
    EXPECT_EQ(lens.GetGroup("EdgeAngle"), angle.GetGroup());
    // The order of the parameters is part of what is checked, since they are reached by position
    // in mParams.
    ASSERT_EQ(angle.GetGroup()->mParams.size(), 3u);
    EXPECT_EQ(angle.GetGroup()->mParams[0]->GetName(), "Type");
    EXPECT_EQ(angle.GetGroup()->mParams[1]->GetName(), "Modifier");
    EXPECT_EQ(angle.GetGroup()->mParams[2]->GetName(), "NumSegments");
    EXPECT_EQ(angle.Type.GetLabel(), "Fixed");
    EXPECT_EQ(angle.Modifier.GetUILabel(), "Modifier");
    EXPECT_EQ(angle.Modifier.mUnit, NUIParam::UNIT_DEGREE);
    EXPECT_DOUBLE_EQ(angle.Modifier.GetMaxValue(), Rad(55));
    EXPECT_EQ(ThrownId([&] { angle.GetValidCheck().Run(4); }), "");
    // 60 degrees is above the maximum of 55, yet setting it raises nothing; the value is stored
    // and only the check that follows reports it.
    angle.Modifier.SetDegrees(60);
    EXPECT_EQ(ThrownId([&] { angle.GetValidCheck().Run(4); }), "NEdgeAngle/ERR_MODIFIER_INVALID");
}

TEST_F(EdgeAngleTest, DynamicHidesTheModifierAndAcceptsWhateverItHolds)
{
    NEdgeAngle angle("EdgeAngle", &lens);
    CountingObserver panel; // a panel binding: hears attribute changes
    angle.Modifier.AddObserver(&panel, OBSERVER_TYPE_UI);
    angle.Modifier.SetDegrees(60);
    ASSERT_FALSE(angle.Modifier.IsValid());
    // Drops the notifications caused by setting 60 degrees, so that the count below belongs to the
    // type change alone.
    panel.mCount = 0;

    angle.Type.GoToID(NEdgeAngle::TYPE_DYNAMIC, NListParam::CHANGE_SELECTED);
    EXPECT_FALSE(angle.Modifier.mVisible);
    // The modifier still holds 60 degrees. Its limit does not apply while the type is dynamic.
    EXPECT_TRUE(angle.Modifier.IsValid());
    // Visibility and validity both change, but the panel hears of it once.
    EXPECT_EQ(panel.mCount, 1);

    angle.Type.GoToID(NEdgeAngle::TYPE_FIXED, NListParam::CHANGE_SELECTED);
    EXPECT_TRUE(angle.Modifier.mVisible);
    EXPECT_TRUE(angle.Modifier.IsValid()); // judged again at its next change
    // The new value brings the limit of 55 back into force.
    angle.Modifier.SetDegrees(61);
    EXPECT_FALSE(angle.Modifier.IsValid());

    // Without items no type is selected. The modifier hides then too, so it shows only while the
    // fixed type is chosen and not merely when the dynamic one is absent.
    angle.Type.ClearItems();
    EXPECT_FALSE(angle.Modifier.mVisible);
}

// The four angles must not decrease in the order listed, though equal neighbours are fine, and the
// span from first to last must stay below a full turn: -180 to 180 is 360 degrees and fails, -180
// to 179 is 359 and passes.
TEST_F(EdgeAngleTest, SegmentChecksItsRangeOnceAllFourAreSet)
{
    struct Case
    {
        double degrees[4]; // StartAngleMin, StartAngleMax, EndAngleMin, EndAngleMax
        const char* expected;
    };
    const Case cases[] = {
        {{10, 20, 20, 30}, ""},
        {{10, 10, 10, 10}, ""},
        {{20, 10, 25, 30}, "NEdgeAngleSegment/ERR_EDGE_ANGLE_ANGLE_ERROR"}, // start max before start min
        {{10, 26, 25, 30}, "NEdgeAngleSegment/ERR_EDGE_ANGLE_ANGLE_ERROR"}, // start max after end min
        {{10, 20, 31, 30}, "NEdgeAngleSegment/ERR_EDGE_ANGLE_ANGLE_ERROR"}, // end min after end max
        {{-180, 0, 0, 180}, "NEdgeAngleSegment/ERR_EDGE_ANGLE_RANGE_ERROR"},
        {{-180, 0, 0, 179}, ""},
        {{300, 350, 360, 370}, ""}, // 370 lies beyond its limits: unset, so no check
    };
    for (const Case& c : cases)
    {
        // A new segment for each case, because the check stays silent only while some angle is
        // still unset.
        NEdgeAngleSegment fresh("Segment0", nullptr);
        NAngleParam* angles[] = {&fresh.StartAngleMin, &fresh.StartAngleMax, &fresh.EndAngleMin, &fresh.EndAngleMax};
        // Even 20 followed by 10 passes at this stage; the wrong order comes to light with the
        // fourth angle.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ThrownId([&] { angles[i]->SetDegrees(c.degrees[i]); }), "") << "step " << i;
        EXPECT_EQ(ThrownId([&] { angles[3]->SetDegrees(c.degrees[3]); }), c.expected) << c.degrees[0];
        EXPECT_NEAR(angles[3]->GetRawValue(), Rad(c.degrees[3]), 1e-12); // stored even when it failed
    }

    // After a valid range, an out-of-order change fails and stays stored.
    NEdgeAngleSegment segment("Segment0", nullptr);
    segment.StartAngleMin.SetDegrees(10);
    segment.StartAngleMax.SetDegrees(20);
    segment.EndAngleMin.SetDegrees(20);
    segment.EndAngleMax.SetDegrees(30);
    // 25 exceeds the end minimum of 20. The value is stored before the check throws, so whoever
    // catches the error still finds 25 in the segment.
    EXPECT_EQ(ThrownId([&] { segment.StartAngleMax.SetDegrees(25); }), "NEdgeAngleSegment/ERR_EDGE_ANGLE_ANGLE_ERROR");
    EXPECT_DOUBLE_EQ(segment.StartAngleMax.GetDegrees(), 25.0);
}

TEST_F(EdgeAngleTest, NewSegmentIsUnsetAndFailsItsCheck)
{
    NEdgeAngleSegment segment("Segment0", &lens);
    EXPECT_EQ(segment.Type.GetId(), NEdgeAngle::TYPE_FIXED);
    EXPECT_EQ(segment.StartAngleMin.GetRawValue(), NEdgeAngleSegment::UNSET_ANGLE);
    EXPECT_EQ(ThrownId([&] { segment.GetValidCheck().Run(4); }), "NEdgeAngleSegment/ERR_START_ANGLE_MIN_INVALID");
    // The mask decides whether unset angles count as an error: the same segment fails with 4 and
    // passes with 16.
    EXPECT_EQ(ThrownId([&] { segment.GetValidCheck().Run(16); }), "");
    ASSERT_EQ(segment.GetGroup()->mParams.size(), 6u);
    EXPECT_EQ(segment.GetGroup()->mParams[5]->GetName(), "EndAngleMax");
}

TEST_F(EdgeAngleTest, SegmentListFollowsTheCount)
{
    NEdgeAngle angle("GrooveAngle", &lens);
    angle.NumSegments.SetValue(3);
    // The count is only a request until this call brings the list and the child groups in line
    // with it.
    angle.AllocateStorage();
    ASSERT_EQ(angle.mSegments.size(), 3u);
    EXPECT_EQ(ChildNames(*angle.GetGroup()), (std::vector<std::string>{"Segment0", "Segment1", "Segment2"}));
    EXPECT_EQ(NEdgeAngle::NameSegment(12), "Segment12");

    // Inserting the way the bevel-record reader does: a new child, appended, counted.
    angle.mSegments.push_back(new NEdgeAngleSegment(NEdgeAngle::NameSegment(3).c_str(), angle.GetGroup()));
    // Works the other way round from AllocateStorage: the count is taken from the list, here 3 + 1
    // = 4.
    angle.UpdateNumSegments();
    EXPECT_EQ(angle.NumSegments.GetValue(), 4);

    angle.NumSegments.SetValue(0);
    // Also removes the segment that was added by hand, both from the list and from the group.
    angle.AllocateStorage();
    EXPECT_TRUE(angle.mSegments.empty());
    EXPECT_TRUE(angle.GetGroup()->mGroups.empty());
}

TEST_F(EdgeAngleTest, CopyOfASegmentIsFree)
{
    NEdgeAngle angle("EdgeAngle", &lens);
    angle.NumSegments.SetValue(2);
    angle.AllocateStorage();
    NEdgeAngleSegment& stored = *angle.mSegments[1];
    stored.Type.GoToID(NEdgeAngle::TYPE_DYNAMIC, NListParam::CHANGE_SELECTED);
    stored.Modifier.SetDegrees(12);
    stored.StartAngleMin.SetDegrees(-10);
    stored.StartAngleMax.SetDegrees(0);
    stored.EndAngleMin.SetDegrees(90);
    // The fourth angle triggers the range check; -10, 0, 90, 100 is in order and spans 110
    // degrees.
    stored.EndAngleMax.SetDegrees(100);
    {
        // Indexing returns a copy. It has a group of the same name, but that group is not a child
        // of the angle's group.
        const NEdgeAngleSegment copy = angle[1];
        EXPECT_EQ(copy.GetGroup()->GetName(), "Segment1");
        EXPECT_EQ(copy.Type.GetId(), NEdgeAngle::TYPE_DYNAMIC);
        EXPECT_DOUBLE_EQ(copy.Modifier.GetDegrees(), 12.0);
        EXPECT_DOUBLE_EQ(copy.StartAngleMin.GetDegrees(), -10.0);
        EXPECT_DOUBLE_EQ(copy.EndAngleMax.GetDegrees(), 100.0);
        EXPECT_TRUE(copy.EndAngleMax.IsValid());
    }
    // Checked after the copy has gone, so neither making nor destroying it may disturb the stored
    // segments' groups.
    EXPECT_EQ(ChildNames(*angle.GetGroup()), (std::vector<std::string>{"Segment0", "Segment1"}));
    // With two segments, -1 and 2 are the nearest indexes outside the valid range 0 to 1.
    for (int i : {-1, 2})
        EXPECT_EQ(ThrownId([&] { angle[i]; }), "NEdgeAngle/ERR_EDGE_ANGLE_OUT_OF_RANGE") << i;
}

// An excessive count is refused at allocation, not when it is set. The existing segments survive
// and the count goes back to 2, so the list and its count agree again.
TEST_F(EdgeAngleTest, SegmentCountFromOutsideIsLimited)
{
    NEdgeAngle angle("EdgeAngle", &lens);
    angle.NumSegments.SetValue(2);
    angle.AllocateStorage();
    angle.NumSegments.SetValue(NEdgeAngle::MAX_SEGMENTS + 1);
    EXPECT_EQ(ThrownId([&] { angle.AllocateStorage(); }), "NEdgeAngle/ERR_EDGE_ANGLE_TOO_MANY_SEGMENTS");
    EXPECT_EQ(angle.mSegments.size(), 2u);
    EXPECT_EQ(angle.NumSegments.GetValue(), 2);
}

TEST_F(EdgeAngleTest, DestructionAnnouncesAnEmptyList)
{
    CountingObserver observer;
    auto angle = std::make_unique<NEdgeAngle>("EdgeAngle", &lens);
    angle->NumSegments.SetValue(2);
    angle->AllocateStorage();
    // Attached after allocation, so the changes made while building the list are not counted.
    angle->NumSegments.AddObserver(&observer);
    // -1 is not a possible result of the destruction, so it tells a missing notification from a
    // reported zero.
    int seen = -1;
    // The value has to be read during the notification, because the parameter no longer exists
    // once the angle is destroyed.
    struct Reader : NObserver
    {
        explicit Reader(int& value) : mValue(value) {}
        void UpdateObserver(NObservable* subject, void*) override
        {
            // The cast holds because this observer is attached to NumSegments only.
            mValue = static_cast<NIntParam*>(subject)->GetValue();
        }
        int& mValue;
    } reader(seen);
    angle->NumSegments.AddObserver(&reader);
    angle.reset();
    EXPECT_EQ(observer.mCount, 1);
    EXPECT_EQ(seen, 0);
}

} // namespace
