/*
 * Builds the parameter tree of one lens material: the plain parameters sit directly under the
 * "Material" group, and the three coating blocks sit below it in a nested "LensType" group.
 * Construction gives each plain parameter its stored name and start value before the tree is put
 * together, and GetGroup hands out the root.
 */
#include "NMaterial.h"

// The two flags of each block are thick and AR, in that order; "Regular" has neither set.
NMaterial::NMaterial(const std::string& materialName, unsigned int index)
    : mGroup("Material", nullptr, index), Regular("Regular", false, false), AR("AR", false, true),
      Thick("Thick", true, false), mLensType("LensType", nullptr, 0)
{
    name.Init(materialName, "name");
    name.SetUILabel("Name");
    Default_Name.Init(materialName, "Default_Name");
    dcs_lmattype.Init(0, 0, 32767, "dcs_lmattype");
    dcs_lmattype.SetUILabel("LMATTYPE");
    dcs_lmattype.SetEnabled(false);
    activatePolish.Init(false, "activatePolish");
    activatePolish.SetUILabel("Active Polish");
    activateBackSafetyBevel.Init(false, "activateBackSafetyBevel");
    activateBackSafetyBevel.SetUILabel("Back SB ");
    // Stored and loaded, but not offered on the panel.
    activateFrontSafetyBevel.Init(false, "activateFrontSafetyBevel");
    activateFrontSafetyBevel.SetUILabel("Front SB");
    activateFrontSafetyBevel.SetVisible(false);
    roughTriggerThick.Init(0, 0, 30, "roughTriggerThick");
    roughTriggerThick.SetUnit(NUIParam::UNIT_MM);
    roughTriggerThick.SetUILabel("Rough Trigger Thick");
    polishTriggerThick.Init(0, 0, 30, "polishTriggerThick");
    polishTriggerThick.SetUnit(NUIParam::UNIT_MM);
    polishTriggerThick.SetUILabel("Polish Trigger Thick");

    // A new plain parameter must be listed here as well, or it stays outside the group.
    NParam* const params[] = {&name,
                              &Default_Name,
                              &dcs_lmattype,
                              &activatePolish,
                              &activateBackSafetyBevel,
                              &activateFrontSafetyBevel,
                              &roughTriggerThick,
                              &polishTriggerThick};
    for (NParam* param : params)
        mGroup.Add(param);
    mLensType.Add(&Regular);
    mLensType.Add(&AR);
    mLensType.Add(&Thick);
    mGroup.Add(&mLensType);
}

NMaterial::~NMaterial() = default;

NUtils::NParamGroup* NMaterial::GetGroup()
{
    // Points into this object, so it must not be used after the material is destroyed.
    return &mGroup;
}
