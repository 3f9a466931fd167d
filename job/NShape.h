#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

#include "NAngle.h"
#include "NIntParam.h"
#include "NJobAngles.h"
#include "NObserver.h"
#include "NSetupGroup.h"
#include "NShapePoint.h"
#include "NShapePointPool.h"
#include "NShapePointValues.h"
#include "NUIDoubleParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

namespace NJob
{

// How a trace is resized: by a change of its larger box dimension, or to a circumference.
enum NSizingMethodType
{
    SIZING_BOX = 0,
    SIZING_CIRCUMFERENCE = 1
};

// Texts of a trace.
class NShape_Language : public NUtils::NWLanguageDefinition
{
public:
    NShape_Language();
    void DefineText() override;
};

// A trace: the closed outline of a lens shape around its origin as an ordered list
// of points, with its derived box, circumference, centre and largest diameter.
// Lengths in mm, angles in radians counterclockwise from +X; a normalised trace
// runs counterclockwise and starts at its smallest angle.
//
// Derived values are only current after Recalculate(), which callers may call
// freely: it does nothing while no point changed.
class NShape : public NObserver, public NUtils::NWLanguage
{
public:
    // Index of InsertPoint that appends without renaming the point groups.
    static constexpr unsigned int APPEND_INDEX = 0x7FFFFFFF;
    // Most points a lens trace can carry; counts from outside above it are refused.
    static constexpr int MAX_POINTS = 10000;
    // Most rounds of the circumference fit before it gives up.
    static constexpr int MAX_FIT_ROUNDS = 100;

    // The trace's group is named by name and appended to parent's child groups
    // (a parent-less trace serves as private working data).
    NShape(const char* name, NSetupGroup* parent);
    NShape(const NShape&) = delete;
    // Gives up its points and takes its group out of the parent's children.
    ~NShape() override;

    void UpdateObserver(NObservable* subject, void* data) override;

    // A trace of a tray shares the tray's trace lock (see NTray::mTraceLock); a
    // private trace has none. Every operation of the trace that changes its points
    // or its derived values holds the lock while it runs. Whoever reads the points
    // or the derived values on another thread than the trace's writers, or writes
    // points one by one (readers of job data), holds it too: LockTrace() gives the
    // lock held, or no lock for a private trace.
    void ShareTraceLock(std::recursive_mutex* lock);
    std::unique_lock<std::recursive_mutex> LockTrace() const;

    // Replaces all points by copies of other's points and takes its side letter.
    // The source pointer, the moved mark and the derived values stay. A source of
    // exactly one point throws "ERR_SHAPE_POINT_OUT_OF_RANGE" (after this trace was
    // emptied). With as many points as the source, the values are copied into the
    // points this trace has.
    NShape& operator=(const NShape& other);

    void Initialize();
    // Replaces all points by NumPoints blank points named Point0, Point1, ... for a
    // reader to fill by name. A count above MAX_POINTS throws
    // "ERR_SHAPE_TOO_MANY_POINTS" before anything changes (NumPoints is set back).
    void AllocateStorage();
    // As AllocateStorage followed by the writes fill makes to the new points,
    // made on their values instead (NShapePointValues, as those of new points,
    // in list order), so that each point is stored once, as a reader that
    // knows all values at once can have it. When fill throws, the points take
    // what it wrote before, and the exception goes on.
    typedef std::function<void(std::vector<NShapePointValues>& values)> Fill;
    void AllocateStorage(const Fill& fill);
    // NumPoints := number of points; with rename the point groups are named
    // Point0, Point1, ... in list order again.
    void UpdateNumPoints(bool rename);
    // The points leave the trace; those that may serve again stay with it as its
    // spare points for its next job.
    void ClearPoints();
    void Recalculate();
    // Angles into [0, 2 pi), counterclockwise order, smallest angle first.
    void NormalizePoints();
    // The ordering half of NormalizePoints for any list whose entries give their
    // (wrapped) angle through angleOf: reversed when fewer than half of the steps
    // run counterclockwise, then rotated to start at the smallest angle (ties keep
    // the earlier entry). The list must not be empty.
    template <class List, class AngleOf>
    static void OrderCounterclockwise(List& points, AngleOf angleOf)
    {
        std::size_t counterclockwise = 0;
        double previous = angleOf(points.back());
        for (const auto& point : points)
        {
            const double angle = angleOf(point);
            if (WrapSigned(angle - previous) >= 0.0)
                ++counterclockwise;
            previous = angle;
        }
        if (counterclockwise < points.size() / 2)
            std::reverse(points.begin(), points.end());
        const auto first = std::min_element(
            points.begin(), points.end(), [&angleOf](const auto& a, const auto& b) { return angleOf(a) < angleOf(b); });
        std::rotate(points.begin(), first, points.end());
    }
    // Mirrors the trace about the line through the origin at the given angle;
    // 90 degrees maps a to pi - a (the other eye).
    void FlipPoints(const NAngle& axis);
    // From the source trace (when set), by a change of the larger box dimension in
    // mm, or to a circumference (method 1, or a value above 65).
    void Resize(double value, NSizingMethodType method);
    // Scales the trace until its circumference is the target (below 65: a change
    // of the current circumference). Throws "ERR_SHAPE_CIRCUM_NO_FIT", with the
    // radii as they were, when the fit cannot converge.
    void FindResizeRatio(double target);
    // X of the edge at height y on side 1 (nasal) or 2 (temporal); 0 when no
    // segment crosses that height.
    double GetXAtY(double y, unsigned int side) const;
    bool IsEvenlySpaced() const;
    // Intersection (x, y) of segment 1-2 with segment 3-4.
    static bool LinesIntersect(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                               double& x, double& y);
    // An empty "EdgeShape" throws "ERR_SHAPE_NOT_DEFINED"; otherwise each point's checks.
    void CheckIsJobValid(unsigned int mask) const;

