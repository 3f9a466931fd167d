#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "JobTestSupport.h"
#include "NSetupGroup.h"
#include "NShape.h"
#include "NStepBevel.h"
#include "NStepBevelTrace.h"

using JobTest::PI;
using JobTest::Rad;
using JobTest::ThrownId;
using NJob::NShape;
using NJob::NStepBevelTrace;

namespace
{
struct Xy
{
    double x, y;
};

std::vector<Xy> Points(const NShape& trace)
{
    std::vector<Xy> points;
    for (const NJob::NShapePoint* p : trace.mPoints)
        points.push_back(Xy{p->X.GetValue(), p->Y.GetValue()});
    return points;
}

void AddPoints(NShape& trace, const std::vector<Xy>& points)
{
    for (const Xy& p : points)
        trace.InsertPoint(NShape::APPEND_INDEX, p.x, p.y, 0.0);
}

// count points at even angles from 0, counterclockwise, at the radius r(angle).
void AddPolar(NShape& trace, int count, const std::function<double(double)>& r)
{
    for (int i = 0; i < count; ++i)
    {
        const double a = 2.0 * PI * i / count;
        trace.InsertPoint(NShape::APPEND_INDEX, r(a) * std::cos(a), r(a) * std::sin(a), 0.0);
    }
}

double Distance(const Xy& a, const Xy& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Pairs of segments of the closed outline that are not neighbours and meet.
int Crossings(const std::vector<Xy>& p)
{
    const std::size_t n = p.size();
    int crossings = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        for (std::size_t j = i + 2; j < n; ++j)
        {
            if (i == 0 && j == n - 1)
                continue;
            const Xy& a = p[i];
            const Xy& b = p[i + 1];
            const Xy& c = p[j];
            const Xy& d = p[(j + 1) % n];
            // Proper crossings only: the segments' ends lie strictly apart on both lines.
            const auto side = [](const Xy& o, const Xy& e, const Xy& q) {
                return (e.x - o.x) * (q.y - o.y) - (e.y - o.y) * (q.x - o.x);
            };
            if (side(a, b, c) * side(a, b, d) < 0.0 && side(c, d, a) * side(c, d, b) < 0.0)
                ++crossings;
        }
    }
    return crossings;
}

int ClosePairs(const std::vector<Xy>& p, double limit)
{
    int close = 0;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (Distance(p[i], p[(i + 1) % p.size()]) < limit)
            ++close;
    return close;
}

NStepBevelTrace::Heights All(double h)
{
    return {h, h, h, h, h, h, h, h};
}

// An edge, its step trace and the step trace's source, as a lens holds them.
struct Traces
{
    Traces() : edge("EdgeShape", nullptr), step("ShelfShape", nullptr), source("ShelfTrace", nullptr)
    {
        step.mSourceShape = &source;
    }

    void Build(const NStepBevelTrace::Heights& heights, double x = 0.0, double y = 0.0)
    {
        NStepBevelTrace(edge, step, heights).Build(x, y);
    }

    NShape edge;
    NShape step;
    NShape source;
};
} // namespace

