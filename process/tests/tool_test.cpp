/*
 * Checks what tools compute from their dimensions and how measures of an assembly read and write
 * those dimensions. The profile tests set a tool's values and compare the outline with points
 * worked out by hand. The measure tests link a measure by name to dimensions of two cylinder
 * tools, then change either side and look at the other.
 */
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "NAngledTool.h"
#include "NBevelTool.h"
#include "NCylinderTool.h"
#include "NToolAssembly.h"
#include "NToolStoreLocation.h"
#include "NWException.h"
#include "ProcessTestFolder.h"

namespace
{
using Point = std::tuple<double, double, int>;

// Takes raw values, so a coordinate that IsValid rejects still appears, such as the Z of -2 in the
// flat bevel wheel.
std::vector<Point> PointsOf(const NToolProfile& profile)
{
    std::vector<Point> points;
    for (const auto& point : profile.GetPoints())
        points.emplace_back(point->R.GetRawValue(), point->Z.GetRawValue(), point->Type.GetValue());
    return points;
}

void ExpectPoints(const NToolProfile& profile, const std::vector<Point>& expected)
{
    const std::vector<Point> points = PointsOf(profile);
    // ASSERT leaves only this helper, not the calling test. It is needed here because the loop
    // uses one index for both lists.
    ASSERT_EQ(points.size(), expected.size());
    // The profile also carries its number of points as a parameter, which has to agree with the
    // list.
    EXPECT_EQ(profile.NumToolPoints.GetValue(), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        // The tolerance absorbs the rounding of angle calculations; type values are compared
        // exactly.
        EXPECT_NEAR(std::get<0>(points[i]), std::get<0>(expected[i]), 1e-9) << "R of point " << i + 1;
        EXPECT_NEAR(std::get<1>(points[i]), std::get<1>(expected[i]), 1e-9) << "Z of point " << i + 1;
        EXPECT_EQ(std::get<2>(points[i]), std::get<2>(expected[i])) << "Type of point " << i + 1;
    }
}

void SetDimensions(NTool& tool, double z, double radius, double length)
{
    tool.z.SetValue(z);
    tool.radius.SetValue(radius);
    tool.length.SetValue(length);
}
} // namespace

TEST(ToolProfile, CylinderOutline)
{
    NCylinderTool tool("C");
    // The outline starts on the axis at Z 20, goes out to the radius of 5, down the side to Z 0
    // and back to the axis. The point at the tool's z of 10 has a type value of its own.
    SetDimensions(tool, 10, 5, 20);
    ExpectPoints(tool.GetToolProfile(), {{0, 20, 0x8100},
                                         {5, 20, 0x8100},
                                         {5, 15, 0x8100},
                                         {5, 10, 0x810C},
                                         {5, 6, 0x8100},
                                         {5, 5, 0x8100},
                                         {5, 0, 0x8100},
                                         {0, 0, 0x8100}});
}

TEST(ToolProfile, BevelOutlineAndAFlatWheel)
{
    NBevelTool tool("B");
    // At 90 degrees each flank rises by 45, so going from radius 2 out to rimless radius 4 changes
    // Z by 2: from (2,5) to (4,7) and (4,3). The front rim adds 1 and gives 8, and the far end
    // lies the full length of 8 below that, at 0. The point (3,6) is the middle of the front
    // flank.
    SetDimensions(tool, 5, 2, 8);
    tool.angle.SetDegrees(90);
    tool.rimlessRadius.SetValue(4);
    tool.frontRimless.SetValue(1);
    ExpectPoints(tool.GetToolProfile(),
                 {{4, 8, 0x300}, {4, 7, 0x200}, {3, 6, 0x200}, {2, 5, 0x202}, {4, 3, 0x200}, {4, 0, 0x300}});

    // A flat wheel has no flank: its middle point lies between the radii instead
    // of being 0 / 0.
    tool.angle.SetDegrees(0);
    const NToolProfile flat = tool.GetToolProfile();
    for (const Point& point : PointsOf(flat))
        EXPECT_TRUE(std::isfinite(std::get<0>(point)) && std::isfinite(std::get<1>(point)));
    // Both flanks now end at Z 5, the level of the groove. The front is 5 + 1 = 6 and the far end
    // 6 - 8 = -2, while the middle point keeps radius 3, halfway between 2 and 4.
    ExpectPoints(flat, {{4, 6, 0x300}, {4, 5, 0x200}, {3, 5, 0x200}, {2, 5, 0x202}, {4, 5, 0x200}, {4, -2, 0x300}});
    // The end at -2 is not a valid Z, yet the point stays in the outline.
    EXPECT_FALSE(flat.GetPoints()[5]->Z.IsValid());
}

