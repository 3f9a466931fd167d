/*
 * Builds the job tray and the panel around a machine and cycle that main has already created, then
 * keeps the panel's heartbeat going on the calling thread. CreateTray needs mMachine; CreateUI
 * also needs the tray, cycle status and cycle. CreateUI builds the pages, hands them with their
 * command bindings to a PageSet, publishes that through the connector and only then starts the
 * cycle. The pages share one HmiCycleInterface, through which they are tied to the same cycle.
 */
#include "SystemVQX.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <string>

#include "HmiCycleInterface.h"
#include "HmiToParamBroker.h"
#include "NBlockerCycle.h"
#include "NBlockerCycleStatus.h"
#include "NDynamicSetupSystem.h"
#include "NLensToolSelection.h"
#include "NListItem.h"
#include "NLog.h"
#include "NMachine.h"
#include "NMachineParts.h"
#include "NSetupSystem.h"
#include "NSystemOperations.h"
#include "NThread.h"
#include "NTray.h"
#include "NWException.h"
#include "PageBackupRestore.h"
#include "PageBirdView.h"
#include "PageCalibration.h"
#include "PageCounters.h"
#include "PageCycleMessage.h"
#include "PageCyclePreferences.h"
#include "PageDiagnostics.h"
#include "PageExit.h"
#include "PageHome.h"
#include "PageLogFiles.h"
#include "PageMaintenance.h"
#include "PageProduction.h"
#include "PageSet.h"
#include "PageSoftwareUpdate.h"
#include "PageSupport.h"
#include "ParamToHmiBroker.h"
#include "StartupSteps.h"
#include "UxConnector.h"

namespace
{
const char* const kApplicationId = "Velquo";

// Called for both lenses, so left and right offer the same entries under the same IDs, which
// CreateTray relies on when it links the two lists. The IDs are 1, 2 and 4, not consecutive
// positions. The entries go in before GoToID, which needs ID 1 to be present.
void AddLensTypes(NJob::NLens& lens)
{
    lens.DCSLType.AddItem(new NListItem("Single Vision", "", 1, true, nullptr));
    lens.DCSLType.AddItem(new NListItem("Bifocal/Trifocal", "", 2, true, nullptr));
    lens.DCSLType.AddItem(new NListItem("Progressive", "", 4, true, nullptr));
    lens.DCSLType.SetEnabled(false);
    lens.DCSLType.GoToID(1, NListParam::CHANGE_SELECTED);
}

// A sleep that a signal does not cut short.
void SleepWholeSecond()
{
    // The same variable is request and remainder: if a signal arrives after 0.3 s, nanosleep
    // stores 0.7 s in it and the next call sleeps just that. Errors other than EINTR end the loop.
    timespec left{1, 0};
    while (nanosleep(&left, &left) != 0 && errno == EINTR)
    {
    }
}

[[noreturn]] void EndWithHmiError(const char* what)
{
    std::printf("Error in hmi creation \n");
    // _exit does not flush stdio buffers, so without this the message could be lost when standard
    // output is a pipe or a file.
    std::fflush(stdout);
    NLog::Log("SystemVQX", NLog::LOG_UI, NLog::LOG_ERROR, "Error in hmi creation: %s", what);
    // At once: the pages' threads run on, so no exit handlers or static destructors.
    _exit(255);
}
} // namespace

SystemVQX::SystemVQX() = default;

// The setup store is shut down while the machine and tray still exist, unless it is already marked
// as stopped. The cycle goes before the tray and machine it was built on, and the tool selections
// go before the tray because they were given pointers to its members. Members that were never
// filled are null, and deleting them does nothing.
SystemVQX::~SystemVQX()
{
    if (!NSetupSystem::mSetupSys.mStop)
        NSetupSystem::ShutDown();
    delete mCycle;
    delete mRightToolSelection;
    delete mLeftToolSelection;
    delete mTray;
    delete mMachine;
    delete mSystemOperations;
    NDynamicSetupSystem::StopAndDelete();
}

void SystemVQX::CreateTray()
{
    try
    {
        // If this constructor throws, mTray stays null, which main checks before adding observers.
        // If a later step throws, mTray keeps the tray as far as it was set up.
        mTray = new NJob::NTray();
        AddLensTypes(mTray->RightLens);
        AddLensTypes(mTray->LeftLens);
        NToolStore* tools = mMachine->mProcessData.GetToolStore();
        // Each selection is tied to the material and edge style of its own side, so the right and
        // left eye can differ in both. The tool store is common to them.
        mRightToolSelection =
            new NLensToolSelection(tools, &mTray->RightLens.Material, &mTray->mFrame.RightEye.mEdgeStyle.Type);
        mLeftToolSelection =
            new NLensToolSelection(tools, &mTray->LeftLens.Material, &mTray->mFrame.LeftEye.mEdgeStyle.Type);
        mTray->mFrame.RightEye.SetToolSelection(mRightToolSelection);
        mTray->mFrame.LeftEye.SetToolSelection(mLeftToolSelection);
        mTray->ClearData(true);
        mTray->RightLens.DCSLType.LinkWith(&mTray->LeftLens.DCSLType, true);
    }
    catch (NUtils::NWException& e)
    {
        std::printf("NTray construction not working because:");
        e.DebugPrint();
    }
    catch (const std::exception& e)
    {
        std::printf("NTray construction caught std exception: %s", e.what());
    }
    catch (...)
    {
        std::printf("NTray construction caught unknown exception:");
    }
    // Reached on success and after each handler alike, so the reason for a failure is visible
    // before the start-up goes on.
    std::fflush(stdout);
}

