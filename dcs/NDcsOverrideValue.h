#pragma once

#include <string>
#include <vector>

#include "NParamGroup.h"
#include "NStringParam.h"

// A site rule that replaces the values of the first record with its label in a
// received packet: "A;B" gives the first field A and every further field B, a value
// without two sides goes into every field.
class NDcsOverrideValue
{
public:
    static const char* const KIND_GROUP;
    static const std::vector<std::string>& ItemNames();
    // Its label, upper case.
    static std::string DisplayText(const std::vector<std::string>& items);

    // From the texts of its items (in ItemNames order), held in upper case; its
    // group "DCSField" takes the index of the rule's own group in the file.
    NDcsOverrideValue(const std::vector<std::string>& items, unsigned int index);
    virtual ~NDcsOverrideValue();

    NDcsOverrideValue(const NDcsOverrideValue&) = delete;
    NDcsOverrideValue& operator=(const NDcsOverrideValue&) = delete;

    void SetTexts(const std::vector<std::string>& items);
    NUtils::NParamGroup* GetGroup();

    NStringParam Label;
    NStringParam Value;

private:
    NUtils::NParamGroup mGroup;
};
