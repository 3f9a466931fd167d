#pragma once

#include "NDoubleParam.h"
#include "NUIParam.h"

// A double parameter with panel attributes.
class NUIDoubleParam : public NUIParam, public NDoubleParam
{
public:
    NUIDoubleParam();
    // A new parameter that takes the other's state by copy assignment; its name
    // stays "(none)" for the owner to set.
    NUIDoubleParam(const NUIDoubleParam& other);

    // Copies value, limits, default, empty flag, validity, visibility, enabled
    // state, unit, precision, label and user level (not the format options or the
    // name), then notifies every observer and passes the value to a sharing partner.
    NUIDoubleParam& operator=(const NUIDoubleParam& other);
};
