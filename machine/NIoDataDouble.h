#pragma once

#include "NDoubleParam.h"
#include "NIoDataBinding.h"

#include "data/DataValueDouble.h"

// A synchronised double value bound to a double parameter. Unlike the value kind,
// the binding publishes any change of the parameter, however small.
class NIoDataDouble : public NIoDataBinding<NIoDataDouble, DataValueDouble, NDoubleParam, double>
{
public:
    NIoDataDouble(std::string name, NDoubleParam* param);

    static double Read(const NDoubleParam* param);
    static void Write(NDoubleParam* param, double value);
    // The wire carries six decimals, rounded.
    static bool SameOnWire(double a, double b);
};
