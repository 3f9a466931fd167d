#pragma once

#include "NBlockerCycleCommand.h"
#include "NCycle.h"
#include "NLogSource.h"
#include "NObserver.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class NBlockerCycleStatus;
class NCycleState;
class NMachine;

// Texts the blocker's engine shows of its own.
class NBlockerCycle_Language : public NUtils::NWLanguageDefinition
{
public:
    NBlockerCycle_Language();
    void DefineText() override;
};

// The blocker's cycle engine: thread "Trosk", the blocker's status and machine,
// and the command object that carries the diagnostics part command. It tells the
// operator once when the setup store's saves start to fail.
class NBlockerCycle : public NCycle, public NObserver, public NUtils::NWLanguage
{
public:
    // Owns the initial state and the status; the machine is not owned.
    NBlockerCycle(NCycleState* initialState, NBlockerCycleStatus* status, NMachine* machine);
    ~NBlockerCycle() override;

    // Called by the setup store with its lock held: it only posts the notice.
    void UpdateObserver(NObservable* subject, void* data) override;

    NBlockerCycleStatus* mBlockerStatus;
    NMachine* mMachine;
    NLogSource mBlockerLogSource;
    NBlockerCycleCommand mCommandObject;

private:
    void NoticeSaveFailure(const std::string& failure);
};
