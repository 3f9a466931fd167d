#pragma once

#include <atomic>
#include <string>

#include "NObserver.h"
#include "NStringParam.h"
#include "NUxString.h"
#include "NWLanguage.h"
#include "NWLanguageDefinition.h"
#include "Pages_types.h"

class HmiCycleInterface;
class NBlockerCycle;
class NBlockerCycleHostInstance;
class NBlockerCycleStatus;
class NDcsOptions;
class NMachine;

namespace NUtils
{
class NParamGroup;
}

class PageCyclePreferences_Language : public NUtils::NWLanguageDefinition
{
public:
    PageCyclePreferences_Language();
    void DefineText() override;
};

// The panel page "cyclepreferences": every preference group of the machine as a
// data tree (one list item per group, one tab for its own parameters and one per
// sub-group), the saved-job history's buttons, and the buttons that connect the DCS
// links to the lab host or let them serve devices.
class PageCyclePreferences : public UxPage, public NUtils::NWLanguage, public NObserver
{
public:
    static const char* const kBaseUri;

    // The cycle comes from the interface; without a cycle status no command is handled.
    PageCyclePreferences(NMachine* machine, NBlockerCycleStatus* status, HmiCycleInterface* interface);
    ~PageCyclePreferences() override;

    PageCyclePreferences(const PageCyclePreferences&) = delete;
    PageCyclePreferences& operator=(const PageCyclePreferences&) = delete;

    void CreatePage();
    void AddListItemAndTabForGroup(NUtils::NParamGroup* group);
    void AddBlockParams(UxWidgetGroup& first, UxWidgetGroup& second);
    void UpdateObserver(NObservable* subject, void* data) override;

    void HandleHostConnect(NDcsOptions* options);
    void HandleHostDisconnect(NDcsOptions* options);
    void HandleDeviceConnect(NDcsOptions* options);
    void HandleDeviceDisconnect(NDcsOptions* options);

    const NUxString& GetCommandBinding() const { return *mCommandBinding; }

    NStringParam Command;
    // The host instance whose requests the device buttons raise; the running one
    // unless a test puts its own here.
    NBlockerCycleHostInstance* mHostInstance = nullptr;

private:
    void HandleCommand(const std::string& text);
    void ViewJob();
    // The page the panel shows, through the panel-to-cycle interface.
    void ShowPage(const char* page);
    // Whether the cycle status holds the host connection of these options.
    bool HostConnected(NDcsOptions* options) const;
    NBlockerCycleHostInstance& HostInstance();
    // Stops the device role a link serves on the port type.
    void StopDevices(NDcsOptions* options, int portType);

    NMachine* mMachine;
    NBlockerCycleStatus* mStatus;
    NBlockerCycle* mCycle;
    HmiCycleInterface* mInterface;
    NUxString* mCommandBinding = nullptr;
    // The link parameters observed: PortEnabled and ConnectionPortType of the serial
    // and Ethernet links.
    NDcsOptions* mSerial = nullptr;
    NDcsOptions* mEthernet = nullptr;
    // Their port types as last seen: a change stops the role served on the old one.
    std::atomic<int> mSerialPortType{0};
    std::atomic<int> mEthernetPortType{0};
};
