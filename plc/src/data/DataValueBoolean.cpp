/*
 * Supplies the boolean rules that DataValueOf calls to compare, write and read a value.
 */
#include "data/DataValueBoolean.h"

DataValueBoolean::DataValueBoolean(std::string name, bool value) : DataValueOf(std::move(name), value) {}

bool DataValueBoolean::IsSame(bool stored, bool value)
{
    return stored == value;
}

std::string DataValueBoolean::Format(bool value)
{
    return value ? "true" : "false";
}

bool DataValueBoolean::Parse(const std::string& text, bool& value)
{
    value = text == "true" || text == "1" || text == "yes";
    // Nothing is refused: an empty text or "TRUE" stores false.
    return true;
}
