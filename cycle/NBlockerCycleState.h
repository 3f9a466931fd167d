#pragma once

#include <functional>
#include <string>
#include <vector>

#include "NCycleState.h"
#include "NWClassID.h"

class NBlockerCycleStatus;
class NMachine;

namespace NJob
{
class NLens;
}

// Base of the blocker's cycle states (namespace NBlockerCycleStates): a stop leads
// to the diagnostics screen, a forced stop and every failure to the reset pair;
// screens are switched through the shared message, and a screen command becomes
// the state behind that screen.
class NBlockerCycleState : public NCycleState
{
public:
    NBlockerCycleState(NBlockerCycleStatus* status, NMachine* machine);
    ~NBlockerCycleState() override;

    void HandleExit() override;
    NCycleState* HandleStop(bool force) override;
    NCycleState* HandleError(std::string text) override;
    NMachine* GetMachinePointer() override;
    void DisableMenu() override;
    void EnableMenu() override;
    void SendStopToMachine() override;

    // Switches the panel to a screen and returns once the panel has done so.
    void ShowScreen(unsigned int screen);
    // The state behind a ShowScreen command, or null. Neither tests nor clears
    // "newCommand".
    NCycleState* GetNextScreen(NCycleCommand* command);

    // Material of a lens by its DCS material id; raises "MATERIAL_LMATID_NOT_FOUND".
    void UpdateLensFromLmatid(NJob::NLens* lens);
    // Material of a lens by its DCS material type.
    void UpdateLensFromLmattype(NJob::NLens* lens);

    // Runs the machine restart's programs, in order, without waiting for them.
    // Tests put a recorder here: the programs end the process or the computer.
    static std::function<void(const std::vector<std::vector<std::string>>&)> mRestartRunner;

    NBlockerCycleStatus* mBlockerStatus;
    NMachine* mMachine;

protected:
    // Whether any machine part asks for a restart.
    bool AnyPartNeedsReboot() const;
    // Ends the program's browser and processes in simulation, else reboots the computer.
    void RestartMachine();
    // The text owner of a state, with its text table loaded.
    template <class Table>
    static NUtils::NWClassID Texts(const char* className)
    {
        Table table;
        table.LoadText();
        return NUtils::NWClassID("VQX", className);
    }
};
