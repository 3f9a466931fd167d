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
//
// Whether a spare point may serve again is judged when it is taken, or by a
// trace that stores every value of it at once as it stores them, not when it
// is given: the taking writes the point anyway, while a judgement at the
// clearing would read every point of a trace once more, long before its next
// job. A point refused then is destroyed.
class NShapePointPool
{
public:
    // Most spare points kept; the rest are destroyed.
    static constexpr std::size_t MAX_SPARE = 10000;

    // A trace's own spare points; only its trace uses them.
    typedef std::vector<NShapePoint*> Own;

    // A spare point named by name, its group appended to parent's children when
    // parent is not null, with the values it had and not yet judged (spare
    // set), or else a new point so named and placed (spare clear): for a
    // caller that judges each spare point as it stores every value of it at
    // once (NShapePoint::Recycle, then Replace for a refused one, then
    // NShapePointValues::NewUntoldInto), so that the point's memory is read
    // in that one pass. Own spare points are taken first.
    static NShapePoint* TakeAsIs(const char* name, NSetupGroup* parent, Own& own, bool& spare);
    // For a spare point TakeAsIs gave and Recycle refused: another spare point
    // that may serve again (as TakeAt judges it; spare set), or else a new
    // point (spare clear), named like the refused one, its group in the place
    // of the refused one's among parent's children. The refused point, which
    // nobody may use any more, is destroyed.
    static NShapePoint* Replace(NShapePoint* refused, NSetupGroup* parent, Own& own, const NObserver* keeper,
                                bool& spare);
    // A point as new, named and placed as TakeAsIs places it, then set as
    // SetCartesian(x, y, z) sets it; a spare point's values are stored once
    // each.
    static NShapePoint* TakeAt(const char* name, NSetupGroup* parent, Own& own, const NObserver* keeper, double x,
                               double y, double z);
    // Points that left their trace: their groups are out of the trace's group and
    // the trace no longer observes them. Each is kept or destroyed; none may be
    // used by the caller afterwards. A kept point keeps its values until it is
    // taken again.
    static void Give(const std::vector<NShapePoint*>& points);
    // As Give, but the points join the trace's own spare points, and the trace
    // still observes them: it goes on hearing them, so that taking them back
    // costs no new registration, and stops before it gives them away.
    static void Keep(const std::vector<NShapePoint*>& points, Own& own);
    // The first count of the own spare points, in their order, are appended to
    // points and their groups to parent's children, with the values they had:
    // nobody hears of it. Only for a copy that overwrites every value, and that
    // judges each point as it reads it (NShapePoint::Recycle): the trace clears
    // them again when one may not serve.
    static void Restore(Own& own, std::size_t count, NSetupGroup* parent, std::vector<NShapePoint*>& points);

private:
    static NShapePointPool& Instance();
    // A spare point, named and placed, not yet renewed; null when none is
    // left. With judge set only one that may serve again (Recycle: keeper,
    // the trace keeping its own spare points, hears them).
    static NShapePoint* TakeSpare(const char* name, NSetupGroup* parent, Own& own, const NObserver* keeper, bool judge);
    // The same, neither named nor placed.
    static NShapePoint* PopSpare(Own& own, const NObserver* keeper, bool judge);
    static void Place(NShapePoint* point, NSetupGroup* parent);
    // Destroys a spare point that may not serve again; its group is in no
    // parent's children any more.
    static void Discard(NShapePoint* point);

    std::mutex mLock;
    std::vector<NShapePoint*> mSpare;
};

} // namespace NJob
