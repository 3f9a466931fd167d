#pragma once

#include "data/DataGroup.h"
#include "data/DataValueBoolean.h"
#include "data/DataValueDouble.h"
#include "data/DataValueInteger.h"
#include "data/DataValueString.h"
#include "stateMachine/StateMachine.h"

#include <string>
#include <vector>

// Runs every registered machine, level by level, once per loop period on the
// thread that calls Run, and publishes the measured loop time.
class StateMachineRunner : public DataGroup
{
public:
    StateMachineRunner(const std::string& name, unsigned int loopTimeMs);
    ~StateMachineRunner() override = default;

    // Registration order is the execution order within a level; not owned.
    void AddStateMachine(StateMachine* machine);
    // Loops until every machine reports "STOP"; with no machine it returns at once.
    void Run();
    void ExecuteStates();
    void StopMachines();
    bool AreAllMachinesStopped() const;
    // Asks the loop to stop: every machine is asked for "STOP" until all report it.
    void Stop();

private:
    std::vector<StateMachine*> mMachines;
    DataValueBoolean mStop;
    DataValueString mState;
    DataValueDouble mActualLoopTime;
    DataValueInteger mLoopTimeMs;
    DataValueString mSlowWarning;
    DataValueString mSemVersion;
    DataValueString mBuildVersion;
};
