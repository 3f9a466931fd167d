#pragma once

#include <memory>
#include <string>
#include <vector>

#include "NParamGroup.h"
#include "NProcessPhase.h"
#include "NRetainedSetupGroup.h"
#include "NStringParam.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class NDynamicSetupGroup;

// Texts of a process material: the display names of the phases (their ids are
// the phase names) and its lookup error.
class NProcessMaterial_Language : public NUtils::NWLanguageDefinition
{
public:
    NProcessMaterial_Language();
    void DefineText() override;
};

// A lens material a tool type can machine, with the phases it runs on it.
class NProcessMaterial : public NUtils::NWLanguage
{
public:
    // The group "Material" with name and Default_Name, both valued and defaulted
    // with the name read from the file until the store gives them its own.
    explicit NProcessMaterial(const std::string& name);
    NProcessMaterial(const NProcessMaterial&) = delete;
    NProcessMaterial& operator=(const NProcessMaterial&) = delete;
    ~NProcessMaterial() override;

    // Reads the stored material's "Phase" groups in order, up to the first one
    // without a name or with a name no phase class answers; the values come with
    // the next structure update of the file. The stored phases not read are kept
    // as they are, so that saving the file does not drop them.
    void LoadPhases(NDynamicSetupGroup* stored);
    // The first phase of that name (exact); "PHASE_NOT_FOUND" when there is none.
    NProcessPhase* GetPhase(const std::string& phaseName) const;

    NUtils::NParamGroup* GetGroup();
    const std::vector<std::unique_ptr<NProcessPhase>>& GetPhases() const;

private:
    NUtils::NParamGroup mGroup;

public:
    NStringParam name;
    NStringParam Default_Name;

private:
    std::vector<std::unique_ptr<NProcessPhase>> mPhases;
    std::vector<std::unique_ptr<NRetainedSetupGroup>> mRetained;
};
