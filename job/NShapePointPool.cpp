/*
 * Supplies traces with points, reusing spare ones before building new ones. A take looks first in
 * the caller's own list, then in the list shared by all traces, and builds a point when both run
 * out. Points return through Keep to the caller's list or through Give to the shared one. The
 * pool's lock covers the shared list alone, so callers must see to it that no two threads use the
 * same own list. A spare point's group must already be out of its parent's children, because Place
 * appends it again and Discard does not search for it.
 */
#include "NShapePointPool.h"

#include <algorithm>

namespace NJob
{

namespace
{
// How many points ahead of the one taken a take asks for the memory of.
constexpr std::size_t TAKE_AHEAD = 8;
} // namespace

NShapePointPool& NShapePointPool::Instance()
{
    // Never destroyed: traces of static objects may give points back during exit.
    static NShapePointPool* pool = new NShapePointPool();
    return *pool;
}

NShapePoint* NShapePointPool::TakeAsIs(const char* name, NSetupGroup* parent, Own& own, bool& spare)
{
    // Taken without judgement, so a spare point still has the values and settings of its last use;
    // the caller learns this from spare and can swap an unfit one through Replace.
    NShapePoint* point = TakeSpare(name, parent, own, nullptr, false);
    spare = point != nullptr;
    return spare ? point : new NShapePoint(name, parent);
}

NShapePoint* NShapePointPool::Replace(NShapePoint* refused, NSetupGroup* parent, Own& own, const NObserver* keeper,
                                      bool& spare)
{
    const std::string& name = refused->mGroup.GetName();
    NShapePoint* point = PopSpare(own, keeper, true);
    spare = point != nullptr;
    if (spare)
        point->mGroup.SetName(name);
    else
        point = new NShapePoint(name.c_str(), nullptr);
    point->mParentGroup = parent;
    if (parent != nullptr)
    {
        std::vector<NSetupGroup*>& children = parent->mGroups;
        const auto found = std::find(children.begin(), children.end(), &refused->mGroup);
        // Takes over the same position, so the order of the children stays: a group refused at
        // index 3 is followed by the new one at index 3.
        if (found != children.end())
            *found = &point->mGroup;
        else
            children.push_back(&point->mGroup);
    }
    // Comes last, because the refused point's name and group address are needed up to here.
    Discard(refused);
    return point;
}

NShapePoint* NShapePointPool::TakeAt(const char* name, NSetupGroup* parent, Own& own, const NObserver* keeper, double x,
                                     double y, double z)
{
    NShapePoint* point = TakeSpare(name, parent, own, keeper, true);
    if (point == nullptr)
    {
        point = new NShapePoint(name, parent);
        point->SetCartesian(x, y, z);
        return point;
    }
    // RenewAt requires a point that Recycle accepted, which the judged take above ensures.
    point->RenewAt(x, y, z);
    return point;
}

NShapePoint* NShapePointPool::TakeSpare(const char* name, NSetupGroup* parent, Own& own, const NObserver* keeper,
                                        bool judge)
{
    NShapePoint* point = PopSpare(own, keeper, judge);
    if (point == nullptr)
        return nullptr;
    point->mGroup.SetName(name);
    Place(point, parent);
    return point;
}

NShapePoint* NShapePointPool::PopSpare(Own& own, const NObserver* keeper, bool judge)
{
    NShapePoint* point = nullptr;
    while (point == nullptr && !own.empty())
    {
        // A trace takes its own points one after another: the next ones'
        // memory comes while this one is taken and judged.
        if (own.size() > TAKE_AHEAD)
        {
            // With 20 points in the list, index 19 is taken now and index 11 is fetched, which is
            // due eight takes later.
            const NShapePoint* ahead = own[own.size() - 1 - TAKE_AHEAD];
            if (judge)
                ahead->Prefetch();
            else
                ahead->PrefetchTake();
        }
        point = own.back();
        own.pop_back();
        // An unfit point is deleted and the search goes on with the next one, so one take may use
        // up several spare points.
        if (judge && !point->Recycle(keeper))
        {
            Discard(point);
            point = nullptr;
        }
    }
    NShapePointPool& pool = Instance();
    while (point == nullptr)
    {
        {
            // Held for the pop alone; judging and deleting happen after it is released, so other
            // threads do not wait for them.
            std::lock_guard<std::mutex> lock(pool.mLock);
            if (pool.mSpare.empty())
                return nullptr;
            point = pool.mSpare.back();
            pool.mSpare.pop_back();
        }
        // Points in the shared list are heard by nobody, so no keeper is allowed for here.
        if (judge && !point->Recycle(nullptr))
        {
            Discard(point);
            point = nullptr;
        }
    }
    return point;
}

void NShapePointPool::Place(NShapePoint* point, NSetupGroup* parent)
{
    point->mParentGroup = parent;
    if (parent != nullptr)
        parent->mGroups.push_back(&point->mGroup);
}

void NShapePointPool::Discard(NShapePoint* point)
{
    // Out of its parent's children already: no search for it there.
    point->mParentGroup = nullptr;
    delete point;
}

void NShapePointPool::Restore(Own& own, std::size_t count, NSetupGroup* parent, std::vector<NShapePoint*>& points)
{
    if (parent != nullptr)
        parent->mGroups.reserve(parent->mGroups.size() + count);
    points.reserve(points.size() + count);
    // Takes from the front, unlike PopSpare, so points come back in the order they were kept, with
    // names and values untouched. count must not exceed own.size().
    for (std::size_t i = 0; i < count; ++i)
    {
        Place(own[i], parent);
        points.push_back(own[i]);
    }
    own.erase(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(count));
}

void NShapePointPool::Keep(const std::vector<NShapePoint*>& points, Own& own)
{
    // Only pointers are copied: the caller has to drop them from its own point list, or two lists
    // would own the same points.
    own.insert(own.end(), points.begin(), points.end());
}

void NShapePointPool::Give(const std::vector<NShapePoint*>& points)
{
    // Cleared first, so that a later delete does not reach into a parent group that may be gone by
    // then.
    for (NShapePoint* point : points)
        point->mParentGroup = nullptr;
    NShapePointPool& pool = Instance();
    std::size_t kept = 0;
    {
        std::lock_guard<std::mutex> lock(pool.mLock);
        // The inner min keeps the unsigned subtraction from wrapping when the list is full. With
        // room for 5 and 8 points given, 5 are kept and the last 3 are deleted below, outside the
        // lock.
        kept = std::min(points.size(), MAX_SPARE - std::min(MAX_SPARE, pool.mSpare.size()));
        pool.mSpare.insert(pool.mSpare.end(), points.begin(), points.begin() + static_cast<std::ptrdiff_t>(kept));
    }
    for (std::size_t i = kept; i < points.size(); ++i)
        delete points[i];
}

} // namespace NJob
