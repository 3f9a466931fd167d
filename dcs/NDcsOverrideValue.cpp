/*
 * Keeps one override rule as two normalized texts and enters both in a parameter group by address,
 * so the group stays usable only as long as the rule lives.
 */
#include "NDcsOverrideValue.h"

#include "NDcsLabel.h"

const char* const NDcsOverrideValue::KIND_GROUP = "Override";

const std::vector<std::string>& NDcsOverrideValue::ItemNames()
{
    static const std::vector<std::string> names = {"Label", "Value"};
    return names;
}

std::string NDcsOverrideValue::DisplayText(const std::vector<std::string>& items)
{
    return NDcsLabel::Normalize(items.at(0));
}

NDcsOverrideValue::NDcsOverrideValue(const std::vector<std::string>& items, unsigned int index)
    : mGroup("DCSField", nullptr, index)
{
    SetTexts(items);
    mGroup.Add(&Label);
    mGroup.Add(&Value);
}

NDcsOverrideValue::~NDcsOverrideValue() = default;

void NDcsOverrideValue::SetTexts(const std::vector<std::string>& items)
{
    // Throws std::out_of_range when fewer than two texts come; the order is that of ItemNames.
    Label.Init(NDcsLabel::Normalize(items.at(0)), "Label");
    Value.Init(NDcsLabel::Normalize(items.at(1)), "Value");
}

NUtils::NParamGroup* NDcsOverrideValue::GetGroup()
{
    return &mGroup;
}
