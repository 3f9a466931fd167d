#pragma once

#include "data/DataGroup.h"
#include "stateMachine/StateMachine.h"
#include "stateMachine/StateMachineRunner.h"

#include <string>

// The root of the controller's value tree and its runner. Each registrar hands
// the machine to the runner (registration order is execution order within a
// level) and files its group in one branch of the tree.
class IoSystem : public DataGroup
{
public:
    explicit IoSystem(const std::string& name);
    ~IoSystem() override = default;

    void AddHardware(StateMachine* machine);
    void AddI2cDevice(StateMachine* machine);
    void AddSolenoid(StateMachine* machine);
    void AddLogic(StateMachine* machine);
    void AddProgram(StateMachine* machine);

    // Runs the loop until every machine has stopped.
    void Run();
    std::string GetName() const;
    StateMachineRunner* GetRunner();

private:
    void Register(DataGroup& branch, StateMachine* machine);

    StateMachineRunner mRunner;
    DataGroup mGroupRunners;
    DataGroup mGroupHardware;
    DataGroup mGroupLogic;
    DataGroup mGroupProgram;
    DataGroup mI2cBus;
    DataGroup mI2cChannel;
    DataGroup mSolenoids;
};
