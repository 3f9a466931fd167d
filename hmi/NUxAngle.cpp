/*
 * Passes the angle parameter and base URI straight to the double binding.
 */
#include "NUxAngle.h"

NUxAngle::NUxAngle(NAngleParam* param, std::string base) : NUxDouble(param, std::move(base)) {}
