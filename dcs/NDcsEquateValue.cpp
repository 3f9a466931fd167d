/*
 * Holds one equate rule as text parameters gathered in a group. SetTexts derives all of them from
 * the same two items, so the display name stays in step with source and destination.
 */
#include "NDcsEquateValue.h"

#include "NDcsLabel.h"

const char* const NDcsEquateValue::KIND_GROUP = "Equate";

const std::vector<std::string>& NDcsEquateValue::ItemNames()
{
    static const std::vector<std::string> names = {"Source", "Destination"};
    return names;
}

std::string NDcsEquateValue::DisplayText(const std::vector<std::string>& items)
{
    // The destination leads, although the source comes first in the items: {"lens", "lind"} gives
    // LIND_EQU_TO_LENS.
    return NDcsLabel::Normalize(items.at(1)) + "_EQU_TO_" + NDcsLabel::Normalize(items.at(0));
}

NDcsEquateValue::NDcsEquateValue(const std::vector<std::string>& items, unsigned int index)
    : mGroup("DCSField", nullptr, index)
{
    SetTexts(items);
    mGroup.Add(&Name);
    mGroup.Add(&Source);
    mGroup.Add(&Destination);
}

NDcsEquateValue::~NDcsEquateValue() = default;

void NDcsEquateValue::SetTexts(const std::vector<std::string>& items)
{
    // at() throws std::out_of_range for a list of fewer than two items.
    Source.Init(NDcsLabel::Normalize(items.at(0)), "Source");
    Destination.Init(NDcsLabel::Normalize(items.at(1)), "Destination");
    Name.Init(DisplayText(items), "Name");
}

NUtils::NParamGroup* NDcsEquateValue::GetGroup()
{
    return &mGroup;
}
