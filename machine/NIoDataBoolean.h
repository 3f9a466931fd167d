#pragma once

#include "NBoolParam.h"
#include "NIoDataBinding.h"

#include "data/DataValueBoolean.h"

// A synchronised boolean value bound to a boolean parameter.
class NIoDataBoolean : public NIoDataBinding<NIoDataBoolean, DataValueBoolean, NBoolParam, bool>
{
public:
    NIoDataBoolean(std::string name, NBoolParam* param);

    static bool Read(const NBoolParam* param);
    static void Write(NBoolParam* param, bool value);
    static bool SameOnWire(bool a, bool b);
};
