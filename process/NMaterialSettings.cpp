/*
 * Builds the parameters of a settings block and puts them in its group. Derived constructors call
 * the adders one after another; each adder creates a parameter, gives it to mParams for ownership
 * and enters its plain pointer in mGroup. The returned pointer lets the caller adjust the
 * parameter further but does not pass on ownership.
 */
#include "NMaterialSettings.h"

#include "NAngle.h"
#include "NListItem.h"
#include "NUIAngleParam.h"
#include "NUIDoubleParam.h"
#include "NUIIntParam.h"
#include "NUIListParam.h"

NMaterialSettings::NMaterialSettings(std::string groupName) : mGroup(groupName, nullptr, 0) {}

// Defined here because the header only forward-declares NParam, and deleting through unique_ptr
// needs the complete type.
NMaterialSettings::~NMaterialSettings() = default;

void NMaterialSettings::SetGroupName(std::string name)
{
    mGroup.Rename(name);
    mGroup.SetName(name);
}

NUtils::NParamGroup* NMaterialSettings::GetGroup()
{
    return &mGroup;
}

NUIDoubleParam* NMaterialSettings::AddDouble(const char* name, double value, double min, double max, int unit,
                                             unsigned int precision, const char* label)
{
    NUIDoubleParam* param = new NUIDoubleParam();
    // Stored before it is set up, so an exception further down still frees the parameter.
    mParams.emplace_back(param);
    param->Init(value, min, max, name);
    param->SetUILabel(label);
    param->SetUnit(unit);
    param->SetPrecision(precision);
    mGroup.Add(param);
    return param;
}

NUIAngleParam* NMaterialSettings::AddAngle(const char* name, double minDegrees, double maxDegrees, const char* label)
{
    NUIAngleParam* param = new NUIAngleParam();
    mParams.emplace_back(param);
    // The minimum is passed twice, as start value and as lower limit. Degrees become radians here:
    // a maximum of 360 is stored as about 6.283.
    param->InitAngle(NAngle(NAngle::DegreesToRadians(minDegrees)), NAngle(NAngle::DegreesToRadians(minDegrees)),
                     NAngle(NAngle::DegreesToRadians(maxDegrees)), name);
    param->SetUILabel(label);
    param->SetUnit(NUIParam::UNIT_DEGREE);
    mGroup.Add(param);
    return param;
}

NUIIntParam* NMaterialSettings::AddInt(const char* name, int value, int min, int max, const char* label)
{
    NUIIntParam* param = new NUIIntParam();
    mParams.emplace_back(param);
    param->Init(value, min, max, name);
    param->SetUILabel(label);
    mGroup.Add(param);
    return param;
}

NUIListParam* NMaterialSettings::AddList(const char* name, const std::vector<std::pair<std::string, int>>& items)
{
    NUIListParam* param = new NUIListParam();
    mParams.emplace_back(param);
    param->SetName(name);
    for (const auto& item : items)
        param->AddItem(new NListItem(item.first, "", item.second, true, nullptr));
    mGroup.Add(param);
    return param;
}

void NMaterialSettings::AddBlock(NMaterialSettings* block)
{
    // The block lives on the heap, so the group address given to mGroup stays valid when mBlocks
    // grows.
    mBlocks.emplace_back(block);
    mGroup.Add(block->GetGroup());
}
