#include "NSetupGroup.h"

#include <algorithm>

#include "NParam.h"

NSetupGroup::NSetupGroup(std::string name) : mName(std::move(name)) {}

NSetupGroup::~NSetupGroup() = default;

NSetupGroup* NSetupGroup::GetGroup(std::string name)
{
    for (NSetupGroup* group : mGroups)
    {
        if (group->mName == name)
            return group;
    }
    return nullptr;
}

void NSetupGroup::RemoveGroup(std::string name)
{
    const auto found = std::find_if(mGroups.begin(), mGroups.end(),
                                    [&name](const NSetupGroup* group) { return group->mName == name; });
    if (found != mGroups.end())
        mGroups.erase(found);
}

void NSetupGroup::SetName(std::string name)
{
    mName = std::move(name);
}

bool NSetupGroup::HasChanged()
{
    for (NSetupGroup* group : mGroups)
    {
        if (group->HasChanged())
            return true;
    }
    return std::any_of(mParams.begin(), mParams.end(), [](const NParam* param) { return param->IsSet(); });
}
