#include "NResizedTrace.h"

#include <cstring>

namespace NJob
{
namespace
{
std::uint64_t Bits(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
} // namespace

template <class Sink>
bool NResizedTrace::EachState(const NShape& shape, Sink sink)
{
    if (!sink(shape.mPoints.size()) || !sink(static_cast<std::uint64_t>(shape.NumPoints.GetValue())) ||
        !sink(static_cast<unsigned char>(shape.mSide)) || !sink(shape.mIsMoved ? 1u : 0u) ||
        !sink(Bits(shape.mResizeRatio)))
        return false;
    for (const NShapePoint* point : shape.mPoints)
    {
        // The point itself, since a resize keeps the points it copies into.
        if (!sink(reinterpret_cast<std::uintptr_t>(point)))
            return false;
        const NDoubleParam* const params[] = {&point->R, &point->A, &point->X, &point->Y, &point->Z};
        for (const NDoubleParam* param : params)
        {
            // A valid parameter's value is read inline; only an invalid one needs
            // its stored value asked for.
            const bool valid = param->IsValid();
            if (!sink(Bits(valid ? param->GetValue() : param->GetRawValue())) ||
                !sink((valid ? 1u : 0u) | (param->IsEmpty() ? 2u : 0u)))
                return false;
        }
        // A copy takes the radius whole, its limits and default with it.
        if (!sink(Bits(point->R.GetMinValue())) || !sink(Bits(point->R.GetMaxValue())) ||
            !sink(Bits(point->R.GetDefaultValue())))
            return false;
    }
    return true;
}

void NResizedTrace::TakeState(const NShape& shape, std::vector<std::uint64_t>& state)
{
    // Sized once and written in place: this runs after every resize it notes.
    state.resize(5 + 14 * shape.mPoints.size());
    std::uint64_t* out = state.data();
    EachState(shape, [&out](std::uint64_t value) {
        *out++ = value;
        return true;
    });
}

bool NResizedTrace::SameState(const NShape& shape, const std::vector<std::uint64_t>& state)
{
    std::size_t next = 0;
    return EachState(shape,
                     [&state, &next](std::uint64_t value) { return next < state.size() && state[next++] == value; }) &&
           next == state.size();
}

void NResizedTrace::Record(const NShape& shape, double value, NSizingMethodType method)
{
    mKnown = false;
    if (shape.mSourceShape == nullptr)
        return;
    mValue = value;
    mMethod = method;
    mSource = shape.mSourceShape;
    TakeState(shape, mShapeState);
    TakeState(*shape.mSourceShape, mSourceState);
    mKnown = true;
}

bool NResizedTrace::Holds(const NShape& shape, double value, NSizingMethodType method) const
{
    return mKnown && shape.mSourceShape != nullptr && shape.mSourceShape == mSource && Bits(value) == Bits(mValue) &&
           method == mMethod && SameState(shape, mShapeState) && SameState(*shape.mSourceShape, mSourceState);
}

} // namespace NJob
