#pragma once

#include "NDcsOverrideValue.h"
#include "NDcsRuleList.h"

// The override rules of the site rules.
class NDcsOverrideValueList : public NDcsRuleList<NDcsOverrideValue>
{
public:
    explicit NDcsOverrideValueList(NDynamicSetupFile* file);
    ~NDcsOverrideValueList() override;
};
