/*
 * Passes the fixed group name to the base constructor; nothing else differs.
 */
#include "NBackSBOptions.h"

namespace NEdgeProfile
{

NBackSBOptions::NBackSBOptions(NUtils::NParamGroup* parent) : NSBOptions("BackSB", parent) {}

} // namespace NEdgeProfile
