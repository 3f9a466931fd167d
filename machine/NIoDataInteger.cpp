/*
 * Supplies the binding's rules for integers; comparison needs no tolerance, as whole numbers are
 * not rounded.
 */
#include "NIoDataInteger.h"

NIoDataInteger::NIoDataInteger(std::string name, NIntParam* param) : NIoDataBinding(std::move(name), param) {}

int NIoDataInteger::Read(const NIntParam* param)
{
    return param->GetValue();
}

void NIoDataInteger::Write(NIntParam* param, int value)
{
    param->SetValue(value, false, nullptr, true);
}

bool NIoDataInteger::SameOnWire(int a, int b)
{
    return a == b;
}
