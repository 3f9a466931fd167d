/*
 * Runs the angle set-up before the label change, so panel observers hear of a label on an
 * initialised parameter.
 */
#include "NUIAngleParam.h"

NUIAngleParam::NUIAngleParam() : NUIParam(), NAngleParam()
{
    mType = PARAM_UI_ANGLE;
}

void NUIAngleParam::InitAngle(const NAngle& value, const NAngle& min, const NAngle& max, std::string name)
{
    NAngleParam::InitAngle(value, min, max, name);
    SetUILabel(name);
}
