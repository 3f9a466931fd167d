#pragma once

#include "NIntParam.h"
#include "NIoDataBinding.h"

#include "data/DataValueInteger.h"

// A synchronised integer value bound to an integer parameter. A received value
// outside the parameter's limits reads back as the parameter's default, which the
// binding then publishes in answer.
class NIoDataInteger : public NIoDataBinding<NIoDataInteger, DataValueInteger, NIntParam, int>
{
public:
    NIoDataInteger(std::string name, NIntParam* param);

    static int Read(const NIntParam* param);
    static void Write(NIntParam* param, int value);
    static bool SameOnWire(int a, int b);
};
