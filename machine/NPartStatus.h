#pragma once

#include "NWStringID.h"

class NParam;

// One value a part shows for diagnosis: the label id of the part's text table and
// the parameter shown, which the part owns.
class NPartStatus
{
public:
    NPartStatus(const NUtils::NWStringID& label, NParam* param);
    virtual ~NPartStatus();

    const NUtils::NWStringID& GetLabel() const { return mLabel; }
    NParam* GetParam() const { return mParam; }

private:
    NUtils::NWStringID mLabel;
    NParam* mParam;
};
