/*
 * Turns a phase name into the matching settings object. The constructor fills a static registry
 * with one prototype per phase class if it is empty, finds the prototype with that name and keeps
 * a new object made by its CreateNew. All phases share the registry, and destroying any phase
 * empties it; the next construction fills it again. Nothing here locks it, so phases must not be
 * built or destroyed on several threads at once.
 */
#include "NProcessPhase.h"

#include "NAdvancedRoughMaterialSettings.h"
#include "NBackSafetyBevelMaterialSettings.h"
#include "NDrillMaterialSettings.h"
#include "NDryPolishMaterialSettings.h"
#include "NFinishMaterialSettings.h"
#include "NFrontSafetyBevelMaterialSettings.h"
#include "NGrooveMaterialSettings.h"
#include "NRoughMaterialSettings.h"
#include "NShelfMaterialSettings.h"
#include "NWClassID.h"
#include "NWException.h"
#include "NWetPolishMaterialSettings.h"

std::vector<std::unique_ptr<NPhaseSettings>> NProcessPhase::mPhaseSettingsFactory;

NProcessPhase_Language::NProcessPhase_Language() : NWLanguageDefinition("NTool", "NProcessPhase") {}

void NProcessPhase_Language::DefineText()
{
    SetText("PHASE_TYPE_DOESNT_EXIST", "Phase type <%PHASE_TYPE_NAME%> doesn't exist.");
}

NProcessPhase::NProcessPhase(const std::string& phaseName) : NWLanguage(NUtils::NWClassID("NTool", "NProcessPhase"))
{
    // Loaded before the lookup, since a failed lookup throws with one of these texts.
    NProcessPhase_Language texts;
    texts.LoadText();
    if (mPhaseSettingsFactory.empty())
    {
        // A new phase class has to be added to this list; otherwise its name throws below and
        // NProcessMaterial::LoadPhases stops at that phase.
        mPhaseSettingsFactory.emplace_back(new NDrillMaterialSettings());
        mPhaseSettingsFactory.emplace_back(new NFinishMaterialSettings());
        mPhaseSettingsFactory.emplace_back(new NGrooveMaterialSettings());
        mPhaseSettingsFactory.emplace_back(new NDryPolishMaterialSettings());
        mPhaseSettingsFactory.emplace_back(new NWetPolishMaterialSettings());
        mPhaseSettingsFactory.emplace_back(new NRoughMaterialSettings());
        mPhaseSettingsFactory.emplace_back(new NFrontSafetyBevelMaterialSettings());
        mPhaseSettingsFactory.emplace_back(new NBackSafetyBevelMaterialSettings());
        mPhaseSettingsFactory.emplace_back(new NShelfMaterialSettings());
        mPhaseSettingsFactory.emplace_back(new NAdvancedRoughMaterialSettings());
    }
    for (const std::unique_ptr<NPhaseSettings>& prototype : mPhaseSettingsFactory)
    {
        if (prototype->GetPhaseName() == phaseName)
        {
            // The phase owns the new object and the prototype stays in the registry, so clearing
            // the registry leaves existing settings intact.
            mSettings.reset(prototype->CreateNew());
            return;
        }
    }
    // The destructor does not run after a throwing constructor, so the registry stays filled for
    // the next phase.
    throw NUtils::NWException(NUtils::NWStringID(&GetOwner(), "PHASE_TYPE_DOESNT_EXIST"),
                              NUtils::NWStringVar("PHASE_TYPE_NAME", phaseName));
}

NProcessPhase::~NProcessPhase()
{
    mPhaseSettingsFactory.clear();
}

NPhaseSettings* NProcessPhase::GetSettings() const
{
    return mSettings.get();
}