TEST(StepBevelTrace, HeightIsLinearWithinEachOctant)
{
    const NStepBevelTrace::Heights heights = {2.0, 0.0, 1.0, 3.0, -1.0, 0.5, 6.0, 4.0};
    const std::pair<double, double> cases[] = {{0.0, 2.0},   {22.5, 1.0},   {45.0, 0.0},   {67.5, 0.5},  {90.0, 1.0},
                                               {112.5, 2.0}, {180.0, -1.0}, {247.5, 3.25}, {315.0, 4.0}, {337.5, 3.0},
                                               {360.0, 2.0}, {-22.5, 3.0},  {382.5, 1.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(NStepBevelTrace::HeightAt(Rad(c.first), heights), c.second, 1e-9) << c.first;
}

TEST(StepBevelTrace, CircleWithEqualHeightsGivesTheSmallerCircle)
{
    Traces traces;
    JobTest::AddCircle(traces.edge, 25.0, 100);
    traces.Build(All(1.0));

    const std::vector<Xy> step = Points(traces.step);
    // Each 1.57 mm side gets two more points, so the outline keeps 300 points.
    ASSERT_EQ(step.size(), 300u);
    for (const Xy& p : step)
    {
        // Points on a chord lie up to 0.013 mm inside the circle.
        const double r = std::hypot(p.x, p.y);
        EXPECT_LE(r, 24.0 + 1e-9);
        EXPECT_GE(r, 24.0 - 0.02);
    }
    for (std::size_t i = 0; i < step.size(); ++i)
        EXPECT_LE(Distance(step[i], step[(i + 1) % step.size()]), NStepBevelTrace::MAX_SPACING);
    // Normalised: counterclockwise from the smallest angle.
    EXPECT_NEAR(traces.step.mPoints.front()->A.GetValue(), 0.0, 1e-9);
    EXPECT_GT(traces.step.mPoints[1]->A.GetValue(), traces.step.mPoints[0]->A.GetValue());
    EXPECT_EQ(traces.step.NumPoints.GetValue(), 300);
    EXPECT_FALSE(traces.step.mIsMoved);
}

TEST(StepBevelTrace, ZeroHeightsGiveTheDensifiedEdgeWithoutClosePoints)
{
    Traces traces;
    // A square with one point 0.02 mm after a corner.
    AddPoints(traces.edge, {{10, -10}, {10, 10}, {9.98, 10}, {-10, 10}, {-10, -10}});
    traces.Build(All(0.0));

    const std::vector<Xy> step = Points(traces.step);
    // 80 mm of outline at no more than 0.75 mm: 27 points to a side.
    EXPECT_EQ(step.size(), 4u * 27u);
    EXPECT_EQ(ClosePairs(step, NStepBevelTrace::MIN_SPACING), 0);
    for (const Xy& p : step)
    {
        const double onSide = std::min(std::fabs(std::fabs(p.x) - 10.0), std::fabs(std::fabs(p.y) - 10.0));
        EXPECT_LT(onSide, 1e-9) << p.x << " " << p.y;
        EXPECT_LE(std::max(std::fabs(p.x), std::fabs(p.y)), 10.0 + 1e-9);
    }
}

TEST(StepBevelTrace, HeightBetweenTwoDirectionsMovesInwardByTheirMean)
{
    Traces traces;
    JobTest::AddCircle(traces.edge, 25.0, 16);
    NStepBevelTrace::Heights heights = All(0.0);
    heights[0] = 2.0; // right
    heights[1] = 0.0; // top right
    traces.Build(heights);

    bool found = false;
    for (const NJob::NShapePoint* p : traces.step.mPoints)
    {
        if (std::fabs(p->A.GetValue() - Rad(22.5)) < 1e-9)
        {
            found = true;
            EXPECT_NEAR(p->R.GetValue(), 24.0, 1e-9);
        }
    }
    EXPECT_TRUE(found);
}

TEST(StepBevelTrace, SegmentsThroughTheOriginAreNotDensified)
{
    Traces traces;
    AddPoints(traces.edge, {{0, 0}, {10, -10}, {20, 0}, {10, 10}});
    traces.Build(All(0.0));
    // 18 points on each of the two 14.1 mm sides away from the origin.
    EXPECT_EQ(traces.step.GetNumPoints(), 4 + 2 * 18);
    for (const Xy& p : Points(traces.step))
        EXPECT_FALSE(p.x > 1e-9 && p.x < 10.0 - 1e-9) << p.x << " " << p.y;
}

// A narrow notch in a 1,000-point edge: the step outline inside it folds into a
// loop, which collapses into the crossing point.
TEST(StepBevelTrace, LoopsOfAThousandPointEdgeCollapse)
{
    const auto notched = [](double a) {
        const double d = std::remainder(a - PI / 3.0, 2.0 * PI);
        return 25.0 - 8.0 * std::exp(-(d / 0.06) * (d / 0.06));
    };
    Traces plain;
    AddPolar(plain.edge, 1000, notched);
    plain.Build(All(0.0));
    Traces traces;
    AddPolar(traces.edge, 1000, notched);
    traces.Build(All(3.0));

    const std::vector<Xy> step = Points(traces.step);
    // The loop's points became one point.
    EXPECT_LT(step.size() + 10, static_cast<std::size_t>(plain.step.GetNumPoints()));
    EXPECT_EQ(Crossings(step), 0);
    EXPECT_LE(ClosePairs(step, NStepBevelTrace::MIN_SPACING), 1);
    // Away from the notch the outline keeps 3 mm from the edge.
    for (const NJob::NShapePoint* p : traces.step.mPoints)
    {
        if (std::fabs(std::remainder(p->A.GetValue() - PI / 3.0, 2.0 * PI)) > 0.5)
        {
            EXPECT_NEAR(p->R.GetValue(), 22.0, 0.01);
        }
    }
}

TEST(StepBevelTrace, DegenerateEdgesFailAndLeaveTheStepEmpty)
{
    struct Case
    {
        const char* name;
        std::vector<Xy> points;
        const char* error;
    };
    const Case cases[] = {
        {"one point", {{10, 0}}, "NStepBevelTrace/ERR_STEP_EDGE_DEGENERATE"},
        {"two points", {{10, 0}, {-10, 0}}, "NStepBevelTrace/ERR_STEP_EDGE_DEGENERATE"},
        {"all equal", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, "NStepBevelTrace/ERR_STEP_EDGE_DEGENERATE"},
        {"on one line", {{-10, -5}, {0, 0}, {10, 5}, {4, 2}}, "NStepBevelTrace/ERR_STEP_EDGE_DEGENERATE"},
        {"figure eight", {{10, 10}, {-10, -10}, {-10, 10}, {10, -10}}, "NStepBevelTrace/ERR_STEP_EDGE_SELF_CROSSING"},
        {"touching itself",
         {{20, 0}, {0, 20}, {-20, 0}, {0, -20}, {20, 0}, {30, 10}, {30, -10}},
         "NStepBevelTrace/ERR_STEP_EDGE_SELF_CROSSING"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Traces traces;
        JobTest::AddCircle(traces.step, 20.0, 8);
        traces.step.mIsMoved = true;
        AddPoints(traces.edge, c.points);
        EXPECT_EQ(ThrownId([&] { traces.Build(All(1.0)); }), c.error);
        EXPECT_EQ(traces.step.GetNumPoints(), 0);
        EXPECT_EQ(traces.step.NumPoints.GetValue(), 0);
        EXPECT_FALSE(traces.step.mIsMoved);
    }
}

// Long outlines: the crossing segments lie far apart in the list, across the
// closing segment, or on segments through the origin that are not densified.
TEST(StepBevelTrace, CrossingOfALongEdgeIsFoundWhereverItLies)
{
    std::vector<Xy> eight;
    for (int i = 0; i < 2000; ++i)
    {
        const double t = 2.0 * PI * i / 2000;
        eight.push_back(Xy{20.0 * std::sin(t), 10.0 * std::sin(2.0 * t) + 0.5});
    }
    std::vector<Xy> acrossTheEnd;
    for (int i = 0; i < 1000; ++i)
    {
        const double a = 2.0 * PI * i / 1000;
        acrossTheEnd.push_back(Xy{20.0 * std::cos(a), 20.0 * std::sin(a)});
    }
    acrossTheEnd.back() = Xy{-25.0, 0.0}; // the closing segments cut through the outline
    struct Case
    {
        const char* name;
        std::vector<Xy> points;
    };
    const Case cases[] = {
        {"figure eight", eight},
        {"closing segment through the outline", acrossTheEnd},
        {"through the origin", {{0, 0}, {20, 20}, {20, -20}, {-20, 20}, {-20, -20}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Traces traces;
        AddPoints(traces.edge, c.points);
        EXPECT_EQ(ThrownId([&] { traces.Build(All(1.0)); }), "NStepBevelTrace/ERR_STEP_EDGE_SELF_CROSSING");
        EXPECT_EQ(traces.step.GetNumPoints(), 0);
    }
}

// Twelve narrow notches in a 4,000-point edge: every loop collapses.
TEST(StepBevelTrace, ManyLoopsOfALongEdgeCollapse)
{
    const auto notched = [](double a) {
        const double d = std::remainder(12.0 * a, 2.0 * PI) / 12.0;
        return 25.0 - 6.0 * std::exp(-(d / 0.03) * (d / 0.03));
    };
    Traces traces;
    AddPolar(traces.edge, 4000, notched);
    traces.Build(All(3.0));
    const std::vector<Xy> step = Points(traces.step);
    ASSERT_GT(step.size(), 1000u);
    EXPECT_EQ(Crossings(step), 0);
    EXPECT_LE(ClosePairs(step, NStepBevelTrace::MIN_SPACING), 1);
}

TEST(StepBevelTrace, EdgeTooLongToDensifyIsRefused)
{
    Traces traces;
    // A star of 2,000 spikes: 400 mm per spike is far more than a trace can carry once densified.
    AddPolar(traces.edge, 4000, [](double a) { return std::fmod(a * 4000.0 / (2.0 * PI), 2.0) < 0.5 ? 95.0 : 1.0; });
    EXPECT_EQ(ThrownId([&] { traces.Build(All(0.0)); }), "NShape/ERR_SHAPE_TOO_MANY_POINTS");
    EXPECT_EQ(traces.step.GetNumPoints(), 0);
}

TEST(StepBevelTrace, MovedEdgeCentresTheStepOnThePosition)
{
    Traces traces;
    JobTest::AddCircle(traces.edge, 25.0, 90);
    traces.edge.mIsMoved = true;
    traces.Build(All(1.0), 3.0, -2.0);
    EXPECT_TRUE(traces.step.mIsMoved);
    traces.step.Recalculate();
    EXPECT_NEAR(traces.step.mCenterX, 3.0, 1e-9);
    EXPECT_NEAR(traces.step.mCenterY, -2.0, 1e-9);
    for (const NJob::NShapePoint* p : traces.step.mPoints)
        EXPECT_NEAR(std::hypot(p->X.GetValue() - 3.0, p->Y.GetValue() + 2.0), 24.0, 0.02);
}

TEST(StepBevelTrace, StepBevelBuildsFromItsHeightsOnlyForTheRearSide)
{
    NSetupGroup lens("RightLens");
    NJob::NStepBevel bevel("ShelfPostion", &lens);
    Traces traces;
    JobTest::AddCircle(traces.edge, 25.0, 100);

    // Without traces nothing happens.
    bevel.CreateStepBevelFromEdge(0.0, 0.0);

    bevel.mEdgeShape = &traces.edge;
    bevel.mShelfShape = &traces.step;
    for (NUIDoubleParam* height : {&bevel.HeightRight, &bevel.HeightTopRight, &bevel.HeightTop, &bevel.HeightTopLeft,
                                   &bevel.HeightLeft, &bevel.HeightBotLeft, &bevel.HeightBottom, &bevel.HeightBotRight})
        height->SetValue(2.0);
    bevel.LensSideReference.SetValue('F');
    bevel.CreateStepBevelFromEdge(0.0, 0.0);
    EXPECT_EQ(traces.step.GetNumPoints(), 0);

    bevel.LensSideReference.SetValue('R');
    bevel.CreateStepBevelFromEdge(0.0, 0.0);
    ASSERT_EQ(traces.step.GetNumPoints(), 300);
    EXPECT_NEAR(traces.step.mPoints[0]->R.GetValue(), 23.0, 1e-9);

    // Front side: the step trace stays as it is.
    bevel.LensSideReference.SetValue('F');
    bevel.HeightRight.SetValue(0.0);
    bevel.CreateStepBevelFromEdge(0.0, 0.0);
    EXPECT_NEAR(traces.step.mPoints[0]->R.GetValue(), 23.0, 1e-9);

    // A height outside its range reads as 0.
    bevel.LensSideReference.SetValue('R');
    bevel.HeightRight.SetValue(7.0);
    bevel.CreateStepBevelFromEdge(0.0, 0.0);
    EXPECT_NEAR(traces.step.mPoints[0]->R.GetValue(), 25.0, 1e-9);
}
