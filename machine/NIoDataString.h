/*
 * NIoDataString passes itself to the NIoDataBinding template and supplies the text-specific steps
 * as static functions, with std::string as the type they exchange with the parameter.
 */
#pragma once

#include "NIoDataBinding.h"
#include "NStringParam.h"

#include "data/DataValueString.h"

// A synchronised text value bound to a text parameter.
class NIoDataString : public NIoDataBinding<NIoDataString, DataValueString, NStringParam, std::string>
{
public:
    NIoDataString(std::string name, NStringParam* param);

    static std::string Read(const NStringParam* param);
    static void Write(NStringParam* param, const std::string& value);
    static bool SameOnWire(const std::string& a, const std::string& b);
};
