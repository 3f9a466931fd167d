#pragma once

#include "data/DataValue.h"

#include <map>
#include <string>

// An inner node of the synchronised value tree: a name, the values hung on it
// and its sub-groups. The group owns neither; they are members of the object
// that embeds the group or of its owner. The maps order names by plain byte
// comparison, which is the order the MQTT client visits, subscribes and
// publishes in.
class DataGroup
{
public:
    using DataValueMap = std::map<std::string, DataValue*>;
    using DataGroupMap = std::map<std::string, DataGroup*>;

    explicit DataGroup(std::string name);
    virtual ~DataGroup() = default;

    // Files under the item's own name, replacing what was filed there.
    void AddGroup(DataGroup* group);
    void AddValue(DataValue* value);

    std::string GetName() const;
    bool GroupExist(const std::string& name) const;
    bool ValueExist(const std::string& name) const;
    // Null when the name is not filed.
    DataGroup* GetGroup(const std::string& name) const;
    DataValue* GetValue(const std::string& name) const;

    DataGroupMap::const_iterator GetDataGroupBegin() const;
    DataGroupMap::const_iterator GetDataGroupEnd() const;
    DataValueMap::const_iterator GetDataValueBegin() const;
    DataValueMap::const_iterator GetDataValueEnd() const;

    // Forgets, down the whole sub-tree, that the values were announced, so the
    // next connection announces every value again.
    void ClearIsConnected();

    // Hands the mirroring client's signal (or null) to every value of the
    // sub-tree.
    void SetChangeSignal(DataChangeSignal* signal);

protected:
    std::string mName;
    DataValueMap mDataValueList;
    DataGroupMap mDataGroupList;
};