TEST(ToolProfile, AngledEdgeRunsOutwardsForPositiveAngles)
{
    NAngledTool tool("A");
    SetDimensions(tool, 10, 3, 8);
    // No angle has been set yet, and without one there is no outline at all.
    EXPECT_TRUE(tool.GetToolProfile().GetPoints().empty());

    tool.angle.SetDegrees(90);
    // The edge starts at z 10 and runs 8 downwards at 90 degrees, so its middle is 10 - 4 = 6. The
    // five points divide it into steps of 2, and the middle one is marked by its type.
    EXPECT_NEAR(tool.GetCuttingZ(), 6, 1e-9);
    ExpectPoints(tool.GetToolProfile(),
                 {{3, 10, 0x1000}, {3, 8, 0x1000}, {3, 6, 0x1020}, {3, 4, 0x1000}, {3, 2, 0x1000}});

    tool.angle.SetDegrees(-90);
    // With the sign reversed the edge lies above z: the middle is 10 + 4 = 14. The points are
    // still listed from high to low Z, so here the edge ends at z instead of starting there.
    EXPECT_NEAR(tool.GetCuttingZ(), 14, 1e-9);
    ExpectPoints(tool.GetToolProfile(),
                 {{3, 18, 0x2000}, {3, 16, 0x2000}, {3, 14, 0x2010}, {3, 12, 0x2000}, {3, 10, 0x2000}});
}

TEST(Tool, CreateNewCopiesAllButNameAndImage)
{
    NBevelTool prototype("TOOL_FACTORY");
    prototype.uid.SetValue(7);
    prototype.counterID.SetValue("counter");
    prototype.processData.SetValue("STANDARD");
    prototype.image.SetValue("bevel.png");
    SetDimensions(prototype, 12, 3, 9);
    // A label is not a value, but it has to be copied along with the parameter.
    prototype.radius.SetUILabel("R");
    prototype.angle.SetDegrees(110);
    // CreateNew returns a plain pointer that the caller has to delete, so it goes into a
    // unique_ptr at once.
    std::unique_ptr<NTool> tool(prototype.CreateNew("T2"));
    // The call goes through the prototype, and the result must be a bevel tool again, not just
    // some NTool.
    NBevelTool* bevel = dynamic_cast<NBevelTool*>(tool.get());
    ASSERT_NE(bevel, nullptr);
    EXPECT_EQ(bevel->name.GetValue(), "T2");
    EXPECT_EQ(bevel->geometry.GetValue(), "BEVEL");
    EXPECT_EQ(bevel->image.GetValue(), "");
    EXPECT_EQ(bevel->uid.GetValue(), 7);
    EXPECT_EQ(bevel->counterID.GetValue(), "counter");
    EXPECT_EQ(bevel->processData.GetValue(), "STANDARD");
    EXPECT_DOUBLE_EQ(bevel->z.GetValue(), 12);
    EXPECT_EQ(bevel->radius.GetUILabel(), "R");
    EXPECT_NEAR(bevel->angle.GetDegrees(), 110, 1e-9);
    EXPECT_FALSE(bevel->uid.mEnabled);

    std::string text;
    // If nothing is thrown, the text stays empty and the search below fails, so a missing
    // exception is noticed too.
    try
    {
        tool->GetLocation();
    }
    catch (const NUtils::NWException& error)
    {
        text = error.ToString();
    }
    EXPECT_NE(text.find("Tool not installed"), std::string::npos);
}

// Measures over two cylinder tools "A" and "B" of one assembly.
class MeasureTest : public ProcessTestFolder
{
protected:
    void SetUp() override
    {
        ProcessTestFolder::SetUp();
        mA = new NCylinderTool("A");
        mB = new NCylinderTool("B");
        // The assembly takes the tools; the fixture keeps plain pointers for access and does not
        // delete them.
        mAssembly.AddTool(mA);
        mAssembly.AddTool(mB);
    }

    // The measure type decides how many links there are: one for "Abs", two for the "Diff" kinds,
    // none for an unknown type. Both lists need at least that many entries, as they are indexed
    // without a check.
    NToolAssemblyMeasure* AddMeasure(const std::string& type, const std::vector<std::string>& dimensions,
                                     const std::vector<std::string>& tools = {"A", "B"})
    {
        NToolAssemblyMeasure* measure =
            new NToolAssemblyMeasure(type, static_cast<unsigned>(mAssembly.GetMeasures().size()));
        mAssembly.AddMeasure(measure);
        for (std::size_t i = 0; i < measure->GetLinks().size(); ++i)
        {
            measure->GetLinks()[i]->toolName.SetValue(tools[i]);
            measure->GetLinks()[i]->toolDimension.SetValue(dimensions[i]);
            // Comes after both names are set, because the link is resolved from them.
            mAssembly.ConnectMeasureLink(measure->GetLinks()[i].get());
        }
        return measure;
    }

