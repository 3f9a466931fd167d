#include "NStepBevelTrace.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "NAngle.h"
#include "NJobAngles.h"
#include "NStepBevel.h"
#include "NWClassID.h"
#include "NWException.h"

namespace NJob
{
namespace
{
const double OCTANT = PI / 4.0;
// Points closer than this to one line enclose no area (mm).
const double MIN_LINE_DISTANCE = 1e-6;
// Segment boxes further apart than this cannot meet: the intersection test
// accepts points only a fraction of a micrometre beyond a segment's ends.
const double BOX_MARGIN = 1e-3;

struct Point
{
    double x;
    double y;
};

bool AtOrigin(const Point& p)
{
    return p.x == 0.0 && p.y == 0.0;
}

// Segment a-b meets segment c-d; q receives the meeting point.
bool Intersect(const Point& a, const Point& b, const Point& c, const Point& d, Point& q)
{
    if (std::max(a.x, b.x) + BOX_MARGIN < std::min(c.x, d.x) || std::max(c.x, d.x) + BOX_MARGIN < std::min(a.x, b.x) ||
        std::max(a.y, b.y) + BOX_MARGIN < std::min(c.y, d.y) || std::max(c.y, d.y) + BOX_MARGIN < std::min(a.y, b.y))
        return false;
    return NShape::LinesIntersect(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y, q.x, q.y);
}

// The closed outline through the points with no segment longer than
// MAX_SPACING, except segments that start or end at the origin. Throws with the
// given trace's texts when the result would be more than a trace can carry.
std::vector<Point> Densify(const std::vector<Point>& points, const NShape& owner)
{
    std::vector<Point> dense;
    const std::size_t count = points.size();
    for (std::size_t i = 0; i <= count; ++i)
    {
        // i == count is the closing segment from the last point to the first;
        // its points go at the end.
        if (i > 0)
        {
            const Point& p = points[i - 1];
            const Point& q = points[i % count];
            if (!AtOrigin(p) && !AtOrigin(q))
            {
                const double inserted = std::trunc(std::hypot(q.x - p.x, q.y - p.y) / NStepBevelTrace::MAX_SPACING);
                if (dense.size() + inserted > static_cast<double>(NShape::MAX_POINTS))
                    throw NUtils::NWException(&owner, "ERR_SHAPE_TOO_MANY_POINTS");
                const int n = static_cast<int>(inserted);
                for (int k = 0; k < n; ++k)
                {
                    const double f = static_cast<double>(k + 1) / (n + 1);
                    dense.push_back(Point{p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f});
                }
            }
        }
        if (i < count)
        {
            if (dense.size() >= static_cast<std::size_t>(NShape::MAX_POINTS))
                throw NUtils::NWException(&owner, "ERR_SHAPE_TOO_MANY_POINTS");
            dense.push_back(points[i]);
        }
    }
    return dense;
}

// The outline without repeats of a point directly after itself (the last point
// is compared with the first too).
std::vector<Point> WithoutRepeats(const std::vector<Point>& points)
{
    std::vector<Point> distinct;
    for (const Point& p : points)
    {
        if (distinct.empty() || p.x != distinct.back().x || p.y != distinct.back().y)
            distinct.push_back(p);
    }
    while (distinct.size() > 1 && distinct.front().x == distinct.back().x && distinct.front().y == distinct.back().y)
        distinct.pop_back();
    return distinct;
}

// All points lie within MIN_LINE_DISTANCE of the line through the first point
// and the point farthest from it.
bool OnOneLine(const std::vector<Point>& points)
{
    const Point& origin = points.front();
    const Point* farthest = &origin;
    double longest = 0.0;
    for (const Point& p : points)
    {
        const double d = std::hypot(p.x - origin.x, p.y - origin.y);
        if (d > longest)
        {
            longest = d;
            farthest = &p;
        }
    }
    if (longest == 0.0)
        return true;
    const double dx = (farthest->x - origin.x) / longest;
    const double dy = (farthest->y - origin.y) / longest;
    for (const Point& p : points)
    {
        if (std::fabs(dx * (p.y - origin.y) - dy * (p.x - origin.x)) > MIN_LINE_DISTANCE)
            return false;
    }
    return true;
}

// Two segments of the closed outline that are not neighbours meet.
bool CrossesItself(const std::vector<Point>& points)
{
    const std::size_t n = points.size();
    Point q;
    for (std::size_t i = 0; i < n; ++i)
    {
        for (std::size_t j = i + 2; j < n; ++j)
        {
            if (i == 0 && j == n - 1)
                continue;
            if (Intersect(points[i], points[i + 1], points[j], points[(j + 1) % n], q))
                return true;
        }
    }
    return false;
}

// The index after which the open outline P0 .. Pn-1 starts outside any loop it
// forms, or 0 to keep its start.
std::size_t LoopFreeStart(const std::vector<Point>& p)
{
    const int n = static_cast<int>(p.size());
    const int half = n / 2;
    int u = 0;
    Point q;
    for (int j = 0; j < half; ++j)
    {
        for (int k = j + 2; k <= n - 2; ++k)
        {
            if (!Intersect(p[j], p[j + 1], p[k], p[k + 1], q))
                continue;
            if (k - j > half && u <= j)
                u = j + 2;
            else if (k - j < half && j <= u && u < k)
                u = k + 2;
        }
    }
    return n > 0 ? static_cast<std::size_t>(u % n) : 0;
}

// Each loop of the open outline (two segments that meet) collapses into the
// meeting point.
void CollapseLoops(std::vector<Point>& p)
{
    const int n = static_cast<int>(p.size());
    Point q;
    for (int j = 0; j + 1 < n - 2; ++j)
    {
        for (int k = n - 2; k >= j + 2; --k)
        {
            if (Intersect(p[j], p[j + 1], p[k], p[k + 1], q))
                std::fill(p.begin() + j + 1, p.begin() + k + 1, q);
        }
    }
}

// Drops every point closer than MIN_SPACING to the point before it; the first
// point is only compared once.
void DropClosePoints(std::vector<Point>& p)
{
    std::size_t j = 0;
    while (j < p.size())
    {
        const std::size_t next = (j + 1) % p.size();
        if (std::hypot(p[next].x - p[j].x, p[next].y - p[j].y) < NStepBevelTrace::MIN_SPACING)
        {
            p.erase(p.begin() + static_cast<std::ptrdiff_t>(next));
            if (j == 0)
                j = 1;
        }
        else
        {
            ++j;
        }
    }
}
} // namespace

NStepBevelTrace_Language::NStepBevelTrace_Language() : NWLanguageDefinition("NJob", "NStepBevelTrace") {}

void NStepBevelTrace_Language::DefineText()
{
    SetText("ERR_STEP_EDGE_DEGENERATE",
            "The edge trace encloses no area (fewer than three distinct points, or all on one line); no step trace can be built from it.");
    SetText("ERR_STEP_EDGE_SELF_CROSSING", "The edge trace crosses itself; no step trace can be built from it.");
}

NStepBevelTrace::NStepBevelTrace(const NShape& edge, NShape& step, const Heights& heights)
    : NWLanguage(NUtils::NWClassID("NJob", "NStepBevelTrace")), mEdge(edge), mStep(step), mHeights(heights)
{
    NStepBevelTrace_Language texts;
    texts.LoadText();
}

void NStepBevelTrace::Create(NStepBevel& bevel, double x, double y)
{
    if (bevel.mEdgeShape == nullptr || bevel.mShelfShape == nullptr)
        return;
    if (bevel.mEdgeShape->GetNumPoints() == 0 || bevel.LensSideReference.GetValue() != 'R')
        return;
    const Heights heights = {bevel.HeightRight.GetValue(),   bevel.HeightTopRight.GetValue(),
                             bevel.HeightTop.GetValue(),     bevel.HeightTopLeft.GetValue(),
                             bevel.HeightLeft.GetValue(),    bevel.HeightBotLeft.GetValue(),
                             bevel.HeightBottom.GetValue(),  bevel.HeightBotRight.GetValue()};
    NStepBevelTrace(*bevel.mEdgeShape, *bevel.mShelfShape, heights).Build(x, y);
}

double NStepBevelTrace::HeightAt(double angle, const Heights& heights)
{
    const double theta = WrapPositive(angle);
    // A NaN angle must not index past the eight heights; its height is NaN either way.
    const int k = std::isnan(theta) ? 0 : std::min(7, static_cast<int>(theta / OCTANT));
    const double from = heights[k];
    const double to = heights[(k + 1) % 8];
    return from + (to - from) * (theta - k * OCTANT) / OCTANT;
}

void NStepBevelTrace::Build(double x, double y)
{
    if (mEdge.GetNumPoints() == 0)
        return;

    // The step trace starts afresh, so that a failure below leaves it empty.
    if (mStep.mSourceShape != nullptr)
    {
        mStep.mSide = mStep.mSourceShape->mSide;
        mStep.mIsMoved = false;
    }
    mStep.ClearPoints();

    std::vector<Point> edge;
    edge.reserve(mEdge.mPoints.size());
    for (const NShapePoint* point : mEdge.mPoints)
        edge.push_back(Point{point->X.GetValue(), point->Y.GetValue()});
    const std::vector<Point> dense = Densify(edge, mStep);

    const std::vector<Point> distinct = WithoutRepeats(dense);
    if (distinct.size() < 3 || OnOneLine(distinct))
        throw NUtils::NWException(this, "ERR_STEP_EDGE_DEGENERATE");
    if (CrossesItself(distinct))
        throw NUtils::NWException(this, "ERR_STEP_EDGE_SELF_CROSSING");

    // The work trace orders the densified outline counterclockwise from its
    // smallest angle.
    NShape work(mEdge.GetGroup()->GetName().c_str(), nullptr);
    work.mSourceShape = mEdge.mSourceShape;
    work.mSide = mEdge.mSide;
    for (const Point& p : dense)
        work.InsertPoint(NShape::APPEND_INDEX, p.x, p.y, 0.0);
    work.NormalizePoints();

    // Each point moves inward along the bisector of its two segments.
    const std::size_t n = work.mPoints.size();
    std::vector<Point> outline(n);
    for (std::size_t i = 0; i < n; ++i)
        outline[i] = Point{work.mPoints[i]->X.GetValue(), work.mPoints[i]->Y.GetValue()};
    std::vector<Point> step(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const Point& p = outline[i];
        const Point& before = outline[(i + n - 1) % n];
        const Point& after = outline[(i + 1) % n];
        const double h = HeightAt(work.mPoints[i]->A.GetValue(), mHeights);
        const double a1 = std::atan2(before.y - p.y, before.x - p.x);
        const double a2 = std::atan2(after.y - p.y, after.x - p.x);
        const double m = a1 < a2 ? (a1 + a2) / 2.0 : (a1 + a2) / 2.0 - PI;
        step[i] = Point{p.x - h * std::cos(m), p.y - h * std::sin(m)};
    }

    std::rotate(step.begin(), step.begin() + static_cast<std::ptrdiff_t>(LoopFreeStart(step)), step.end());
    if (step.size() != 2)
        CollapseLoops(step);
    DropClosePoints(step);

    for (const Point& p : step)
        mStep.InsertPoint(NShape::APPEND_INDEX, p.x, p.y, 0.0);
    mStep.NormalizePoints();

    if (mEdge.mIsMoved && !mStep.mIsMoved)
    {
        mStep.Recalculate();
        const double dx = x - mStep.mCenterX;
        const double dy = y - mStep.mCenterY;
        for (NShapePoint* point : mStep.mPoints)
        {
            const double oldX = point->X.GetValue();
            const double oldY = point->Y.GetValue();
            const double newX = oldX + dx;
            const double newY = oldY + dy;
            if (point->R.GetValue() == 0.0)
                point->A.SetRadians(std::atan2(newY, newX));
            else
                point->A.SetRadians(point->A.GetValue() + std::atan2(newY, newX) - std::atan2(oldY, oldX));
            point->R.SetValue(std::hypot(newX, newY));
        }
        mStep.mIsMoved = true;
    }
}

} // namespace NJob
