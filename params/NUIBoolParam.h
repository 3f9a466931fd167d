#pragma once

#include "NBoolParam.h"
#include "NUIParam.h"

// A boolean parameter with panel attributes.
class NUIBoolParam : public NUIParam, public NBoolParam
{
public:
    NUIBoolParam();

    // Copies the value, validity, visibility, enabled state and user level (not
    // label, unit, default or empty flag), then notifies every observer and passes
    // the value to a sharing partner.
    NUIBoolParam& operator=(const NUIBoolParam& other);
};
