/*
 * Gives integers the exact change test, decimal text and range-checked parser that DataValueOf
 * calls.
 */
#include "data/DataValueInteger.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

DataValueInteger::DataValueInteger(std::string name, int value) : DataValueOf(std::move(name), value) {}

bool DataValueInteger::IsSame(int stored, int value)
{
    return stored == value;
}

std::string DataValueInteger::Format(int value)
{
    return std::to_string(value);
}

bool DataValueInteger::Parse(const std::string& text, int& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    // Read wider than int so that the range test sees an overflow: 2147483648 is refused, not
    // wrapped, and the stored value stays.
    const long long number = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE || number < INT_MIN || number > INT_MAX)
        return false;
    value = static_cast<int>(number);
    return true;
}
