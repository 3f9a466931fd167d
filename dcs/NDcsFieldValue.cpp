/*
 * Converts a field's text to a number or character on request. Text that does not convert gives
 * zero or NUL rather than an error, so a caller that must tell a bad value from a real zero has to
 * look at Get().
 */
#include "NDcsFieldValue.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

const std::string NDcsFieldValue::mUnknownData = "?";

int NDcsFieldValue::GetInt() const
{
    std::size_t index = 0;
    bool negative = false;
    if (!mValue.empty() && (mValue[0] == '+' || mValue[0] == '-'))
    {
        negative = mValue[0] == '-';
        index = 1;
    }
    if (index == mValue.size())
        return 0;
    // Accumulated toward the sign so that INT_MIN itself is reachable.
    long long value = 0;
    for (; index < mValue.size(); ++index)
    {
        const char c = mValue[index];
        if (c < '0' || c > '9')
            return 0;
        // Growth stops once the value is past 2147483648, so no digit string can overflow, yet the
        // loop still checks the remaining characters: "99999999999x" gives 0, not INT_MAX.
        if (value <= static_cast<long long>(INT_MAX) + 1)
            value = value * 10 + (c - '0');
    }
    if (negative)
        return value > static_cast<long long>(INT_MAX) + 1 ? INT_MIN : static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

char NDcsFieldValue::GetChar() const
{
    if (mValue == mUnknownData)
        return '?';
    if (mValue.size() != 1)
        return '\0';
    const char c = mValue[0];
    if ((c >= '0' && c <= '9') || c == '+' || c == '-')
        return '\0';
    return c;
}

double NDcsFieldValue::GetFloat() const
{
    if (mValue.empty())
        return 0.0;
    // strtod stops at the first character it cannot use: "1.5mm" gives 1.5.
    const double value = std::strtod(mValue.c_str(), nullptr);
    if (std::isnan(value))
        return 0.0;
    if (std::isinf(value))
        return value > 0 ? DBL_MAX : -DBL_MAX;
    return value;
}
