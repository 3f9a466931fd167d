#pragma once

#include <string>

#include "NBlockerCycleState.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"

class NDcsEnvironment;
class NDcsOptions;
class NLogSource;

class CONNECT_TO_HOST_Language : public NUtils::NWLanguageDefinition
{
public:
    CONNECT_TO_HOST_Language();
    void DefineText() override;
};

namespace NBlockerCycleStates
{
// Sets up the blocker's job sources: the local source of saved job files and the
// device-role connection with the lab host of one set of communication settings,
// which it leaves in the cycle status. Mostly used as a one-off attempt: the
// creator gives it a message and a log source and calls ConnectToHost.
class CONNECT_TO_HOST : public NBlockerCycleState, public NUtils::NWLanguage
{
public:
    CONNECT_TO_HOST(NBlockerCycleStatus* status, NMachine* machine, NBlockerCycleState* returnState,
                    NDcsOptions* options);
    ~CONNECT_TO_HOST() override;

    void ExecuteState() override;
    NCycleState* HandleError(std::string text) override;
    NCycleState* GetNextState(NCycleCommand* command) override;

    // Creates the status's local job source once.
    static void ConnectToLocal(NBlockerCycleStatus* status, NMachine* machine, NDcsOptions* options);
    // Device role, identity, the offered trace formats and the DEF labels.
    static void ConfigureEnvironment(NDcsEnvironment* env, NMachine* machine, NDcsOptions* options);
    // The trace formats of the options: each point count with each angle letter.
    static void AppendTraceFormats(NDcsEnvironment* env, NDcsOptions* options);
    // Opens and initialises the host connection of the options and stores it in
    // the status (the serial or the Ethernet slot); a failure empties the slot.
    void ConnectToHost();
    // One device-role connection attempt with the host of the options through a
    // one-off state that shows its progress in the message and logs to the status's
    // log source.
    static void Attempt(NBlockerCycleStatus* status, NMachine* machine, NDcsOptions* options, NCycleMessage* message);

    // How the logs name the lab host of an environment ("the Ethernet host 127.0.0.1:33512").
    static std::string HostName(const char* link, const NDcsEnvironment& env);
    // One line in the cycle's and the DCS log: what failed and its cause, made one
    // printable line (job numbers and host texts come from outside).
    static void LogFailure(const NLogSource* log, const std::string& what, const std::string& cause);

    NBlockerCycleState* mReturnState;
    NDcsOptions* mOptions;
};
} // namespace NBlockerCycleStates
