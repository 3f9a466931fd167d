#include "NStepBevelTrace.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "NAngle.h"
#include "NJobAngles.h"
#include "NShapePointValues.h"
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

// The segments of an outline filed in a grid of square cells by their boxes, so
// that the segments a given one may meet are looked for among few instead of
// all. Segment k runs from p[k] to p[k + 1], the last one of a closed outline to
// p[0]. Only segments whose boxes come within BOX_MARGIN of each other can meet;
// each is filed in every cell its box touches once widened by twice that, so two
// such segments always share a cell.
class SegmentGrid
{
public:
    SegmentGrid(const std::vector<Point>& p, bool closed)
        : mPoints(p), mCount(p.size() < 2 ? 0 : (closed ? p.size() : p.size() - 1)), mSeen(mCount, 0), mQuery(0)
    {
        double minX = std::numeric_limits<double>::infinity();
        double minY = minX;
        double maxX = -minX;
        double maxY = -minX;
        double length = 0.0;
        for (std::size_t k = 0; k < mCount; ++k)
        {
            const Box box = BoxOf(k, 0.0);
            if (!box.IsFinite())
                continue;
            minX = std::min(minX, box.minX);
            minY = std::min(minY, box.minY);
            maxX = std::max(maxX, box.maxX);
            maxY = std::max(maxY, box.maxY);
            length += (box.maxX - box.minX) + (box.maxY - box.minY);
        }
        if (!(minX <= maxX))
            minX = minY = maxX = maxY = 0.0;
        const double margin = 2.0 * BOX_MARGIN;
        mMinX = minX - margin;
        mMinY = minY - margin;
        const double width = maxX - minX + 2.0 * margin;
        const double height = maxY - minY + 2.0 * margin;
        const double n = static_cast<double>(std::max<std::size_t>(mCount, 1));
        // About two segments a cell along the outline, and never more cells than
        // a few per segment.
        mCell = std::max(
            {2.0 * length / n, std::sqrt(width * height / (4.0 * n)), std::max(width, height) / (4.0 * n), 1e-9});
        mColumns = static_cast<std::size_t>(width / mCell) + 1;
        mRows = static_cast<std::size_t>(height / mCell) + 1;

        // Counting pass, then filing pass, into one flat list ordered by cell.
        std::vector<CellRange> ranges(mCount);
        mStart.assign(mColumns * mRows + 1, 0);
        for (std::size_t k = 0; k < mCount; ++k)
        {
            ranges[k] = RangeOf(BoxOf(k, margin));
            if (!ranges[k].valid)
            {
                mEverywhere.push_back(k);
                continue;
            }
            for (std::size_t row = ranges[k].row0; row <= ranges[k].row1; ++row)
                for (std::size_t column = ranges[k].column0; column <= ranges[k].column1; ++column)
                    ++mStart[row * mColumns + column + 1];
        }
        for (std::size_t c = 1; c < mStart.size(); ++c)
            mStart[c] += mStart[c - 1];
        mFiled.resize(mStart.back());
        std::vector<std::size_t> next(mStart.begin(), mStart.end() - 1);
        for (std::size_t k = 0; k < mCount; ++k)
        {
            if (!ranges[k].valid)
                continue;
            for (std::size_t row = ranges[k].row0; row <= ranges[k].row1; ++row)
                for (std::size_t column = ranges[k].column0; column <= ranges[k].column1; ++column)
                    mFiled[next[row * mColumns + column]++] = k;
        }
    }

