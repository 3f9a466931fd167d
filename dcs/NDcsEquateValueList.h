#pragma once

#include "NDcsEquateValue.h"
#include "NDcsRuleList.h"

// The equate rules of the site rules.
class NDcsEquateValueList : public NDcsRuleList<NDcsEquateValue>
{
public:
    explicit NDcsEquateValueList(NDynamicSetupFile* file);
    ~NDcsEquateValueList() override;
};
