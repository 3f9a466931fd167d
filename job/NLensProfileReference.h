#pragma once

#include "NAngleParam.h"
#include "NLensProfilePointBase.h"

namespace NEdgeProfile
{

// A profile point that profiles are drawn and tilted from, with the tilt of the
// tool there (radians, -pi..pi).
class NLensProfileReference : public NLensProfilePointBase
{
public:
    NLensProfileReference();
    // A new reference with other's values (those not valid taken as their defaults).
    NLensProfileReference(const NLensProfileReference& other);
    NLensProfileReference& operator=(const NLensProfileReference&) = delete;

    // The point's values back to 0, and Tilt.
    void Initialize();

    NAngleParam Tilt;
};

} // namespace NEdgeProfile