    // Both throw "ERR_SHAPE_POINT_OUT_OF_RANGE" for i < 0 or i >= the point count.
    NShapePoint& operator[](int i);
    // A free copy of point i, its group named like the point's.
    NShapePoint operator[](int i) const;

    // Inserts a point before index (APPEND_INDEX appends without renaming); an index
    // above the count throws "ERR_SHAPE_POINT_CANT_INSERT", a full trace
    // "ERR_SHAPE_TOO_MANY_POINTS".
    void InsertPoint(unsigned int index, double x, double y, double z);
    // Reduces every point's angle by the given angle (not wrapped).
    void RotatePoints(const NAngle& angle, double, double);
    // A free point at a fractional position, brought into [0, n) first; whole
    // positions copy the point, others interpolate X, Y and Z towards the next
    // point (the first after the last). Fewer than 2 points, or a position that
    // is not a finite number, throw "ERR_SHAPE_POINT_OUT_OF_RANGE".
    NShapePoint GetPoint(double index, bool interpolate = true) const;

    // Throws "ERR_SHAPE_TOO_MANY_POINTS" when count exceeds MAX_POINTS; readers
    // check a declared count with it before they insert any point.
    void CheckPointCount(long long count) const;

    int GetNumPoints() const;
    NSetupGroup* GetGroup();
    const NSetupGroup* GetGroup() const;

private:
    // A new point named "Point<count>" in this trace's group and observed by it,
    // set to x, y, z as SetCartesian sets a point, not yet in the list.
    NShapePoint* NewPointAt(double x, double y, double z);
    // Takes every point's group out of the trace's group in one pass.
    void RemovePointGroups();
    // Replaces all points by count points named Point0, Point1, ..., in this
    // trace's group and observed by it, each stored once with what fill makes
    // of its values (as AllocateStorage(fill)); nobody is told.
    void RebuildPoints(std::size_t count, const Fill& fill);
    [[noreturn]] void Fail(const char* id) const;

    // The points as resizing reads and writes them: the trace's own points, or
    // their values worked out on the side (defined with the trace's code).
    class OnPoints;
    class OnValues;
    template <class Points>
    void RecalculateOn(Points& points);
    // Multiplies every radius (value as read) by ratio, notifying. True when some
    // radius reads differently afterwards.
    template <class Points>
    bool ScaleRadiiOn(Points& points, double ratio);
    template <class Points>
    void FindResizeRatioOn(Points& points, double target);
    // What Resize does once the points hold the source's values (just copied
    // when copied).
    template <class Points>
    void ResizeOn(Points& points, double value, NSizingMethodType method, bool copied);

    NSetupGroup* mParentGroup;
    NSetupGroup mGroup;
    // Points the trace cleared, out of its group and heard by nobody but the
    // trace; given to the shared spare points, unobserved, when the trace goes.
    NShapePointPool::Own mSparePoints;
    // Not owned: the tray's, or none.
    std::recursive_mutex* mTraceLock;

public:
    NShape* mSourceShape;
    std::atomic<bool> mNeedsRecalculate;
    bool mIsMoved;
    double mBoxWidth;
    double mMaxX;
    double mMinX;
    double mBoxHeight;
    double mMaxY;
    double mMinY;
    double mCircumference;
    double mCircumference3D;
    double mMaxDiameter;
    NAngle mMaxRadiusAngle;
    double mCenterX;
    double mCenterY;
    double mResizeRatio;
    std::vector<NShapePoint*> mPoints; // owned
    NIntParam NumPoints;
    NUIDoubleParam A; // box width for the panel
    NUIDoubleParam B; // box height for the panel
    NUIDoubleParam C; // circumference for the panel
    char mSide;       // 'R' or 'L'
};

} // namespace NJob
