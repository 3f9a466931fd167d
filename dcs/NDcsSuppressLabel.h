#pragma once

#include <string>
#include <vector>

#include "NParamGroup.h"
#include "NStringParam.h"

// A site rule that removes every record with its label from a received packet.
class NDcsSuppressLabel
{
public:
    // The file group that holds the rules of this kind, and the items of one rule.
    static const char* const KIND_GROUP;
    static const std::vector<std::string>& ItemNames();
    // The text the rule is shown and told apart by: its label, upper case.
    static std::string DisplayText(const std::vector<std::string>& items);

    // A rule from the texts of its items (in ItemNames order), held in upper case.
    // Its group "DCSField" takes the index of the rule's own group in the file.
    NDcsSuppressLabel(const std::vector<std::string>& items, unsigned int index);
    virtual ~NDcsSuppressLabel();

    NDcsSuppressLabel(const NDcsSuppressLabel&) = delete;
    NDcsSuppressLabel& operator=(const NDcsSuppressLabel&) = delete;

    void SetTexts(const std::vector<std::string>& items);
    NUtils::NParamGroup* GetGroup();

    NStringParam Label;

private:
    NUtils::NParamGroup mGroup;
};
