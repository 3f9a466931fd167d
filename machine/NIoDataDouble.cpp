/*
 * Supplies the binding's rules for doubles, whose comparison allows for rounding.
 */
#include "NIoDataDouble.h"

#include <cmath>

NIoDataDouble::NIoDataDouble(std::string name, NDoubleParam* param) : NIoDataBinding(std::move(name), param) {}

double NIoDataDouble::Read(const NDoubleParam* param)
{
    return param->GetValue();
}

void NIoDataDouble::Write(NDoubleParam* param, double value)
{
    param->SetValue(value, false, nullptr, true, true);
}

bool NIoDataDouble::SameOnWire(double a, double b)
{
    // 0.1234567 coming back as 0.123457 differs by 0.0000003 and counts as the same.
    return std::fabs(a - b) <= 1e-6;
}
