#include "NShapePointPool.h"

#include <algorithm>

namespace NJob
{

NShapePointPool& NShapePointPool::Instance()
{
    // Never destroyed: traces of static objects may give points back during exit.
    static NShapePointPool* pool = new NShapePointPool();
    return *pool;
}

NShapePoint* NShapePointPool::Take(const char* name, NSetupGroup* parent, Own& own)
{
    NShapePoint* point = TakeSpare(name, parent, own);
    if (point == nullptr)
        return new NShapePoint(name, parent);
    point->Renew();
    return point;
}

NShapePoint* NShapePointPool::TakeAt(const char* name, NSetupGroup* parent, Own& own, double x, double y, double z)
{
    NShapePoint* point = TakeSpare(name, parent, own);
    if (point == nullptr)
    {
        point = new NShapePoint(name, parent);
        point->SetCartesian(x, y, z);
        return point;
    }
    point->RenewAt(x, y, z);
    return point;
}

NShapePoint* NShapePointPool::TakeSpare(const char* name, NSetupGroup* parent, Own& own)
{
    NShapePoint* point = nullptr;
    if (!own.empty())
    {
        point = own.back();
        own.pop_back();
    }
    else
    {
        NShapePointPool& pool = Instance();
        std::lock_guard<std::mutex> lock(pool.mLock);
        if (!pool.mSpare.empty())
        {
            point = pool.mSpare.back();
            pool.mSpare.pop_back();
        }
    }
    if (point == nullptr)
        return nullptr;
    point->mGroup.SetName(name);
    Place(point, parent);
    return point;
}

void NShapePointPool::Place(NShapePoint* point, NSetupGroup* parent)
{
    point->mParentGroup = parent;
    if (parent != nullptr)
        parent->mGroups.push_back(&point->mGroup);
}

void NShapePointPool::Restore(Own& own, std::size_t count, NSetupGroup* parent, std::vector<NShapePoint*>& points)
{
    if (parent != nullptr)
        parent->mGroups.reserve(parent->mGroups.size() + count);
    points.reserve(points.size() + count);
    for (std::size_t i = 0; i < count; ++i)
    {
        Place(own[i], parent);
        points.push_back(own[i]);
    }
    own.erase(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(count));
}

std::vector<NShapePoint*> NShapePointPool::Reusable(const std::vector<NShapePoint*>& points, const NObserver* keeper)
{
    std::vector<NShapePoint*> reusable;
    reusable.reserve(points.size());
    for (NShapePoint* point : points)
    {
        point->mParentGroup = nullptr;
        if (point->Recycle(keeper))
            reusable.push_back(point);
        else
            delete point;
    }
    return reusable;
}

void NShapePointPool::Keep(const std::vector<NShapePoint*>& points, Own& own, const NObserver* keeper)
{
    const std::vector<NShapePoint*> reusable = Reusable(points, keeper);
    own.insert(own.end(), reusable.begin(), reusable.end());
}

void NShapePointPool::Give(const std::vector<NShapePoint*>& points)
{
    const std::vector<NShapePoint*> reusable = Reusable(points, nullptr);
    NShapePointPool& pool = Instance();
    std::size_t kept = 0;
    {
        std::lock_guard<std::mutex> lock(pool.mLock);
        kept = std::min(reusable.size(), MAX_SPARE - std::min(MAX_SPARE, pool.mSpare.size()));
        pool.mSpare.insert(pool.mSpare.end(), reusable.begin(), reusable.begin() + static_cast<std::ptrdiff_t>(kept));
    }
    for (std::size_t i = kept; i < reusable.size(); ++i)
        delete reusable[i];
}

} // namespace NJob
