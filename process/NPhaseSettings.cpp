/*
 * Puts the phase name into the group during base construction, hence ahead of whatever a derived
 * phase adds.
 */
#include "NPhaseSettings.h"

NPhaseSettings::NPhaseSettings(const std::string& phaseName) : NMaterialSettings("Phase")
{
    mName.Init(phaseName, "name");
    mGroup.Add(&mName);
}

NPhaseSettings::~NPhaseSettings() = default;

std::string NPhaseSettings::GetPhaseName() const
{
    return mName.GetValue();
}
