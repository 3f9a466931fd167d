#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "NSetupGroup.h"
#include "NShapePoint.h"

namespace NJob
{

// Spare trace points of the whole process. Traces are rebuilt all the time (each
// job download, copy and resize replaces thousands of points); a point that left
// its trace serves the next one instead of being destroyed and built again.
// Safe to use from any thread.
//
// A trace also keeps the points it cleared as its own spare points, for its next
// job: they are taken before the shared ones, and a copy of as many points can
// take them back with their values as they were, to be overwritten all at once.
class NShapePointPool
{
public:
    // Most spare points kept; the rest are destroyed.
    static constexpr std::size_t MAX_SPARE = 10000;

    // A trace's own spare points; only its trace uses them.
    typedef std::vector<NShapePoint*> Own;

    // A point as new: named by name, its group appended to parent's children
    // when parent is not null.
    // Own spare points are taken first.
    static NShapePoint* Take(const char* name, NSetupGroup* parent, Own& own);
    // As Take followed by SetCartesian(x, y, z); a spare point's values are
    // stored once each.
    static NShapePoint* TakeAt(const char* name, NSetupGroup* parent, Own& own, double x, double y, double z);
    // Points that left their trace: their groups are out of the trace's group and
    // the trace no longer observes them. Each is kept or destroyed; none may be
    // used by the caller afterwards. A kept point keeps its values until it is
    // taken again.
    static void Give(const std::vector<NShapePoint*>& points);
    // As Give, but the trace (keeper) still observes the points, and those it
    // alone hears join its own spare points: it goes on hearing them, so that
    // taking them back costs no new registration, and stops before it gives
    // them away.
    static void Keep(const std::vector<NShapePoint*>& points, Own& own, const NObserver* keeper);
    // The first count of the own spare points, in their order, are appended to
    // points and their groups to parent's children, with the values they had:
    // nobody hears of it. Only for a copy that overwrites every value.
    static void Restore(Own& own, std::size_t count, NSetupGroup* parent, std::vector<NShapePoint*>& points);

private:
    static NShapePointPool& Instance();
    // A spare point named and placed, not yet renewed; null when none is left.
    static NShapePoint* TakeSpare(const char* name, NSetupGroup* parent, Own& own);
    static void Place(NShapePoint* point, NSetupGroup* parent);
    // The points that may serve again, out of points; the others are destroyed.
    static std::vector<NShapePoint*> Reusable(const std::vector<NShapePoint*>& points, const NObserver* keeper);

    std::mutex mLock;
    std::vector<NShapePoint*> mSpare;
};

} // namespace NJob
