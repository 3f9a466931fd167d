#pragma once

#include "NListParam.h"
#include "NUIParam.h"

// A selection list with panel attributes.
class NUIListParam : public NUIParam, public NListParam
{
public:
    NUIListParam();

    // The list assignment, then selects the other's selected id (kind 5); copies
    // visibility, enabled state and user level without a panel notification; then
    // notifies every observer once with null data.
    NUIListParam& operator=(const NUIListParam& other);
};
