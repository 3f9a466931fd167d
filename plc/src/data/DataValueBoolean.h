#pragma once

#include "data/DataValueOf.h"

class DataValueBoolean : public DataValueOf<DataValueBoolean, bool>
{
public:
    DataValueBoolean(std::string name, bool value);

private:
    friend class DataValueOf<DataValueBoolean, bool>;
    static bool IsSame(bool stored, bool value);
    static std::string Format(bool value);
    // "true", "1" and "yes" read as true, every other text as false.
    static bool Parse(const std::string& text, bool& value);
};
