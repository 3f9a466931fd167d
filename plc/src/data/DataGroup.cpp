/*
 * Files values and sub-groups by name in two maps of borrowed pointers and passes tree-wide
 * settings down by recursion, sub-groups first. The maps have no lock, so the tree must be
 * complete before another thread walks it, and a group must not be filed below itself or the
 * recursion would not end.
 */
#include "data/DataGroup.h"

#include <utility>

DataGroup::DataGroup(std::string name) : mName(std::move(name)) {}

void DataGroup::AddGroup(DataGroup* group)
{
    mDataGroupList[group->GetName()] = group;
}

void DataGroup::AddValue(DataValue* value)
{
    // The key is the name at the time of filing; assigning over the value later can change its
    // name but not this key.
    mDataValueList[value->GetName()] = value;
}

std::string DataGroup::GetName() const
{
    return mName;
}

bool DataGroup::GroupExist(const std::string& name) const
{
    return mDataGroupList.count(name) != 0;
}

bool DataGroup::ValueExist(const std::string& name) const
{
    return mDataValueList.count(name) != 0;
}

DataGroup* DataGroup::GetGroup(const std::string& name) const
{
    const auto it = mDataGroupList.find(name);
    return it == mDataGroupList.end() ? nullptr : it->second;
}

DataValue* DataGroup::GetValue(const std::string& name) const
{
    const auto it = mDataValueList.find(name);
    return it == mDataValueList.end() ? nullptr : it->second;
}

DataGroup::DataGroupMap::const_iterator DataGroup::GetDataGroupBegin() const
{
    return mDataGroupList.begin();
}

DataGroup::DataGroupMap::const_iterator DataGroup::GetDataGroupEnd() const
{
    return mDataGroupList.end();
}

DataGroup::DataValueMap::const_iterator DataGroup::GetDataValueBegin() const
{
    return mDataValueList.begin();
}

DataGroup::DataValueMap::const_iterator DataGroup::GetDataValueEnd() const
{
    return mDataValueList.end();
}

void DataGroup::ClearIsConnected()
{
    for (auto& group : mDataGroupList)
        group.second->ClearIsConnected();
    for (auto& value : mDataValueList)
        value.second->SetIsConnected(false);
}

// Each value takes the value lock for itself, so the sub-tree switches one value at a time.
void DataGroup::SetChangeSignal(DataChangeSignal* signal)
{
    for (auto& group : mDataGroupList)
        group.second->SetChangeSignal(signal);
    for (auto& value : mDataValueList)
        value.second->SetChangeSignal(signal);
}
