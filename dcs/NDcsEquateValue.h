#pragma once

#include <string>
#include <vector>

#include "NParamGroup.h"
#include "NStringParam.h"

// A site rule that copies the first record of its Source label in a received
// packet to the end under its Destination label, in place of the first record
// that label had.
class NDcsEquateValue
{
public:
    static const char* const KIND_GROUP;
    // A "Name" item may stand beside them in the file; it is not read.
    static const std::vector<std::string>& ItemNames();
    // Destination, "_EQU_TO_" and Source, upper case (LIND_EQU_TO_LENS).
    static std::string DisplayText(const std::vector<std::string>& items);

    // From the texts of its items (in ItemNames order), held in upper case; its
    // group "DCSField" takes the index of the rule's own group in the file.
    NDcsEquateValue(const std::vector<std::string>& items, unsigned int index);
    virtual ~NDcsEquateValue();

    NDcsEquateValue(const NDcsEquateValue&) = delete;
    NDcsEquateValue& operator=(const NDcsEquateValue&) = delete;

    void SetTexts(const std::vector<std::string>& items);
    NUtils::NParamGroup* GetGroup();

    NStringParam Name;
    NStringParam Source;
    NStringParam Destination;

private:
    NUtils::NParamGroup mGroup;
};
