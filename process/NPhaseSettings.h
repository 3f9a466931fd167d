#pragma once

#include <string>

#include "NMaterialSettings.h"
#include "NStringParam.h"

// The settings of one machining phase: the group "Phase" holds the phase name,
// then the phase's blocks. Each phase class answers one phase name.
class NPhaseSettings : public NMaterialSettings
{
public:
    ~NPhaseSettings() override;

    // A new object of the same phase class with all defaults, owned by the caller.
    virtual NPhaseSettings* CreateNew() = 0;

    std::string GetPhaseName() const;

protected:
    explicit NPhaseSettings(const std::string& phaseName);

private:
    NStringParam mName;
};
