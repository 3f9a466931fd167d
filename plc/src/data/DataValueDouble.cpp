/*
 * Gives doubles the change test, text form and parser that DataValueOf calls. An unforced Set
 * drops a write equal in whole millionths and keeps the older value, so small steps add up against
 * it until one shows.
 */
#include "data/DataValueDouble.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace
{
// The value in millionths, truncated towards zero; beyond the 64-bit range it
// saturates and NaN counts as 0.
int64_t Millionths(double value)
{
    const double scaled = value * 1000000.0;
    // NaN fails both limit tests below and would reach the cast, which is undefined for it.
    if (std::isnan(scaled))
        return 0;
    // 2^63 is exactly representable; anything at or above it saturates.
    const double limit = 9223372036854775808.0;
    if (scaled >= limit)
        return std::numeric_limits<int64_t>::max();
    if (scaled <= -limit)
        return std::numeric_limits<int64_t>::min();
    // 0.1234561 and 0.1234567 both give 123456 and so count as the same.
    return static_cast<int64_t>(scaled);
}
} // namespace

DataValueDouble::DataValueDouble(std::string name, double value) : DataValueOf(std::move(name), value) {}

bool DataValueDouble::IsSame(double stored, double value)
{
    return Millionths(stored) == Millionths(value);
}

std::string DataValueDouble::Format(double value)
{
    // The first call only measures; the extra byte takes snprintf's terminator and is cut off
    // again.
    const int length = std::snprintf(nullptr, 0, "%f", value);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(&text[0], text.size(), "%f", value);
    text.resize(static_cast<size_t>(length));
    return text;
}

bool DataValueDouble::Parse(const std::string& text, double& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double number = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE)
        return false;
    value = number;
    return true;
}
