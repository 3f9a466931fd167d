/*
 * Handles a text parameter for the binding template: values pass in both directions unconverted,
 * and two texts match only when identical, case included.
 */
#include "NIoDataString.h"

NIoDataString::NIoDataString(std::string name, NStringParam* param) : NIoDataBinding(std::move(name), param) {}

std::string NIoDataString::Read(const NStringParam* param)
{
    return param->GetValue();
}

void NIoDataString::Write(NStringParam* param, const std::string& value)
{
    param->SetValue(value);
}

bool NIoDataString::SameOnWire(const std::string& a, const std::string& b)
{
    return a == b;
}
