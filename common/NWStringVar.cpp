/*
 * Holds named values in one map per type and fills them into message templates.
 */
#include "NWStringVar.h"

#include <cstdio>
#include <utility>

namespace NUtils
{

namespace
{

void ReplaceAll(std::string& text, const std::string& name, const std::string& value)
{
    const std::string placeholder = "%" + name + "%";
    // The search resumes behind the inserted value, so a value that contains its own placeholder
    // can't loop forever.
    for (std::size_t pos = text.find(placeholder); pos != std::string::npos;
         pos = text.find(placeholder, pos + value.size()))
        text.replace(pos, placeholder.size(), value);
}

} // namespace

NWStringVar::NWStringVar(std::string name, std::string value)
{
    Set(std::move(name), std::move(value));
}

void NWStringVar::Set(std::string name, std::string value)
{
    mStrings[std::move(name)] = std::move(value);
}

void NWStringVar::SetReal(std::string name, double value)
{
    mReals[std::move(name)] = value;
}

void NWStringVar::SetInteger(std::string name, int32_t value)
{
    mIntegers[std::move(name)] = value;
}

std::string NWStringVar::ReplaceVariables(const std::string& text) const
{
    // Inserted text is open to later variables: a string value containing %N% gets the integer N
    // filled in afterwards.
    std::string result = text;
    for (const auto& variable : mStrings)
        ReplaceAll(result, variable.first, variable.second);
    for (const auto& variable : mReals)
    {
        // The largest double has 309 digits before the point, so sign, point, four decimals and
        // terminator fit; 2.5 becomes 2.5000.
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, "%0.4f", variable.second);
        ReplaceAll(result, variable.first, buffer);
    }
    for (const auto& variable : mIntegers)
        ReplaceAll(result, variable.first, std::to_string(variable.second));
    return result;
}

} // namespace NUtils
