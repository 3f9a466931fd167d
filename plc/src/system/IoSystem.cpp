/*
 * Builds the value tree and feeds the runner that executes it. Every registrar goes through
 * Register, which differs only in the branch it is given, so a machine is both executed and
 * visible under one call. Run then blocks in the runner's loop.
 */
#include "system/IoSystem.h"

namespace
{
constexpr unsigned int kLoopTimeMs = 10;
} // namespace

// The runner carries the root's own name, so for "vqx" its values sit under "vqx/runners/vqx", the
// path System_VQX uses for its last will.
IoSystem::IoSystem(const std::string& name)
    : DataGroup(name), mRunner(name, kLoopTimeMs), mGroupRunners("runners"), mGroupHardware("hardware"),
      mGroupLogic("logic"), mGroupProgram("program"), mI2cBus("i2cBus"), mI2cChannel(name), mSolenoids("solenoids")
{
    mGroupRunners.AddGroup(&mRunner);
    AddGroup(&mGroupRunners);
    mI2cBus.AddGroup(&mI2cChannel);
    mGroupHardware.AddGroup(&mI2cBus);
    mGroupHardware.AddGroup(&mSolenoids);
    AddGroup(&mGroupHardware);
    AddGroup(&mGroupLogic);
    AddGroup(&mGroupProgram);
}

void IoSystem::Register(DataGroup& branch, StateMachine* machine)
{
    // The runner stores the bare pointer, so the machine must stay alive for as long as the loop
    // runs.
    mRunner.AddStateMachine(machine);
    branch.AddGroup(machine);
}

void IoSystem::AddHardware(StateMachine* machine)
{
    Register(mGroupHardware, machine);
}

void IoSystem::AddI2cDevice(StateMachine* machine)
{
    Register(mI2cChannel, machine);
}

void IoSystem::AddSolenoid(StateMachine* machine)
{
    Register(mSolenoids, machine);
}

void IoSystem::AddLogic(StateMachine* machine)
{
    Register(mGroupLogic, machine);
}

void IoSystem::AddProgram(StateMachine* machine)
{
    Register(mGroupProgram, machine);
}

void IoSystem::Run()
{
    mRunner.Run();
}

std::string IoSystem::GetName() const
{
    return mName;
}

StateMachineRunner* IoSystem::GetRunner()
{
    return &mRunner;
}
