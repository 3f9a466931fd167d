/*
 * Passes the group name and parent to NParamGroup, adding no parameters.
 */
#include "NDrillOptions.h"

namespace NEdgeProfile
{

NDrillOptions::NDrillOptions(NUtils::NParamGroup* parent) : NParamGroup("Drill", parent, 0) {}

} // namespace NEdgeProfile
