#pragma once

#include "NWStringID.h"

class NParam;

// One setting of a part offered on the diagnostics page: the label id of the
// part's text table and the parameter, which the part owns.
class NPartSetting
{
public:
    NPartSetting(const NUtils::NWStringID& label, NParam* param);
    virtual ~NPartSetting();

    const NUtils::NWStringID& GetLabel() const { return mLabel; }
    NParam* GetParam() const { return mParam; }

private:
    NUtils::NWStringID mLabel;
    NParam* mParam;
};
