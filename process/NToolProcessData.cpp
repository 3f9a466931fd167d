/*
 * Keeps a borrowed pointer to a tool type, null until set and not deleted here.
 */
#include "NToolProcessData.h"

NToolProcessData::NToolProcessData() : mToolType(nullptr) {}

NToolProcessData::~NToolProcessData() = default;

NProcessToolType* NToolProcessData::GetToolType() const
{
    return mToolType;
}

void NToolProcessData::SetToolType(NProcessToolType* toolType)
{
    mToolType = toolType;
}
