/*
 * Keeps one label in normalized form as a parameter in a group; display text and stored value pass
 * through the same normalization.
 */
#include "NDcsSuppressLabel.h"

#include "NDcsLabel.h"

const char* const NDcsSuppressLabel::KIND_GROUP = "Suppress";

const std::vector<std::string>& NDcsSuppressLabel::ItemNames()
{
    static const std::vector<std::string> names = {"Label"};
    return names;
}

std::string NDcsSuppressLabel::DisplayText(const std::vector<std::string>& items)
{
    return NDcsLabel::Normalize(items.at(0));
}

NDcsSuppressLabel::NDcsSuppressLabel(const std::vector<std::string>& items, unsigned int index)
    : mGroup("DCSField", nullptr, index)
{
    SetTexts(items);
    // The group receives the address of a member. Label is declared before mGroup and so outlives
    // it during destruction.
    mGroup.Add(&Label);
}

NDcsSuppressLabel::~NDcsSuppressLabel() = default;

void NDcsSuppressLabel::SetTexts(const std::vector<std::string>& items)
{
    Label.Init(NDcsLabel::Normalize(items.at(0)), "Label");
}

NUtils::NParamGroup* NDcsSuppressLabel::GetGroup()
{
    return &mGroup;
}