    // Calls visit(k) once for every segment k that may meet segment a-b (all
    // segments when a-b is not in the grid's reach).
    template <class Visit>
    void ForEachNear(const Point& a, const Point& b, Visit visit)
    {
        const CellRange range =
            RangeOf(Box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
        if (!range.valid)
        {
            for (std::size_t k = 0; k < mCount; ++k)
                visit(k);
            return;
        }
        ++mQuery;
        for (std::size_t row = range.row0; row <= range.row1; ++row)
        {
            for (std::size_t column = range.column0; column <= range.column1; ++column)
            {
                const std::size_t cell = row * mColumns + column;
                for (std::size_t i = mStart[cell]; i < mStart[cell + 1]; ++i)
                {
                    const std::size_t k = mFiled[i];
                    if (mSeen[k] != mQuery)
                    {
                        mSeen[k] = mQuery;
                        visit(k);
                    }
                }
            }
        }
        for (std::size_t k : mEverywhere)
            visit(k);
    }

private:
    struct Box
    {
        double minX, minY, maxX, maxY;

        bool IsFinite() const
        {
            return std::isfinite(minX) && std::isfinite(minY) && std::isfinite(maxX) && std::isfinite(maxY);
        }
    };

    struct CellRange
    {
        bool valid;
        std::size_t column0, column1, row0, row1;
    };

    // Segments touching more cells than this, or out of reach of the grid, are
    // compared with every segment instead.
    static constexpr std::size_t MAX_CELLS = 64;

    Box BoxOf(std::size_t k, double margin) const
    {
        const Point& a = mPoints[k];
        const Point& b = mPoints[(k + 1) % mPoints.size()];
        return Box{std::min(a.x, b.x) - margin, std::min(a.y, b.y) - margin, std::max(a.x, b.x) + margin,
                   std::max(a.y, b.y) + margin};
    }

    // Cell index of a coordinate, kept inside the grid (monotonic, so a box
    // covering a point covers the point's cell).
    static std::size_t CellOf(double value, double origin, double cell, std::size_t count)
    {
        const double index = std::floor((value - origin) / cell);
        if (!(index > 0.0))
            return 0;
        return index >= static_cast<double>(count - 1) ? count - 1 : static_cast<std::size_t>(index);
    }

    CellRange RangeOf(const Box& box) const
    {
        CellRange range{false, 0, 0, 0, 0};
        if (!box.IsFinite())
            return range;
        range.column0 = CellOf(box.minX, mMinX, mCell, mColumns);
        range.column1 = CellOf(box.maxX, mMinX, mCell, mColumns);
        range.row0 = CellOf(box.minY, mMinY, mCell, mRows);
        range.row1 = CellOf(box.maxY, mMinY, mCell, mRows);
        range.valid = (range.column1 - range.column0 + 1) * (range.row1 - range.row0 + 1) <= MAX_CELLS;
        return range;
    }

    const std::vector<Point>& mPoints;
    std::size_t mCount;
    double mMinX = 0.0;
    double mMinY = 0.0;
    double mCell = 1.0;
    std::size_t mColumns = 1;
    std::size_t mRows = 1;
    std::vector<std::size_t> mStart; // first filed entry of each cell, and the end
    std::vector<std::size_t> mFiled; // segment numbers, cell by cell
    std::vector<std::size_t> mEverywhere;
    std::vector<unsigned> mSeen; // query that last visited each segment
    unsigned mQuery;
};

// Two segments of the closed outline that are not neighbours meet.
bool CrossesItself(const std::vector<Point>& points)
{
    const std::size_t n = points.size();
    SegmentGrid grid(points, true);
    Point q;
    bool crossing = false;
    for (std::size_t i = 0; i + 2 < n && !crossing; ++i)
    {
        grid.ForEachNear(points[i], points[i + 1], [&](std::size_t j) {
            if (crossing || j < i + 2 || (i == 0 && j == n - 1))
                return;
            crossing = Intersect(points[i], points[i + 1], points[j], points[(j + 1) % n], q);
        });
    }
    return crossing;
}

// The index after which the open outline P0 .. Pn-1 starts outside any loop it
// forms, or 0 to keep its start. The meeting segment pairs (j, k) are taken in
// order of j, then k.
std::size_t LoopFreeStart(const std::vector<Point>& p)
{
    const int n = static_cast<int>(p.size());
    const int half = n / 2;
    SegmentGrid grid(p, false);
    int u = 0;
    Point q;
    std::vector<int> meeting;
    for (int j = 0; j < half; ++j)
    {
        meeting.clear();
        grid.ForEachNear(p[j], p[j + 1], [&](std::size_t segment) {
            const int k = static_cast<int>(segment);
            if (k >= j + 2 && k <= n - 2 && Intersect(p[j], p[j + 1], p[k], p[k + 1], q))
                meeting.push_back(k);
        });
        std::sort(meeting.begin(), meeting.end());
        for (const int k : meeting)
        {
            if (k - j > half && u <= j)
                u = j + 2;
            else if (k - j < half && j <= u && u < k)
                u = k + 2;
        }
    }
    return n > 0 ? static_cast<std::size_t>(u % n) : 0;
}

// Each loop of the open outline (two segments that meet) collapses into the
// meeting point: from each segment, the farthest later segment it meets. A
// collapsed loop leaves only zero-length segments behind, which meet nothing,
// and the segments after a segment are never moved before it is looked at, so
// the grid of the outline as it came serves throughout.
void CollapseLoops(std::vector<Point>& p)
{
    const int n = static_cast<int>(p.size());
    SegmentGrid grid(p, false);
    Point q;
    std::vector<int> candidates;
    for (int j = 0; j + 1 < n - 2; ++j)
    {
        if (p[j].x == p[j + 1].x && p[j].y == p[j + 1].y)
            continue;
        candidates.clear();
        grid.ForEachNear(p[j], p[j + 1], [&](std::size_t segment) {
            const int k = static_cast<int>(segment);
            if (k >= j + 2 && k <= n - 2)
                candidates.push_back(k);
        });
        std::sort(candidates.begin(), candidates.end(), std::greater<int>());
        for (const int k : candidates)
        {
            if (Intersect(p[j], p[j + 1], p[k], p[k + 1], q))
            {
                std::fill(p.begin() + j + 1, p.begin() + k + 1, q);
                break;
            }
        }
    }
}

// Drops every point closer than MIN_SPACING to the point kept before it; the
// first point is only compared with its successor once, and the last kept point
// is compared with the first, which goes when they are close.
void DropClosePoints(std::vector<Point>& p)
{
    const std::size_t count = p.size();
    if (count == 0)
        return;
    const auto close = [](const Point& from, const Point& to) {
        return std::hypot(to.x - from.x, to.y - from.y) < NStepBevelTrace::MIN_SPACING;
    };
    std::size_t kept = 1; // p[0 .. kept) are kept; the current point is p[kept - 1]
    std::size_t read = 1; // next point not yet looked at
    while (read < count)
    {
        if (close(p[kept - 1], p[read]))
        {
            ++read;
            // The first point drops one successor at most: the next one stays unexamined.
            if (kept == 1 && read < count)
                p[kept++] = p[read++];
            else if (kept == 1)
                break;
        }
        else
        {
            p[kept++] = p[read++];
        }
    }
    // The closing comparison, of the last point with the first, unless the first
    // point just dropped the only other point.
    const bool closing = read == count && !(kept == 1 && count > 1);
    p.resize(kept);
    if (closing && close(p[kept - 1], p[0]))
        p.erase(p.begin());
}
} // namespace

