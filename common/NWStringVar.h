#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace NUtils
{

// Named values for the placeholders of a message text: a name between two percent signs.
class NWStringVar
{
public:
    NWStringVar() = default;
    NWStringVar(std::string name, std::string value);

    // Adds the variable or replaces its value.
    void Set(std::string name, std::string value);
    void SetReal(std::string name, double value);
    void SetInteger(std::string name, int32_t value);

    // Replaces string variables first, then real ones ("%0.4f"), then integer ones.
    // An inserted value is never scanned again for its own placeholder.
    std::string ReplaceVariables(const std::string& text) const;

    const std::map<std::string, std::string>& GetStrings() const { return mStrings; }
    const std::map<std::string, double>& GetReals() const { return mReals; }
    const std::map<std::string, int32_t>& GetIntegers() const { return mIntegers; }

private:
    std::map<std::string, std::string> mStrings;
    std::map<std::string, double> mReals;
    std::map<std::string, int32_t> mIntegers;
};

} // namespace NUtils
