#include "NParamGroup.h"

#include <algorithm>
#include <utility>

#include "NListGrowth.h"
#include "NParam.h"
#include "NWException.h"

namespace NUtils
{

std::atomic<uint32_t> NParamGroup::sRenames{0};

NParamGroup::NParamGroup(std::string name, NParamGroup* parent, unsigned int index)
    : NObserver(), NSetupGroup(name), mDisplayLabel(name), mChanged(false), mName(std::move(name)), mParent(parent), mIndex(index)
{
    SetObserverType(OBSERVER_TYPE_ALL);
    if (parent != nullptr)
        parent->Add(this);
}

NParamGroup::NParamGroup(const NParamGroup& other)
    : NObserver(other), NSetupGroup(other), mParameters(other.mParameters), mChildGroups(other.mChildGroups),
      mDisplayLabel(other.mDisplayLabel), mChanged(other.mChanged.load()), mName(other.mName), mParent(other.mParent),
      mIndex(other.mIndex), mLastAdded(other.mLastAdded), mLastAddedCount(other.mLastAddedCount),
      mChildrenAtLastAdd(other.mChildrenAtLastAdd), mRenamesAtLastAdd(other.mRenamesAtLastAdd)
{
}

NParamGroup::~NParamGroup() = default;

NParamGroup* NParamGroup::GetRoot()
{
    NParamGroup* root = this;
    while (root->mParent != nullptr)
        root = root->mParent;
    return root;
}

void NParamGroup::Add(NParam* param)
{
    ReserveOneMore(mParameters, 8);
    mParameters.push_back(param);
    // AddObserver keeps an observer that is listed already as it is.
    param->AddObserver(GetRoot(), OBSERVER_TYPE_ALL);
    AddParam(param);
}

void NParamGroup::Add(NParamGroup* group)
{
    if (group == nullptr || std::find(mChildGroups.begin(), mChildGroups.end(), group) != mChildGroups.end())
        return;
    group->mIndex = group->mName.empty() ? static_cast<uint32_t>(mChildGroups.size()) : NextIndexOf(group->mName);
    mChildGroups.push_back(group);
    mLastAdded = group->mName.empty() ? nullptr : group;
    mLastAddedCount = group->mIndex + 1;
    mChildrenAtLastAdd = mChildGroups.size();
    mRenamesAtLastAdd = sRenames.load(std::memory_order_relaxed);
    group->mParent = this;
    NParamGroup* root = GetRoot();
    for (NParam* param : group->mParameters)
        param->AddObserver(root, OBSERVER_TYPE_ALL);
    mGroups.push_back(group);
}

NParam* NParamGroup::GetParam(std::string name)
{
    for (NParam* param : mParameters)
    {
        if (param->GetName() == name)
            return param;
    }
    throw NWException("Unable to find param by named in NParamGroup");
}

uint32_t NParamGroup::NextIndexOf(const std::string& name)
{
    // The list may have been changed in place since (the setup store drops groups
    // it cannot mirror): the count holds while the last child is still the one
    // counted, the length unchanged and no group renamed.
    if (mLastAdded != nullptr && mChildGroups.size() == mChildrenAtLastAdd && mChildGroups.back() == mLastAdded &&
        mRenamesAtLastAdd == sRenames.load(std::memory_order_relaxed) && mLastAdded->mName == name)
        return mLastAddedCount;
    return GetNumberOfGroup(name);
}

uint32_t NParamGroup::GetNumberOfGroup(std::string name)
{
    return static_cast<uint32_t>(std::count_if(mChildGroups.begin(), mChildGroups.end(),
                                               [&name](const NParamGroup* group) { return group->mName == name; }));
}

std::string NParamGroup::GetName() const
{
    return mName;
}

void NParamGroup::Rename(std::string name)
{
    mName = std::move(name);
    sRenames.fetch_add(1, std::memory_order_relaxed);
}

std::string NParamGroup::GetPath()
{
    return (mParent == nullptr ? std::string("/") : mParent->GetPath()) + mName + "/";
}

NParamGroup* NParamGroup::GetParent() const
{
    return mParent;
}

uint32_t NParamGroup::GetIndex() const
{
    return mIndex;
}

void NParamGroup::ResetToDefault()
{
    for (NParam* param : mParameters)
        param->ResetToDefault();
    for (NParamGroup* group : mChildGroups)
        group->ResetToDefault();
}

void NParamGroup::CopyDefaultsFromGroup(NParamGroup* source, std::vector<NParam*> excluded)
{
    if (source == nullptr)
        return;
    for (NParam* from : source->mParameters)
    {
        if (from == nullptr)
            continue;
        try
        {
            NParam* to = GetParam(from->GetName());
            if (std::find(excluded.begin(), excluded.end(), to) == excluded.end())
                to->SetDefaultValueAsString(from->GetDefaultToString());
        }
        catch (...)
        {
            // A parameter without counterpart or whose default does not convert
            // keeps its own default; the others are still copied.
        }
    }
    for (std::size_t i = 0; i < source->mChildGroups.size() && i < mChildGroups.size(); ++i)
    {
        if (source->mChildGroups[i] == nullptr || mChildGroups[i] == nullptr)
            continue;
        try
        {
            mChildGroups[i]->CopyDefaultsFromGroup(source->mChildGroups[i], excluded);
        }
        catch (...)
        {
            // Only this pair is skipped.
        }
    }
}

void NParamGroup::UpdateObserver(NObservable*, void*)
{
    // The store's exchange that clears the flag acquires it, so it sees the change
    // made before; a stronger order would only cost every notification a locked
    // store.
    mChanged.store(true, std::memory_order_release);
}

} // namespace NUtils
