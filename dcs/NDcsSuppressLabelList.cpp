/*
 * Binds the generic rule list to suppress rules by passing its names to the base constructor.
 */
#include "NDcsSuppressLabelList.h"

NDcsSuppressLabelList::NDcsSuppressLabelList(NDynamicSetupFile* file)
    : NDcsRuleList<NDcsSuppressLabel>(file, "SuppressLabelList", "Suppress Label List", "Suppress_Add",
                                      "Suppress_Remove")
{
}

NDcsSuppressLabelList::~NDcsSuppressLabelList() = default;
