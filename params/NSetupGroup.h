#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "NListGrowth.h"

class NParam;

// A folder of the setup tree: a name, the parameters registered in it and its
// child folders. Neither list is owned. The setup stores and the job objects
// append child folders to mGroups themselves.
class NSetupGroup
{
public:
    explicit NSetupGroup(std::string name);
    // Folders and parameters are neither destroyed nor told.
    virtual ~NSetupGroup();

    // Appends the parameter unless it is listed already. Inline: owners add thousands
    // of parameters at start-up, each through a group's Add.
    void AddParam(NParam* param)
    {
        if (std::find(mParams.begin(), mParams.end(), param) != mParams.end())
            return;
        ReserveOneMore(mParams, 8);
        mParams.push_back(param);
    }
    // The first child folder with exactly this name; null when there is none.
    NSetupGroup* GetGroup(std::string name);
    // Takes the first child folder with exactly this name out of the list (the
    // folder itself is not destroyed); the others keep their order.
    void RemoveGroup(std::string name);
    const std::string& GetName() const { return mName; }
    // Asks for the memory of the name, which a short name holds within itself.
    void PrefetchName() const
    {
        const char* name = reinterpret_cast<const char*>(&mName);
        __builtin_prefetch(name);
        __builtin_prefetch(name + sizeof(mName) - 1);
    }
    // Replaces the folder's name (the job objects renumber their child folders);
    // the lists stay as they are.
    void SetName(std::string name);
    // True when a parameter anywhere below has its set flag raised.
    bool HasChanged();

    std::vector<NSetupGroup*> mGroups;
    std::vector<NParam*> mParams;

private:
    std::string mName;
};