void SystemVQX::CreateUI()
{
    std::printf("Create UI \n");
    DebugPrint(1);
    NMaterialLibrary* materials = mMachine->mProcessData.GetMaterialLibrary();
    mMachine->mProcessData.CheckHasBeenLoaded();
    materials->UpdateMaterialList(&mTray->RightLens.Material);
    mMachine->mProcessData.CheckHasBeenLoaded();
    materials->UpdateMaterialList(&mTray->LeftLens.Material);
    DebugPrint(2);

    HmiToParamBroker::GetInstance()->Resume();
    ParamToHmiBroker::GetInstance()->Resume();
    mMachine->mMachineParts->GetLight()->Resume();

    std::printf("CycleInterface\n");
    // Has to exist before the pages, several of which take this pointer in their constructors.
    mCycleInterface = new HmiCycleInterface(mCycle);

    // A local is enough: this function never returns, so the set lasts as long as the process.
    PageSet pages;
    auto* cycleMessage = new PageCycleMessage(&mCycle->GetMessage(), mCycleInterface);
    cycleMessage->Resume();
    DebugPrint(3);
    auto* production = new PageProduction(mMachine, mCycleStatus, mCycleInterface);
    production->Resume();
    auto* home = new PageHome(mMachine, mCycle);
    DebugPrint(4);
    auto* diagnostics = new PageDiagnostics(mMachine, mCycle);
    auto* maintenance = new PageMaintenance();
    DebugPrint(5);
    std::printf("PageCounters\n");
    auto* counters = new PageCounters(mMachine);
    std::printf("PageBackupRestore\n");
    auto* backupRestore = new PageBackupRestore(mMachine, mCycleInterface);
    DebugPrint(6);
    auto* calibration = new PageCalibration(mCycleInterface);
    auto* logFiles = new PageLogFiles();
    std::printf("CyclePreferences\n");
    auto* cyclePreferences = new PageCyclePreferences(mMachine, mCycleStatus, mCycleInterface);
    std::printf("After CyclePreferences\n");
    auto* exitPage = new PageExit(mMachine);
    auto* birdView = new PageBirdView(mCycleStatus);
    auto* support = new PageSupport();
    auto* softwareUpdate = new PageSoftwareUpdate(mMachine, mCycleInterface);
    // The loop below passes on just what is listed here, so a new page has to be added to this
    // list to become part of the published set.
    mPages = {cycleMessage, production,    home,        diagnostics,   maintenance,
              counters,     backupRestore, calibration, logFiles,      cyclePreferences,
              exitPage,     birdView,      support,     softwareUpdate};
    for (UxPage* page : mPages)
        pages.AddPage(page);
    // The bindings are added before Publish, so that the set is complete when it is handed to the
    // connector. Pages without a line here contribute no command value.
    pages.AddCommandValue(&production->GetCommandBinding());
    pages.AddCommandValue(&cycleMessage->GetResponseBinding());
    pages.AddCommandValue(&backupRestore->GetCommandBinding());
    pages.AddCommandValue(&exitPage->GetCommandBinding());
    pages.AddCommandValue(&home->GetCommandBinding());
    pages.AddCommandValue(&cyclePreferences->GetCommandBinding());
    std::fflush(stdout);

    // The connector is part of what must reach the panel: without it the machine
    // would run its cycle with nobody to answer, so it ends like a failed publication.
    try
    {
        std::printf("Create Connector \n");
        std::fflush(stdout);
        mConnector = new Kestova::Services::Pandri::UxConnector();
        std::printf("Publish Global Vars\n");
        std::printf("SetCurrentPageURI\n");
        std::printf("create consumer and connect to ux for value change notifications\n");
        std::fflush(stdout);
        // Both handlers end the process, so the code after them can count on a published panel and
        // a non-null mConnector.
        pages.Publish(*mConnector);
    }
    catch (const std::exception& e)
    {
        EndWithHmiError(e.what());
    }
    catch (...)
    {
        EndWithHmiError("unknown exception");
    }

    // The monitors fill the pages' lists: only once the pages are built and published.
    backupRestore->StartMonitor();
    softwareUpdate->StartMonitor();

    // The test helper WaitUntilReady looks for "Start Cycle" in the output, so changing this text
    // breaks it.
    std::printf("\n\nStart Cycle\n");
    // Started last, so that the panel is already published when the cycle has its first message to
    // show or question to ask.
    mCycle->Resume();
    std::printf("Test DCS2Str('U') %c\n", 'U');
    std::fflush(stdout);

    // Counting from 1 puts the first pulse at pass 10, about ten seconds after the cycle starts,
    // and the next at 20 and 30. Time spent in a pulse adds to the interval.
    for (unsigned pass = 1;; ++pass)
    {
        SleepWholeSecond();
        if (pass % 10 != 0)
            continue;
        try
        {
            mConnector->PulseHeartbeat(kApplicationId);
        }
        catch (const std::exception& e)
        {
            // The panel shows its lost-connection page without pulses; the machine
            // keeps running and pulses again next time.
            std::printf("Heartbeat pulse failed: %s\n", e.what());
            std::fflush(stdout);
        }
    }
}
