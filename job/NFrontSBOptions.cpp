/*
 * Gives the step-bevel options of NSBOptions the group name "FrontSB".
 */
#include "NFrontSBOptions.h"

namespace NEdgeProfile
{

NFrontSBOptions::NFrontSBOptions(NUtils::NParamGroup* parent) : NSBOptions("FrontSB", parent) {}

} // namespace NEdgeProfile
