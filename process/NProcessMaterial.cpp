/*
 * Holds one lens material of a tool type and turns its stored "Phase" groups into NProcessPhase
 * objects. The constructor sets up the "Material" parameter group; LoadPhases then hangs the
 * settings group of each phase it can read below it and mirrors the rest as retained groups. Both
 * kinds end up as children of the same group, in stored order, which is what lets a save write all
 * of them back.
 */
#include "NProcessMaterial.h"

#include "NDynamicSetupData.h"
#include "NDynamicSetupGroup.h"
#include "NPhaseSettings.h"
#include "NWClassID.h"
#include "NWException.h"

NProcessMaterial_Language::NProcessMaterial_Language() : NWLanguageDefinition("NTool", "NProcessMaterial") {}

void NProcessMaterial_Language::DefineText()
{
    SetText("Roughing", "Roughing");
    SetText("Finishing", "Finishing");
    SetText("WetPolishing", "Wet Polishing");
    SetText("DryPolishing", "Dry Polishing");
    SetText("FrontSafetyBevelling", "Front Safety Bevelling");
    SetText("BackSafetyBevelling", "Back Safety Bevelling");
    SetText("Grooving", "Grooving");
    SetText("Shelving", "Shelving");
    SetText("Drilling", "Drilling");
    SetText("AdvancedRoughing", "Advanced Roughing");
    // The placeholder has to match the variable name GetPhase passes with the exception.
    SetText("PHASE_NOT_FOUND", "Phase <%PHASE_NAME%> doesn't exist.");
}

NProcessMaterial::NProcessMaterial(const std::string& materialName)
    : NWLanguage(NUtils::NWClassID("NTool", "NProcessMaterial")), mGroup("Material", nullptr, 0)
{
    NProcessMaterial_Language texts;
    texts.LoadText();
    name.Init(materialName, "name");
    Default_Name.Init(materialName, "Default_Name");
    mGroup.Add(&name);
    mGroup.Add(&Default_Name);
}

NProcessMaterial::~NProcessMaterial() = default;

void NProcessMaterial::LoadPhases(NDynamicSetupGroup* stored)
{
    // Taken once, because the loop after the catch needs the same total to find what was left
    // over.
    const unsigned count = stored->GetNbrOfGroup("Phase");
    try
    {
        for (unsigned j = 0; j < count; ++j)
        {
            const std::string phaseName = stored->GetGroup("Phase", j, false)->GetData("name")->GetValue();
            // An unknown name throws here, before anything is appended, so mPhases.size() is then
            // the index of the phase that failed.
            NProcessPhase* phase = new NProcessPhase(phaseName);
            mPhases.emplace_back(phase);
            mGroup.Add(phase->GetSettings()->GetGroup());
        }
    }
    catch (const NUtils::NWException&)
    {
        // The material keeps the phases read so far.
    }
    // With five stored phases and an unknown third, mPhases holds 2 and the phases at 2, 3 and 4
    // are retained, including later ones with known names. The size serves as an index, so
    // LoadPhases expects an empty phase list when it starts.
    for (unsigned j = static_cast<unsigned>(mPhases.size()); j < count; ++j)
        mRetained.emplace_back(new NRetainedSetupGroup(stored->GetGroup("Phase", j, false), &mGroup));
}

NProcessPhase* NProcessMaterial::GetPhase(const std::string& phaseName) const
{
    for (const std::unique_ptr<NProcessPhase>& phase : mPhases)
    {
        // Compares the name held by the settings, not the translated display text.
        if (phase->GetSettings()->GetPhaseName() == phaseName)
            return phase.get();
    }
    throw NUtils::NWException(NUtils::NWStringID(&GetOwner(), "PHASE_NOT_FOUND"),
                              NUtils::NWStringVar("PHASE_NAME", phaseName));
}

NUtils::NParamGroup* NProcessMaterial::GetGroup()
{
    return &mGroup;
}

const std::vector<std::unique_ptr<NProcessPhase>>& NProcessMaterial::GetPhases() const
{
    return mPhases;
}
