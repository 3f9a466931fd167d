#pragma once

#include "NUIDoubleParam.h"
#include "NUIParam.h"

namespace NEdgeProfile
{

// An edge-profile length setting in mm with its panel label.
inline void InitLength(NUIDoubleParam& param, double value, double min, double max, const char* name, const char* label)
{
    param.Init(value, min, max, name);
    param.SetUnit(NUIParam::UNIT_MM);
    param.SetUILabel(label);
}

} // namespace NEdgeProfile
