#pragma once

#include <string>

#include "NStringParam.h"
#include "NUIParam.h"

// A text parameter with panel attributes.
class NUIStringParam : public NUIParam, public NStringParam
{
public:
    NUIStringParam();

    // As the string kind's assignments from a text.
    NUIStringParam& operator=(const char* text);
    NUIStringParam& operator=(std::string text);
    // Value (through SetValue), empty flag, validity, default, label, visibility,
    // enabled state, unit and user level; then notifies every observer.
    NUIStringParam& operator=(const NUIStringParam& other);
};
