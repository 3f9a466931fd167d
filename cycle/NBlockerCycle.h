#pragma once

#include "NBlockerCycleCommand.h"
#include "NCycle.h"
#include "NLogSource.h"

class NBlockerCycleStatus;
class NCycleState;
class NMachine;

// The blocker's cycle engine: thread "Trosk", the blocker's status and machine,
// and the command object that carries the diagnostics part command.
class NBlockerCycle : public NCycle
{
public:
    // Owns the initial state and the status; the machine is not owned.
    NBlockerCycle(NCycleState* initialState, NBlockerCycleStatus* status, NMachine* machine);
    ~NBlockerCycle() override;

    NBlockerCycleStatus* mBlockerStatus;
    NMachine* mMachine;
    NLogSource mBlockerLogSource;
    NBlockerCycleCommand mCommandObject;
};
