#pragma once

#include "data/DataValueOf.h"

class DataValueInteger : public DataValueOf<DataValueInteger, int>
{
public:
    DataValueInteger(std::string name, int value);

private:
    friend class DataValueOf<DataValueInteger, int>;
    static bool IsSame(int stored, int value);
    static std::string Format(int value);
    // Leading blanks, a sign and decimal digits; the rest of the text is ignored.
    // Refused when no digit starts the text or the number does not fit 32 bits.
    static bool Parse(const std::string& text, int& value);
};
