/*
 * Supplies the names under which the shared rule list handles equate rules.
 */
#include "NDcsEquateValueList.h"

NDcsEquateValueList::NDcsEquateValueList(NDynamicSetupFile* file)
    : NDcsRuleList<NDcsEquateValue>(file, "EquateValueList", "Equate Value List", "Equate_Add", "Equate_Remove")
{
}

NDcsEquateValueList::~NDcsEquateValueList() = default;
