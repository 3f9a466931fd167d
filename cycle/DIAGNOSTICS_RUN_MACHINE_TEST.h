#pragma once

#include "NBlockerCycleState.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

#include <string>

class DIAGNOSTICS_RUN_MACHINE_TEST_Language : public NUtils::NWLanguageDefinition
{
public:
    DIAGNOSTICS_RUN_MACHINE_TEST_Language();
    void DefineText() override;
};

namespace NBlockerCycleStates
{
// Cycles chuck and light and sends one letter per pass on the serial line at the
// speed the operator picks, until resume or stop. The serial link's port type is
// set to none while the test has the line, and given back afterwards.
class DIAGNOSTICS_RUN_MACHINE_TEST : public NBlockerCycleState, public NUtils::NWLanguage
{
public:
    DIAGNOSTICS_RUN_MACHINE_TEST(NBlockerCycleStatus* status, NMachine* machine);
    ~DIAGNOSTICS_RUN_MACHINE_TEST() override;

    void ExecuteState() override;
    NCycleState* GetNextState(NCycleCommand* command) override;

    // The line of the serial DCS link: its simulation device in simulation mode.
    std::string SerialDevice() const;
};
} // namespace NBlockerCycleStates
