#pragma once

#include <string>

#include "NCommonMaterialSettingsBlock.h"
#include "NParamGroup.h"
#include "NStringParam.h"
#include "NUIBoolParam.h"
#include "NUIDoubleParam.h"
#include "NUIIntParam.h"
#include "NUIStringParam.h"

// One lens material: its name, the DCS material type id (LMATTYPE), polishing and
// safety-bevel switches and thresholds, and a settings block per coating class.
class NMaterial
{
public:
    // The group "Material" at the given position among the library's materials;
    // name and Default_Name start as the given name, the rest at its defaults.
    NMaterial(const std::string& materialName, unsigned int index);
    NMaterial(const NMaterial&) = delete;
    NMaterial& operator=(const NMaterial&) = delete;
    virtual ~NMaterial();

    NUtils::NParamGroup* GetGroup();

private:
    NUtils::NParamGroup mGroup;

public:
    NUIStringParam name;
    NStringParam Default_Name;
    NUIIntParam dcs_lmattype;
    NUIBoolParam activatePolish;
    NUIBoolParam activateBackSafetyBevel;
    NUIBoolParam activateFrontSafetyBevel;
    NUIDoubleParam roughTriggerThick;
    NUIDoubleParam polishTriggerThick;
    NCommonMaterialSettingsBlock Regular;
    NCommonMaterialSettingsBlock AR;
    NCommonMaterialSettingsBlock Thick;

private:
    NUtils::NParamGroup mLensType;
};
