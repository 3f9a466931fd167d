#pragma once

#include "data/DataValueOf.h"

class DataValueDouble : public DataValueOf<DataValueDouble, double>
{
public:
    DataValueDouble(std::string name, double value);

private:
    friend class DataValueOf<DataValueDouble, double>;
    // Equal when both agree to the sixth decimal, truncated: noise below a
    // millionth does not count as a change.
    static bool IsSame(double stored, double value);
    // Fixed point with six decimals, as the peers expect it.
    static std::string Format(double value);
    // The C library's decimal syntax; the rest of the text is ignored. Refused
    // when no number starts the text or it does not fit a double.
    static bool Parse(const std::string& text, double& value);
};
