#pragma once

#include "NLensProfilePointBase.h"

namespace NEdgeProfile
{

// A point of a computed profile segment.
class NLensProfilePoint : public NLensProfilePointBase
{
};

} // namespace NEdgeProfile
