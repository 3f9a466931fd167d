#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class HmiCycleInterface;
class NBlockerCycle;
class NBlockerCycleStatus;
class NLensToolSelection;
class NMachine;
class NSystemOperations;
class UxPage;
namespace NJob
{
class NTray;
}
namespace Kestova::Services::Pandri
{
class UxConnector;
}

// The assembly of the machine application: main builds it on its stack and fills
// machine, system operations, cycle status and cycle; CreateTray adds the job tray
// with the tool selections of both eyes, CreateUI the panel side. The destructor
// runs only when main returns (the two short modes), after the setup store is shut
// down.
class SystemVQX
{
public:
    SystemVQX();
    virtual ~SystemVQX();

    SystemVQX(const SystemVQX&) = delete;
    SystemVQX& operator=(const SystemVQX&) = delete;

    // Never throws: what failed is printed and the start-up goes on with what was built.
    void CreateTray();
    // Builds and publishes the panel, starts the cycle and keeps the heartbeat; never
    // returns. A panel that cannot be reached or published ends the process with
    // status 255.
    [[noreturn]] void CreateUI();

    NMachine* mMachine = nullptr;
    NBlockerCycleStatus* mCycleStatus = nullptr;
    NSystemOperations* mSystemOperations = nullptr;
    NJob::NTray* mTray = nullptr;
    NBlockerCycle* mCycle = nullptr;
    NLensToolSelection* mRightToolSelection = nullptr;
    NLensToolSelection* mLeftToolSelection = nullptr;
    int32_t mResult = 0;

private:
    // What CreateUI builds lives as long as the process.
    HmiCycleInterface* mCycleInterface = nullptr;
    std::vector<UxPage*> mPages;
    Kestova::Services::Pandri::UxConnector* mConnector = nullptr;
};
