#pragma once

#include <cstdint>
#include <vector>

#include "NShape.h"

namespace NJob
{

// What a trace was last resized to, and from what. A resize of a trace that has a
// source is a function of that source and the size alone, so a trace that still
// holds the outcome of the same resize of the same source need not be rebuilt:
// the tray resizes to the received size and, right after, resizes to it again to
// measure it before the operator's adjustment, and each rebuild copies and
// rescales every point. The comparison is exact (the points themselves and every
// value and flag a resize reads or writes, bit for bit), so a change made in
// between by anyone is never missed.
class NResizedTrace
{
public:
    // Notes the outcome of shape.Resize(value, method), just made.
    void Record(const NShape& shape, double value, NSizingMethodType method);
    // True when shape holds what shape.Resize(value, method) would make of it now.
    bool Holds(const NShape& shape, double value, NSizingMethodType method) const;

private:
    // Every value and flag of the trace and its points that a resize reads or
    // writes, in a fixed order, handed to sink one by one; stops when sink says no.
    template <class Sink>
    static bool EachState(const NShape& shape, Sink sink);
    static void TakeState(const NShape& shape, std::vector<std::uint64_t>& state);
    static bool SameState(const NShape& shape, const std::vector<std::uint64_t>& state);

    bool mKnown = false;
    double mValue = 0.0;
    NSizingMethodType mMethod = SIZING_BOX;
    const NShape* mSource = nullptr;
    std::vector<std::uint64_t> mSourceState;
    std::vector<std::uint64_t> mShapeState;
};

} // namespace NJob
