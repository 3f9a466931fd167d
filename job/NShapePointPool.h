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
class NShapePointPool
{
public:
    // Most spare points kept; the rest are destroyed.
    static constexpr std::size_t MAX_SPARE = 10000;

    // A point as new: named by name, its group appended to parent's children
    // when parent is not null.
    static NShapePoint* Take(const char* name, NSetupGroup* parent);
    // As Take followed by SetCartesian(x, y, z); a spare point's values are
    // stored once each.
    static NShapePoint* TakeAt(const char* name, NSetupGroup* parent, double x, double y, double z);
    // Points that left their trace: their groups are out of the trace's group and
    // the trace no longer observes them. Each is kept or destroyed; none may be
    // used by the caller afterwards. A kept point keeps its values until it is
    // taken again.
    static void Give(const std::vector<NShapePoint*>& points);

private:
    static NShapePointPool& Instance();
    // A spare point named and placed, not yet renewed; null when none is left.
    static NShapePoint* TakeSpare(const char* name, NSetupGroup* parent);

    std::mutex mLock;
    std::vector<NShapePoint*> mSpare;
};

} // namespace NJob
