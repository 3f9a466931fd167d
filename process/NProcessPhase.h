#pragma once

#include <memory>
#include <string>
#include <vector>

#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class NPhaseSettings;

// Texts of a process phase.
class NProcessPhase_Language : public NUtils::NWLanguageDefinition
{
public:
    NProcessPhase_Language();
    void DefineText() override;
};

// One phase of a process material: the settings of the phase class that answers
// the phase name.
class NProcessPhase : public NUtils::NWLanguage
{
public:
    // Settings with all defaults from the registry's prototype for the name
    // (compared exactly); "PHASE_TYPE_DOESNT_EXIST" when no phase class answers it.
    explicit NProcessPhase(const std::string& phaseName);
    NProcessPhase(const NProcessPhase&) = delete;
    NProcessPhase& operator=(const NProcessPhase&) = delete;
    // Releases the registry's prototypes as well: they serve while files are read
    // and are made again by the next read.
    ~NProcessPhase() override;

    NPhaseSettings* GetSettings() const;

    // One prototype per phase class, filled on first use.
    static std::vector<std::unique_ptr<NPhaseSettings>> mPhaseSettingsFactory;

private:
    std::unique_ptr<NPhaseSettings> mSettings;
};
