#pragma once

#include "NLight.h"
#include "NLightCommand.h"

class NSimulator;

// The light without hardware: its commands schedule the lamp's answers on the
// simulator.
class NLight_Simulated : public NLight
{
public:
    // The simulator is the parts container's; not owned.
    NLight_Simulated(NBoolParam* inactivity, PanelActivityTick lastPanelMessageTick, NSimulator* simulator);
    ~NLight_Simulated() override;

    class NCommandTurnOn : public NLightCommand
    {
    public:
        explicit NCommandTurnOn(NLight_Simulated* light);
        void ExecuteCommand() override;
    };

    class NCommandTurnOff : public NLightCommand
    {
    public:
        explicit NCommandTurnOff(NLight_Simulated* light);
        void ExecuteCommand() override;
    };

private:
    // Requests the state at once and schedules the lamp's report of it and then
    // the derived end state.
    void Answer(const char* state, bool on, const char* entryName);

    NSimulator* mSimulator;
};
