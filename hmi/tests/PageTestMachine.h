#pragma once

// The machine side the pages are built on, as the start-up assembles it but with
// simulated parts: machine, tray, cycle status and cycle (whose thread is not
// started: commands it is sent stay in its command object), and the panel-to-cycle
// interface. Built once per test program in a working folder of its own, since pages
// and the bindings they register live for the whole run. Its threads (the MQTT
// client, the camera's frame observer, the job history's scan, the stores') use the
// program's statics, so the machine side ends after the last test, before those go:
// first what the tests built on it, then itself.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "HmiCycleInterface.h"
#include "HmiToParamBroker.h"
#include "NBlockerCycle.h"
#include "NBlockerCycleStatus.h"
#include "NMachine.h"
#include "NTray.h"
#include "SideEnd.h"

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

    // A step that ends what a test built on the machine side and runs on threads of
    // its own (a page's), taken when the side ends, the last one added first.
    void BeforeEnd(std::function<void()> step) { endSteps.push_back(std::move(step)); }

    // The panel writes still running, the steps, then the side in the order the
    // program's assembly deletes it, and its folder.
    void End()
    {
        if (!HmiToParamBroker::WaitForSetters(std::chrono::minutes(1)))
            ADD_FAILURE() << "a panel write still runs at the end";
        for (auto step = endSteps.rbegin(); step != endSteps.rend(); ++step)
            (*step)();
        endSteps.clear();
        delete interface;
        delete cycle; // with the status
        delete tray;
        delete machine;
        interface = nullptr;
        cycle = nullptr;
        status = nullptr;
        tray = nullptr;
        machine = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::vector<std::function<void()>> endSteps;
    std::filesystem::path folder;
    NMachine* machine = nullptr;
    NJob::NTray* tray = nullptr;
    NBlockerCycleStatus* status = nullptr;
    NBlockerCycle* cycle = nullptr;
    HmiCycleInterface* interface = nullptr;
};

// Null until a test asks for the side.
inline MachineSide* gSide = nullptr;

inline MachineSide& Machine()
{
    if (gSide == nullptr)
        gSide = new MachineSide();
    return *gSide;
}

inline ::testing::Environment* const gSideEnd = hmitest::EndAfterLastTest(gSide);
} // namespace pagetest
