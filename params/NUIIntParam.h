#pragma once

#include "NIntParam.h"
#include "NUIParam.h"

// An integer parameter with panel attributes.
class NUIIntParam : public NUIParam, public NIntParam
{
public:
    NUIIntParam();

    // Copies value, limits, default, empty flag, validity, label, visibility,
    // enabled state, unit, precision and user level (not the format options or the
    // name), then notifies every observer and passes the value to a sharing partner.
    NUIIntParam& operator=(const NUIIntParam& other);
};
