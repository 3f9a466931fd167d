#pragma once

#include "data/DataValueOf.h"

class DataValueString : public DataValueOf<DataValueString, std::string>
{
public:
    DataValueString(std::string name, std::string value);

    // Exact comparison with the stored text; touches no flag. Compares under the
    // value lock, since the MQTT library's thread may be storing a text.
    bool EqualTo(const std::string& text) const;

private:
    friend class DataValueOf<DataValueString, std::string>;
    static bool IsSame(const std::string& stored, const std::string& value);
    static std::string Format(const std::string& value);
    static bool Parse(const std::string& text, std::string& value);
};
