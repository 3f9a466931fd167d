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
    // Points that left their trace: their groups are out of the trace's group and
    // the trace no longer observes them. Each is kept or destroyed; none may be
    // used by the caller afterwards.
    static void Give(const std::vector<NShapePoint*>& points);

private:
    static NShapePointPool& Instance();

    std::mutex mLock;
    std::vector<NShapePoint*> mSpare;
};

} // namespace NJob