    NToolAssembly mAssembly{"./setup/toolstore/M.xml", nullptr, nullptr, ""};
    NCylinderTool* mA = nullptr;
    NCylinderTool* mB = nullptr;
};

TEST_F(MeasureTest, AbsShowsAndWritesOneDimension)
{
    mA->radius.SetValue(5);
    NToolAssemblyMeasure* measure = AddMeasure("Abs", {"radius"});
    EXPECT_DOUBLE_EQ(measure->value.GetValue(), 5);
    // The default is passed through as well, not only the value.
    EXPECT_EQ(measure->value.GetDefaultToString(), mA->radius.GetDefaultToString());
    measure->value.SetValue(5.2);
    EXPECT_EQ(mA->radius.ToString(), "5.200000");

    // A measure without a label is hidden. Setting the label gives the value its name and makes it
    // visible.
    EXPECT_FALSE(measure->value.mVisible);
    measure->label.SetValue("Radius A");
    EXPECT_EQ(measure->value.GetName(), "Radius A");
    EXPECT_TRUE(measure->value.mVisible);
}

TEST_F(MeasureTest, DifferencesWriteTheFirstDimensionOnly)
{
    mA->z.SetValue(12);
    mB->z.SetValue(10);
    NToolAssemblyMeasure* aMinusB = AddMeasure("Diff(A-B)", {"z", "z"});
    EXPECT_DOUBLE_EQ(aMinusB->value.GetValue(), 2);
    // The measure solves for the first tool: A becomes 10 + 3 = 13 and B is left alone.
    aMinusB->value.SetValue(3);
    EXPECT_DOUBLE_EQ(mA->z.GetValue(), 13);
    EXPECT_DOUBLE_EQ(mB->z.GetValue(), 10);
    EXPECT_DOUBLE_EQ(aMinusB->value.GetValue(), 3);

    mA->z.SetValue(4);
    NToolAssemblyMeasure* bMinusA = AddMeasure("Diff(B-A)", {"z", "z"});
    EXPECT_DOUBLE_EQ(bMinusA->value.GetValue(), 6);
    // Here A is subtracted, so it becomes 10 - 7 = 3. The first measure over the same values then
    // reads 3 - 10 = -7.
    bMinusA->value.SetValue(7);
    EXPECT_DOUBLE_EQ(mA->z.GetValue(), 3);
    // The other measure over the same dimensions follows.
    EXPECT_DOUBLE_EQ(aMinusB->value.GetValue(), -7);
}

TEST_F(MeasureTest, EquKeepsTheFirstDimensionOnTheSecond)
{
    mB->length.SetValue(9);
    NToolAssemblyMeasure* measure = AddMeasure("Equ", {"length", "length"});
    // Connecting the links already copied 9 from B to A, so the difference reads 0.
    EXPECT_DOUBLE_EQ(measure->value.GetValue(), 0);
    EXPECT_DOUBLE_EQ(mA->length.GetValue(), 9);
    mB->length.SetValue(11);
    EXPECT_DOUBLE_EQ(mA->length.GetValue(), 11);
    // Writing to this kind of measure has no effect; the length of A follows B alone.
    measure->value.SetValue(4);
    EXPECT_DOUBLE_EQ(mA->length.GetValue(), 11);
}

TEST_F(MeasureTest, UnresolvedLinksStayUnboundAndReadZero)
{
    mA->z.SetValue(8);
    NToolAssemblyMeasure* noTool = AddMeasure("Diff(A-B)", {"z", "z"}, {"A", "nobody"});
    EXPECT_EQ(noTool->GetLinks()[1]->GetBound(), nullptr);
    // The unbound second link counts as 0, so the difference is 8 - 0.
    EXPECT_DOUBLE_EQ(noTool->value.GetValue(), 8);
    NToolAssemblyMeasure* noDimension = AddMeasure("Abs", {"height"});
    EXPECT_EQ(noDimension->GetLinks()[0]->GetBound(), nullptr);
    // There is no dimension to write to; the call just has to pass without harm.
    noDimension->value.SetValue(3);
    EXPECT_TRUE(AddMeasure("Ratio", {})->GetLinks().empty());
}
