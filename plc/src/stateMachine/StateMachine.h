#pragma once

#include "data/DataGroup.h"
#include "data/DataValueInteger.h"
#include "data/DataValueString.h"

#include <string>
#include <vector>

// One unit of the controller's cyclic loop: a value group that publishes its
// current and requested state, its last error and two error counters. Peers
// steer a machine only through "_requestedState".
class StateMachine : public DataGroup
{
public:
    static inline const std::string STATE_INIT = "INIT";
    static inline const std::string STATE_WAIT_FOR_DEP = "WAIT_FOR_DEP";
    static inline const std::string STATE_STOP = "STOP";
    static inline const std::string STATE_ERROR = "ERROR";
    static inline const std::string STATE_READY = "READY";

    // The runner calls every machine at each level, in this order, every loop.
    static constexpr int LEVEL_IO_READ = 0;
    static constexpr int LEVEL_IO_AFTER_READ = 1;
    static constexpr int LEVEL_STATE_UPD = 2;
    static constexpr int LEVEL_IO_BEFORE_WRITE = 3;
    static constexpr int LEVEL_IO_WRITE = 4;
    static constexpr int LEVEL_MAX = 5;

    explicit StateMachine(const std::string& name);
    ~StateMachine() override = default;

    virtual void ExecuteState(int level) = 0;

    // The runner's entry: refuses a request outside the allowed list, runs the
    // step and counts its success or failure.
    void TryExecuteState(int level);

    std::string GetCurrentState();
    std::string GetRequestedState();
    // Both log and publish a change; the same state again does nothing.
    void SetCurrentState(const std::string& state);
    void SetRequestedState(const std::string& state);
    bool IsAtRequestedState();
    bool IsCurrentStateIs(const std::string& state) const;
    bool IsRequestedStateIs(const std::string& state) const;
    // "STOP" is accepted from every machine: the runner asks for it when the
    // controller stops, beside the machine's own list.
    bool IsRequestedStateValid() const;
    void AddAllowedRequestedState(const std::string& state);
    bool IsReady() const;

    void AddDependency(StateMachine* machine);
    bool AreDependenciesReady() const;

    void ReportErrorMessage(const std::string& message);
    void GotoErrorState(const std::string& message);
    void ClearErrors();
    std::string GetAllowStateErrorMessage() const;
    std::string GetStateMachineName() const;

protected:
    static std::string INT_TO_STR(int value);

    void CountSuccess();
    void CountFailure();

    // Called whenever the machine cannot run its own steps (a refused request)
    // and when it stops: a machine that drives something that moves puts it at
    // rest here. Nothing to do by default.
    virtual void MakeSafe() {}

    DataValueString mCurrentState;
    DataValueString mRequestedState;
    DataValueString mLastError;
    DataValueInteger mErrorCounter;
    DataValueInteger mErrorStormCounter;
    std::vector<StateMachine*> mDependency;
    std::vector<std::string> mAllowedRequestStates;
    std::vector<std::string> mNotReadyStates;
};
