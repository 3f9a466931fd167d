#pragma once

#include <atomic>

#include "NBlockerCycleState.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class NBlockerCycleHostInstance;
class NDcsOptions;

class MACHINE_STARTUP_Language : public NUtils::NWLanguageDefinition
{
public:
    MACHINE_STARTUP_Language();
    void DefineText() override;
};

namespace NBlockerCycleStates
{
// The first state of the cycle: brings a started process to a machine ready for
// production (links, log rotation, daily backup) and marks the start-up done.
class MACHINE_STARTUP : public NBlockerCycleState, public NUtils::NWLanguage
{
public:
    MACHINE_STARTUP(NBlockerCycleStatus* status, NMachine* machine);
    ~MACHINE_STARTUP() override;

    void ExecuteState() override;
    NCycleState* GetNextState(NCycleCommand* command) override;

    // The pause before the start-up counts as completed; tests shorten it.
    static int mFinalPauseSeconds;

private:
    // The setup files that could not be read and were set aside while the program
    // started, in one message the operator confirms.
    void ReportSetAsideFiles();
    // One link of the communication preferences, when its port is enabled: in the
    // host role the host instance's request flag is raised and its thread opens the
    // link; in the device role one connection attempt is made here, when the link
    // makes attempts at all. Whatever fails ends this link's step only.
    void StartLink(NDcsOptions* options, std::atomic<bool> NBlockerCycleHostInstance::*hostRequest, bool attempts);
};
} // namespace NBlockerCycleStates
