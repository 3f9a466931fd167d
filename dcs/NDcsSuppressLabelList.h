#pragma once

#include "NDcsRuleList.h"
#include "NDcsSuppressLabel.h"

// The suppress rules of the site rules.
class NDcsSuppressLabelList : public NDcsRuleList<NDcsSuppressLabel>
{
public:
    explicit NDcsSuppressLabelList(NDynamicSetupFile* file);
    ~NDcsSuppressLabelList() override;
};
