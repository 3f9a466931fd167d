/*
 * Holds text that DataValueOf compares and passes on unchanged; EqualTo, unlike Get, leaves the
 * changed-remotely flag as it was.
 */
#include "data/DataValueString.h"

DataValueString::DataValueString(std::string name, std::string value) : DataValueOf(std::move(name), std::move(value))
{
}

bool DataValueString::EqualTo(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(gDataLock);
    return mValue == text;
}

bool DataValueString::IsSame(const std::string& stored, const std::string& value)
{
    return stored == value;
}

std::string DataValueString::Format(const std::string& value)
{
    return value;
}

bool DataValueString::Parse(const std::string& text, std::string& value)
{
    // An empty text is accepted too and replaces the stored one.
    value = text;
    return true;
}