NStepBevelTrace_Language::NStepBevelTrace_Language() : NWLanguageDefinition("NJob", "NStepBevelTrace") {}

void NStepBevelTrace_Language::DefineText()
{
    SetText("ERR_STEP_EDGE_DEGENERATE", "The edge trace encloses no area (fewer than three distinct points, or all on "
                                        "one line); no step trace can be built from it.");
    SetText("ERR_STEP_EDGE_SELF_CROSSING", "The edge trace crosses itself; no step trace can be built from it.");
}

NStepBevelTrace::NStepBevelTrace(const NShape& edge, NShape& step, const Heights& heights)
    : NWLanguage(NUtils::NWClassID("NJob", "NStepBevelTrace")), mEdge(edge), mStep(step), mHeights(heights)
{
    NUtils::LoadTextOnce<NStepBevelTrace_Language>();
}

void NStepBevelTrace::Create(NStepBevel& bevel, double x, double y)
{
    if (bevel.mEdgeShape == nullptr || bevel.mShelfShape == nullptr)
        return;
    if (bevel.mEdgeShape->GetNumPoints() == 0 || bevel.LensSideReference.GetValue() != 'R')
        return;
    const Heights heights = {bevel.HeightRight.GetValue(),  bevel.HeightTopRight.GetValue(),
                             bevel.HeightTop.GetValue(),    bevel.HeightTopLeft.GetValue(),
                             bevel.HeightLeft.GetValue(),   bevel.HeightBotLeft.GetValue(),
                             bevel.HeightBottom.GetValue(), bevel.HeightBotRight.GetValue()};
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
    // Both are a lens's traces, under the tray's one lock.
    const auto edgeLock = mEdge.LockTrace();
    const auto stepLock = mStep.LockTrace();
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
    // smallest angle, normalised as a trace would be; it is only read, so its
    // points are plain values.
    std::vector<NShapePointValues> work(dense.size());
    for (std::size_t i = 0; i < dense.size(); ++i)
        work[i].SetCartesian(dense[i].x, dense[i].y, 0.0);
    for (NShapePointValues& point : work)
        point.SetRadians(WrapPositive(point.A()));
    NShape::OrderCounterclockwise(work, [](const NShapePointValues& point) { return point.A(); });

    // Each point moves inward along the bisector of its two segments.
    const std::size_t n = work.size();
    std::vector<Point> outline(n);
    for (std::size_t i = 0; i < n; ++i)
        outline[i] = Point{work[i].X(), work[i].Y()};
    std::vector<Point> step(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const Point& p = outline[i];
        const Point& before = outline[(i + n - 1) % n];
        const Point& after = outline[(i + 1) % n];
        const double h = HeightAt(work[i].A(), mHeights);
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
