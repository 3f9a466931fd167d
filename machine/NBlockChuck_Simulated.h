#pragma once

#include "NBlockChuck.h"
#include "NBlockChuckCommand.h"

class NSimulator;

// The chuck without hardware: its commands play the I/O controller's part by
// scheduling the answers on the simulator.
class NBlockChuck_Simulated : public NBlockChuck
{
public:
    // The simulator is the parts container's; not owned.
    explicit NBlockChuck_Simulated(NSimulator* simulator);
    ~NBlockChuck_Simulated() override;

    class NCommandExtend : public NBlockChuckCommand
    {
    public:
        explicit NCommandExtend(NBlockChuck_Simulated* chuck);
        void ExecuteCommand() override;
    };

    class NCommandRetract : public NBlockChuckCommand
    {
    public:
        explicit NCommandRetract(NBlockChuck_Simulated* chuck);
        void ExecuteCommand() override;
    };

    // Reports the retracted state but moves no limit switch.
    class NCommandMachineTest : public NBlockChuckCommand
    {
    public:
        explicit NCommandMachineTest(NBlockChuck_Simulated* chuck);
        void ExecuteCommand() override;
    };

    class NCommandReset : public NBlockChuckCommand
    {
    public:
        explicit NCommandReset(NBlockChuck_Simulated* chuck);
        void ExecuteCommand() override;
    };

private:
    // Requests the state at once and schedules the controller's report of it.
    void Answer(const char* state, const char* entryName);
    // Schedules the limit switches and the derived end state of a finished move.
    void AnswerMove(bool extended);

    NSimulator* mSimulator;
};
