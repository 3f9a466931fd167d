#pragma once

#include <string>

#include "NObservable.h"

class NCycleCommand;
class NCycleMessage;
class NCycleStatus;
class NLogSource;
class NMachine;

// One state of a cycle. The engine executes it once, asks it for its successor
// (polling every 25 ms while it has none), deletes it and goes on with the
// successor. A stop, an exit or a failure thrown out of the state is turned into
// a successor by the state's handlers. Successors are new heap objects that the
// engine owns from then on.
class NCycleState : public NObservable
{
public:
    explicit NCycleState(NCycleStatus* status);
    ~NCycleState() override;

    NCycleState(const NCycleState&) = delete;
    NCycleState& operator=(const NCycleState&) = delete;

    virtual void ExecuteState() = 0;
    virtual void HandleExit() = 0;
    virtual NCycleState* HandleStop(bool force) = 0;
    virtual NCycleState* HandleError(std::string text) = 0;
    virtual NCycleState* GetNextState(NCycleCommand* command) = 0;
    virtual NMachine* GetMachinePointer() = 0;
    virtual void SendCycleState(std::string path);
    virtual void DisableMenu();
    virtual void EnableMenu();
    virtual void SendStopToMachine();

    // The dynamic class name after its last "::" ("RESET" for NBlockerCycleStates::RESET).
    std::string GetStateID() const;

    // Shows the message through the engine's shared message and, when it has
    // buttons (or switches the screen), waits for the panel's answer, which is
    // copied back into the message. Polls the stop and exit requests every 25 ms
    // and the answer every 100 ms. A stop while waiting throws
    // NCycleStopException; an exit returns without an answer; no panel observing
    // the shared message throws NCycleExitException ("No Message Observer (UI)").
    void SendCycleMessage(NCycleMessage& message);

    // Filled by the engine before each execution; a state used outside the engine
    // (a one-off connection attempt) is given them by its creator.
    NCycleMessage* mMessage;
    NLogSource* mLogSource;
    NCycleStatus* mStatus;
};
