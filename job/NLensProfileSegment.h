#pragma once

#include <deque>

#include "NLensProfilePoint.h"

namespace NEdgeProfile
{

// An ordered run of profile points, owned. Points observe their own values, so
// they never move once added.
class NLensProfileSegment
{
public:
    NLensProfileSegment() = default;
    NLensProfileSegment(const NLensProfileSegment&) = delete;
    NLensProfileSegment& operator=(const NLensProfileSegment&) = delete;
    virtual ~NLensProfileSegment() = default;

    std::deque<NLensProfilePoint> mPoints;
};

} // namespace NEdgeProfile
