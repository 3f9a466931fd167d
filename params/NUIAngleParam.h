#pragma once

#include <string>

#include "NAngleParam.h"
#include "NUIParam.h"

// An angle parameter with panel attributes; labelled with its name by InitAngle.
class NUIAngleParam : public NUIParam, public NAngleParam
{
public:
    NUIAngleParam();

    // The angle kind's InitAngle, then the name becomes the panel label.
    void InitAngle(const NAngle& value, const NAngle& min, const NAngle& max, std::string name) override;
};
