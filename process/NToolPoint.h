#pragma once

#include "NDoubleParam.h"
#include "NIntParam.h"
#include "NStringParam.h"

// One point of a tool profile in the (R, Z) half-plane of the tool axis, with a
// bit mask that classifies it. A value outside its range is held but not valid.
class NToolPoint
{
public:
    NToolPoint();
    NToolPoint(double r, double z, int type);
    // All five parameters with their validity.
    NToolPoint(const NToolPoint& other);
    NToolPoint& operator=(const NToolPoint&) = delete;
    virtual ~NToolPoint();

    NIntParam Type;
    NDoubleParam R;
    NDoubleParam Z;
    NStringParam RLabel;
    NStringParam ZLabel;
};
