#pragma once

// The machine with its cycle running on the diagnostics screen, the panel-to-cycle
// interface and the diagnostics page, in a working folder of its own with the factory
// set. Built once per test program: pages and their bindings live for the whole run,
// and the panel's writes of the system values reach the first interface made.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "CyclePanel.h"
#include "DIAGNOSTICS_READY.h"
#include "HmiCycleInterface.h"
#include "HmiToParamBroker.h"
#include "NBlockerCycle.h"
#include "NBlockerCycleStatus.h"
#include "NMachine.h"
#include "NMachineParts.h"
#include "NPart.h"
#include "NPartCommand.h"
#include "NSetupSystem.h"
#include "PageDiagnostics.h"
#include "PanelPeerProcess.h"

struct DiagnosticsSide
{
    // The hardware settings of "machine.xml"; the broker is the I/O controller's.
    // The callback runs on the machine before the page is built.
    DiagnosticsSide(const std::map<std::string, std::string>& hardware,
                    const MqttBrokerSettings& broker = MqttBrokerSettings(),
                    const std::function<void(NMachine&)>& beforePage = nullptr)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vqx-diagnostics-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder");
        folder = pattern;
        std::filesystem::current_path(folder);
        std::filesystem::copy(std::filesystem::path(VQX_SOURCE_DIR) / "install", folder,
                              std::filesystem::copy_options::recursive);
        std::filesystem::create_directories("setup");
        std::filesystem::create_directories("logs");
        std::string body;
        for (const auto& [name, value] : hardware)
            body += "<" + name + " valid=\"yes\" empty=\"no\">" + value + "</" + name + ">";
        std::ofstream("setup/machine.xml")
            << "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<root><hardware>" << body << "</hardware></root>\n";
        setenv("LIBCAMERA_LOG_LEVELS", "*:ERROR", 0);
        NSetupSystem::mSetupSys.mRootFolder = "setup/";
        machine = new NMachine(false, broker);
        // What the start-up state does: the parts' updates begin.
        machine->mMachineParts->mCycleReady = true;
        status = new NBlockerCycleStatus(machine->mPreferences);
        cycle = new NBlockerCycle(new NBlockerCycleStates::DIAGNOSTICS_READY(status, machine, false), status, machine);
        messages = new CyclePanel(cycle->GetMessage());
        interface = new HmiCycleInterface(cycle);
        if (beforePage)
            beforePage(*machine);
        page = new PageDiagnostics(machine, cycle);
        cycle->Resume();
    }

    // Once the panel writes still running are done, ends the cycle's thread, then
    // the machine's threads, in the order the program's assembly deletes them, and
    // the working folder goes; the page stays, as pages do for the run.
    void End()
    {
        if (!HmiToParamBroker::WaitForSetters(std::chrono::minutes(1)))
            ADD_FAILURE() << "a panel write still runs at the end";
        delete interface;
        delete cycle; // with the status and the shared message
        messages->CycleEnded();
        delete messages;
        delete machine;
        interface = nullptr;
        cycle = nullptr;
        status = nullptr;
        messages = nullptr;
        machine = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    NMachine* machine = nullptr;
    NBlockerCycleStatus* status = nullptr;
    NBlockerCycle* cycle = nullptr;
    CyclePanel* messages = nullptr;
    HmiCycleInterface* interface = nullptr;
    PageDiagnostics* page = nullptr;
};

namespace diagtest
{
// The field prefix of a part's list item in the published page, or "".
inline std::string ItemOf(vqxtest::PanelPeerProcess::Fields& page, NPart* part)
{
    const int items = std::stoi(page["pageDataTree.listItems.len"]);
    for (int i = 0; i < items; ++i)
    {
        const std::string item = "pageDataTree.listItems." + std::to_string(i) + ".";
        if (page[item + "itemUid"] == part->GetTitleId().ToString())
            return item;
    }
    return "";
}

// What the button of one of the part's first five commands writes, as published.
inline std::string ButtonText(vqxtest::PanelPeerProcess::Fields& page, NPart* part, NPartCommand* command)
{
    const std::vector<NPartCommand*>& commands = part->GetListedCommands();
    const size_t k = std::find(commands.begin(), commands.end(), command) - commands.begin();
    const std::string item = ItemOf(page, part);
    if (item.empty() || k >= 5)
        return "";
    return page[item + "tabs.2.groups.0.widgets." + std::to_string(k) + ".actionWidget.valueData.value"];
}
} // namespace diagtest
