/*
 * Stores and parses double values on top of the range parameter. SetValue and SetThisValue share
 * StoreValue and differ in whether a partner is told, while StoreHeld and StoreCopyOutcome write a
 * result that the caller has already worked out, flags included. Text is read with strtod, and
 * TextRefusal checks it without storing anything.
 */
#include "NDoubleParam.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

NDoubleParam::NDoubleParam(bool) : NRangeParam(PARAM_DOUBLE, -2147483648.0, 2147483647.0) {}

void NDoubleParam::StoreHeld(double value, bool valid)
{
    StateWrite write(*this);
    mValue = value;
    MarkStored();
    mValid = valid;
}

void NDoubleParam::StoreCopyOutcome(double value, double min, double max, double defaultValue, bool valid, bool empty,
                                    bool pending)
{
    // Compares bytes because == would call NaN different from itself and -0.0 equal to 0.0.
    const auto same = [](const double& a, const double& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // Holds covers the value and flags, the rest covers limits and default; the write scope is
    // entered if any of them differs.
    if (!Holds(value, valid, empty) || !same(mMinValue, min) || !same(mMaxValue, max) ||
        !same(mDefaultValue, defaultValue))
    {
        StateWrite write(*this);
        mValue = value;
        mMinValue = min;
        mMaxValue = max;
        mDefaultValue = defaultValue;
        MarkStored();
        mEmpty = empty;
        mValid = valid;
    }
    SetChanged(nullptr);
    if (!pending)
        ClearChanged();
}

void NDoubleParam::SetValue(double value, bool, void* origin, bool notify, bool partner)
{
    StoreValue(value, origin, notify);
    if (partner)
        PassToPartner();
}

void NDoubleParam::SetThisValue(double value, bool, void* origin, bool notify)
{
    StoreValue(value, origin, notify);
}

void NDoubleParam::ResetToDefault()
{
    SetValue(mDefaultValue, false, nullptr, true, false);
}

std::string NDoubleParam::ToString() const
{
    return std::to_string(mValue);
}

NDoubleParam& NDoubleParam::operator=(const NDoubleParam& other)
{
    CopyState(other);
    AnnounceCopy();
    return *this;
}

double NDoubleParam::ReadDouble(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

bool NDoubleParam::ReadFinite(const std::string& text, double& number)
{
    const char* start = text.c_str();
    char* end = nullptr;
    number = std::strtod(start, &end);
    // "abc" leaves end at start and fails, "1e999" becomes infinity and fails, and "12abc" passes
    // as 12.
    return end != start && std::isfinite(number);
}

std::string NDoubleParam::OutsideLimits(double min, double max)
{
    // Each %g needs at most 13 characters, as in -1.23457e-100, so both limits fit.
    char limits[64];
    std::snprintf(limits, sizeof limits, "%g to %g", min, max);
    return std::string("is outside ") + limits;
}

std::string NDoubleParam::TextRefusal(const std::string& text) const
{
    double number = 0;
    if (!ReadFinite(text, number))
        return "is not a number";
    // ReadFinite has already refused NaN, which would slip through both comparisons.
    if (number < mMinValue || number > mMaxValue)
        return OutsideLimits(mMinValue, mMaxValue);
    return std::string();
}
