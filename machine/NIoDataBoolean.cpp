/*
 * Supplies the binding's rules for booleans: read and write go straight to the parameter, and
 * comparison is exact.
 */
#include "NIoDataBoolean.h"

NIoDataBoolean::NIoDataBoolean(std::string name, NBoolParam* param) : NIoDataBinding(std::move(name), param) {}

bool NIoDataBoolean::Read(const NBoolParam* param)
{
    return param->GetValue();
}

void NIoDataBoolean::Write(NBoolParam* param, bool value)
{
    param->SetValue(value, false, nullptr, true, true);
}

bool NIoDataBoolean::SameOnWire(bool a, bool b)
{
    return a == b;
}
