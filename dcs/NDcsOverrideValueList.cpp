/*
 * Passes the fixed names of the override rules to NDcsRuleList, which supplies the list's
 * behaviour.
 */
#include "NDcsOverrideValueList.h"

NDcsOverrideValueList::NDcsOverrideValueList(NDynamicSetupFile* file)
    : NDcsRuleList<NDcsOverrideValue>(file, "OverrideValueList", "Override Value List", "Override_Add",
                                      "Override_Remove")
{
}

NDcsOverrideValueList::~NDcsOverrideValueList() = default;
