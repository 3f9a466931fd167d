#include "NBlockerCycle.h"

#include "NBlockerCycleStatus.h"

NBlockerCycle::NBlockerCycle(NCycleState* initialState, NBlockerCycleStatus* status, NMachine* machine)
    : NCycle("Trosk", initialState, status, nullptr), mBlockerStatus(status), mMachine(machine),
      mBlockerLogSource("NBlockerCycle")
{
    AttachCommand(&mCommandObject);
}

NBlockerCycle::~NBlockerCycle()
{
    // The command object goes before the engine's own destructor ends the thread
    // that reads it, so the thread is ended here first.
    EndCycle();
}
