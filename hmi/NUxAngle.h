#pragma once

#include <string>

#include "NAngleParam.h"
#include "NUxDouble.h"

// An angle parameter as a panel number widget in degrees. The double binding tells
// angles by their kind; this class names them where a page or the generator keeps
// angle bindings apart.
class NUxAngle : public NUxDouble
{
public:
    NUxAngle(NAngleParam* param, std::string base);
};
