#pragma once

// The machine side the pages are built on, as the start-up assembles it but with
// simulated parts: machine, tray, cycle status and cycle (whose thread is not
// started: commands it is sent stay in its command object), and the panel-to-cycle
// interface. Built once per test program in a working folder of its own, since pages
// and the bindings they register live for the whole run.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "HmiCycleInterface.h"
#include "NBlockerCycle.h"
#include "NBlockerCycleStatus.h"
#include "NMachine.h"
#include "NTray.h"

namespace pagetest
{
struct MachineSide
{
    MachineSide()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vqx-pages-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder");
        folder = pattern;
        std::filesystem::current_path(folder);
        std::filesystem::create_directories("savedJobs");
        std::filesystem::create_directories("calImages");
        machine = new NMachine(true);
        tray = new NJob::NTray();
        status = new NBlockerCycleStatus(machine->mPreferences);
        status->mTray = tray;
        cycle = new NBlockerCycle(nullptr, status, machine);
        interface = new HmiCycleInterface(cycle);
    }

    std::filesystem::path folder;
    NMachine* machine = nullptr;
    NJob::NTray* tray = nullptr;
    NBlockerCycleStatus* status = nullptr;
    NBlockerCycle* cycle = nullptr;
    HmiCycleInterface* interface = nullptr;
};

inline MachineSide& Machine()
{
    static MachineSide* side = new MachineSide();
    return *side;
}
} // namespace pagetest
