/*
 * Runs whole cycles on a test machine and follows the states they pass through, from start-up and
 * setup to ready, stop and reset. Each test prepares files or settings, names the first state
 * through Build, queues the operator's answers and calls Start; the cycle then runs by itself
 * while the test polls. Results are read from the list of visited states, the panel's questions
 * and screens, the log files and the machine's own data. The order is important: files read while
 * the machine is built must exist before Build, and changes to the machine or its settings come
 * after Build but before Start.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CALIBRATION_READY.h"
#include "CYCLE_READY.h"
#include "CycleMachine.h"
#include "DOWNLOAD_JOB.h"
#include "DcsSessionSupport.h"
#include "MACHINE_STARTUP.h"
#include "NBlockerCycleHostInstance.h"
#include "NCommPreferences.h"
#include "NCounters.h"
#include "NDcsOptions.h"
#include "NMachineParts.h"
#include "NMaterialCounter.h"
#include "NPreferences.h"
#include "NScheduler.h"
#include "NSetupFileCheck.h"
#include "NUserManagement.h"
#include "READY.h"
#include "RESET.h"
#include "WAIT_FOR_RESET.h"

using namespace NBlockerCycleStates;

namespace
{
// Adds to the shared machine fixture two first states to choose from, start-up and ready, and a
// helper for files of an exact size.
class StatesTest : public CycleMachineTest
{
protected:
    void SetUp() override
    {
        CycleMachineTest::SetUp();
        // Drops the pause at the end of start-up, which would otherwise lengthen each test that
        // runs through it.
        MACHINE_STARTUP::mFinalPauseSeconds = 0;
    }

    static NCycleState* Startup(NBlockerCycleStatus* status, NMachine* machine)
    {
        return new MACHINE_STARTUP(status, machine);
    }

    static NCycleState* Ready(NBlockerCycleStatus* status, NMachine* machine)
    {
        return new READY(status, machine, false);
    }

    // Writes exactly size bytes, so a test can sit on either side of a size limit. It takes a full
    // path, which callers make with Path, whereas WriteFile is given a name inside the test
    // folder.
    static void WriteSized(const std::string& path, std::size_t size)
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(size, 'x');
    }
};

TEST_F(StatesTest, StartUpRotatesLogsTakesTheBackupAndEndsReadyOnProduction)
{
    // A count of 2 is still tolerated: no start-up error is reported here, while the next test
    // begins with 3 and gets one.
    WriteFile("logs//StartupLog.log", "2");
    // The sizes pin the rotation limit: 513000 bytes is rotated and 512999 is left alone. The
    // older generation written next must be replaced, and kept.old.csv stays in place despite its
    // 600000 bytes because it is already an old generation.
    WriteSized(Path("logs/big.csv"), 513000);
    WriteFile("logs/big.old.csv", "older generation");
    WriteSized(Path("logs/small.csv"), 512999);
    WriteSized(Path("logs/kept.old.csv"), 600000);
    std::filesystem::remove_all(Path("backups"));
    Build(Startup);
    // A fresh working folder gets its process files from the factory set.
    mPanel->Queue(NCycleMessage::RES_OK);
    Start();

    ASSERT_TRUE(InState("READY"));
    EXPECT_EQ(States(), (std::vector<std::string>{"MACHINE_STARTUP", "READY"}));
    ASSERT_EQ(mPanel->Questions().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the text and leaves the rest open.
    EXPECT_EQ(mPanel->Questions()[0].rfind("Some process data files have been restored.", 0), 0u);
    // READY shows the production screen once it runs.
    EXPECT_TRUE(Eventually([&] { return mPanel->Screens().size() >= 3; }));
    EXPECT_EQ(mPanel->Screens(), (std::vector<int>{8, 7, 1}));
    EXPECT_FALSE(Exists("logs/StartupLog.log"));
    EXPECT_FALSE(Exists("logs/big.csv"));
    // 513000 bytes proves that the rotated file took the place of the short older text.
    EXPECT_EQ(std::filesystem::file_size(Path("logs/big.old.csv")), 513000u);
    EXPECT_TRUE(Exists("logs/small.csv"));
    EXPECT_EQ(std::filesystem::file_size(Path("logs/kept.old.csv")), 600000u);
    // A missing backups folder is made and the day's backup is taken.
    ASSERT_TRUE(std::filesystem::is_directory(Path("backups")));
    EXPECT_FALSE(std::filesystem::is_empty(Path("backups")));
}

TEST_F(StatesTest, RepeatedFailedStartUpsAreReportedFirst)
{
    WriteFile("logs//StartupLog.log", "3");
    Build(Startup);
    // Two questions are coming: first the start-up error, then the notice about restored process
    // files that a fresh folder brings.
    mPanel->Queue(NCycleMessage::RES_OK);
    mPanel->Queue(NCycleMessage::RES_OK);
    Start();
    ASSERT_TRUE(InState("READY"));
    ASSERT_EQ(mPanel->Questions().size(), 2u);
    EXPECT_EQ(mPanel->Questions()[0], "Error Starting Software, factory defaults restored");
    // A start-up that reaches READY removes the file, so the next start counts from the beginning
    // again.
    EXPECT_FALSE(Exists("logs/StartupLog.log"));
}

TEST_F(StatesTest, SetupFilesSetAsideWhileTheMachineWasBuiltAreNamedToTheOperatorOnce)
{
    // Two kinds of damage: here a file that begins properly, byte order mark included, but breaks
    // off inside a closing tag, and next one that is no XML at all. Both must be there before
    // Build, which is when they are read.
    WriteFile("setup/camera.xml",
              "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<root><ExposureuSec valid=\"yes\" empty=\"no\">1234</Expo");
    WriteFile("setup/commPreferences.xml", "not a setup file");
    Build(Startup);
    mPanel->Queue(NCycleMessage::RES_OK);
    mPanel->Queue(NCycleMessage::RES_OK);
    Start();
    ASSERT_TRUE(InState("READY"));
    ASSERT_EQ(mPanel->Questions().size(), 2u);
    EXPECT_EQ(mPanel->Questions()[1],
              "Some setup files could not be read: ./setup/camera.xml, ./setup/commPreferences.xml. Each was kept "
              "with \".bad\" added to its name, and its settings are back at their factory values. Please check the "
              "settings or restore a backup file.");
    // Start-up has already taken the list, and taking it empties it, so the same files cannot be
    // reported a second time.
    EXPECT_TRUE(NSetupFileCheck::TakeSetAside().empty());
}

TEST_F(StatesTest, AFailedHostConnectionAtStartUpClearsItsProgressTextAndLogsTheCause)
{
    Build(Startup);
    // A lab host that is not there: nothing listens on the port.
    const int port = DcsSession::FreePort();
    UseLabHost(static_cast<unsigned short>(port));
    mPanel->Queue(NCycleMessage::RES_OK);
    Start();
    ASSERT_TRUE(InState("READY"));

    EXPECT_FALSE(mStatus->GetHostConnection(true));
    const std::vector<CyclePanel::Shown> shown = mPanel->Messages();
    std::size_t at = 0;
    // Finds the progress text. If it is missing, at ends equal to the size and the assertion below
    // fails; it also fails if the text is the last message, so reading at + 1 is within range.
    while (at < shown.size() && shown[at].text != "Connecting to host...")
        ++at;
    ASSERT_LT(at + 1, shown.size());
    // The message right after the progress text must be empty and without buttons: this is what
    // wipes "Connecting to host..." off the panel without asking the operator anything.
    EXPECT_EQ(shown[at + 1].buttons, NCycleMessage::MSG_BUTTONS_NONE);
    EXPECT_EQ(shown[at + 1].text, "");
    // The log is polled because its line may reach the file after READY is entered. The file's
    // content is printed if the wait fails.
    EXPECT_TRUE(Eventually([&] {
        return ReadFile("logs/cycle.log")
                   .find("Connection to the Ethernet host 127.0.0.1:" + std::to_string(port) +
                         " failed: NUtils_NTcpConnection_ETH_SOCKET_CONNECT_FAILED") != std::string::npos;
    })) << ReadFile("logs/cycle.log");
}

TEST_F(StatesTest, StartUpLeavesEachHostRoleLinkToTheHostInstance)
{
    Build(Startup);
    NCommPreferences* comm = mMachine->mPreferences->mCommPreferences;
    for (NDcsOptions* options : {comm->mSerialOptions, comm->mEthernetOptions, comm->mUsbSerialOptions})
    {
        options->DcsRoleType.GoToID(NDcsOptions::ROLE_HOST, NListParam::CHANGE_SELECTED);
        // Makes sure the role was really selected, since the checks below would say nothing about
        // the host role otherwise.
        ASSERT_EQ(options->DcsRoleType.GetId(), NDcsOptions::ROLE_HOST);
        options->PortEnabled.SetValue(true);
    }
    mPanel->Queue(NCycleMessage::RES_OK);
    Start();
    ASSERT_TRUE(InState("READY"));

    // The instance serves no request until the program has given it the machine, so
    // each raised flag is still up.
    NBlockerCycleHostInstance& host = *NBlockerCycleHostInstance::GetInstance();
    // exchange reads the flag and lowers it in one step. The instance is shared by the whole
    // process, so a request left raised would outlive this test.
    EXPECT_TRUE(host.mConnectSerialRequest.exchange(false));
    EXPECT_TRUE(host.mStartUdpServerRequest.exchange(false));
    EXPECT_TRUE(host.mConnectUsbSerialRequest.exchange(false));
    for (const CyclePanel::Shown& shown : mPanel->Messages())
        EXPECT_NE(shown.text, "Connecting to host...");
}

TEST_F(StatesTest, ANewRealMachineGoesThroughSetupAndResetToReady)
{
    Build(Startup);
    // With simulation off, a machine without a serial number has to pass through setup and a
    // reset; the simulated runs above go straight from start-up to READY.
    mMachine->mMachineParts->mSimulationMode.SetValue(false);
    const std::string techCode = NUserManagement::GetInstance()->TechPassE.GetValue();
    // The answers are used in the order of the questions: restored files, serial number, Tech
    // code.
    mPanel->Queue(NCycleMessage::RES_OK);
    mPanel->Queue(NCycleMessage::RES_OK, "SN-2207", true);
    // Cancel keeps the Tech code, whatever was typed.
    mPanel->Queue(NCycleMessage::RES_CANCEL, "9999", true);
    Start();

    ASSERT_TRUE(InState("READY"));
    EXPECT_EQ(States(),
              (std::vector<std::string>{"MACHINE_STARTUP", "MACHINE_SETUP", "WAIT_FOR_RESET", "RESET", "READY"}));
    const std::vector<CyclePanel::Shown> shown = mPanel->Messages();
    std::vector<CyclePanel::Shown> questions;
    // Messages without buttons need no answer. Leaving them out makes the indexes below match the
    // queued answers.
    for (const auto& message : shown)
        if (message.buttons != NCycleMessage::MSG_BUTTONS_NONE)
            questions.push_back(message);
    ASSERT_EQ(questions.size(), 3u);
    EXPECT_EQ(questions[1].text, "Please Input the Machine Serial Number");
    // The serial number offered before the operator types is "0000".
    EXPECT_EQ(questions[1].stringValue, "0000");
    EXPECT_TRUE(questions[1].stringVisible);
    EXPECT_EQ(questions[2].text, "Set Tech User Management Password");
    EXPECT_TRUE(questions[2].secret);
    EXPECT_EQ(mMachine->mMachineParts->mSerialNumber.GetValue(), "SN-2207");
    // The entry was 9999 with Cancel, so the code must equal the copy taken before the start.
    EXPECT_EQ(NUserManagement::GetInstance()->TechPassE.GetValue(), techCode);
    EXPECT_TRUE(mPanel->LastScreenBecomes(SCREEN_HOME));
}

TEST_F(StatesTest, SetupOnCommandNeedsTheTechLevel)
{
    Build(Ready);
    Start();
    ASSERT_TRUE(InState("READY"));
    NUserManagement::GetInstance()->UserLevel.SetValue(0);
    Command(MachineSetup);
    // The cycle lowers newCommand when it has taken the command. Without this wait the next check
    // could pass merely because the command had not been looked at yet.
    ASSERT_TRUE(Eventually([&] { return !mCycle->GetCommand()->newCommand.GetValue(); }));
    EXPECT_EQ(mStatus->CycleState.GetValue(), "READY");

    // Level 1 is enough for the same command that level 0 was refused.
    NUserManagement::GetInstance()->UserLevel.SetValue(1);
    Command(MachineSetup);
    ASSERT_TRUE(InState("MACHINE_SETUP"));
    ASSERT_TRUE(mPanel->WaitForQuestion());
    // Here the answers are given live, each after its question has appeared: the serial number
    // first, then the Tech code.
    mPanel->Answer(NCycleMessage::RES_OK, "SN-1", true);
    ASSERT_TRUE(mPanel->WaitForQuestion());
    mPanel->Answer(NCycleMessage::RES_OK, "2468", true);
    ASSERT_TRUE(InState("READY"));
    // The user management object is shared by the whole process, so the level is put back.
    NUserManagement::GetInstance()->UserLevel.SetValue(0);
    // The stored code must hold more than blanks. It is not compared with the typed 2468, which
    // must not show up in the user interface log either.
    EXPECT_NE(NUserManagement::GetInstance()->TechPassE.GetValue().find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(ReadFile(NLog::GetLogFileName(NLog::LOG_UI)).find("2468"), std::string::npos);
}

TEST_F(StatesTest, ReadyTurnsCommandsIntoStates)
{
    Build(Ready);
    Start();
    ASSERT_TRUE(InState("READY"));

    Command(ShowScreen, SCREEN_TOOL);
    // The tool screen is taken as a command but leads to no new state, so the wait is for the
    // command to be used up, not for a state change.
    ASSERT_TRUE(Eventually([&] { return !mCycle->GetCommand()->newCommand.GetValue(); }));
    EXPECT_EQ(mStatus->CycleState.GetValue(), "READY");

    Command(ShowScreen, SCREEN_CYCLE_READY);
    ASSERT_TRUE(InState("CYCLE_READY"));
    // In CYCLE_READY, under this test's conditions, the job command is likewise taken without
    // leaving the state.
    Command(DownloadJob);
    ASSERT_TRUE(Eventually([&] { return !mCycle->GetCommand()->newCommand.GetValue(); }));
    EXPECT_EQ(mStatus->CycleState.GetValue(), "CYCLE_READY");

    Command(ShowScreen, SCREEN_HOME);
    ASSERT_TRUE(InState("READY"));
    // A part that asks for a restart sends the cycle to the reset pair.
    mPanel->Queue(NCycleMessage::RES_CANCEL);
    mMachine->mMachineParts->SetMachineNeedToReboot();
    ASSERT_TRUE(InState("WAIT_FOR_RESET"));
    ASSERT_TRUE(Eventually([&] { return mPanel->Questions().size() == 1; }));
    EXPECT_EQ(mPanel->Questions()[0],
              "Machine had a critical error that requires a restart to continue. Press OK to restart");
    // The list of restarts is shared with the cycle's side, so it is read under its lock. Cancel
    // was queued as the answer, so it must still be empty.
    std::lock_guard<std::mutex> lock(mRestartLock);
    EXPECT_TRUE(mRestarts.empty());
}

TEST_F(StatesTest, AStopLeadsToDiagnosticsAndProductionThenGoesThroughTheReset)
{
    Build(Ready);
    Start();
    ASSERT_TRUE(InState("READY"));
    mCycle->Stop();
    ASSERT_TRUE(InState("DIAGNOSTICS_READY"));
    // The state shows its screen once it runs.
    EXPECT_TRUE(Eventually([&] {
        // A copy is taken for each poll, so the test for empty and the look at the last entry see
        // the same list.
        const std::vector<int> screens = mPanel->Screens();
        return !screens.empty() && screens.back() == SCREEN_DIAGNOSTIC;
    }));
    // From diagnostics the way back to production is not direct: the screen command leads through
    // WAIT_FOR_RESET and RESET before READY.
    Command(ShowScreen, SCREEN_PRODUCTION);
    ASSERT_TRUE(InState("READY"));
    const std::vector<std::string> states = States();
    // Compares just the tail, because the list also holds the states from before and during the
    // stop.
    EXPECT_EQ(std::vector<std::string>(states.end() - 3, states.end()),
              (std::vector<std::string>{"WAIT_FOR_RESET", "RESET", "READY"}));
}

TEST_F(StatesTest, AnInvalidSetupIsReportedAndTheResetEndsInTheWaitingState)
{
    // The third argument is the state to enter after the reset, here CYCLE_READY. The tests
    // further down pass a null pointer and end in READY.
    Build([](NBlockerCycleStatus* status, NMachine* machine) -> NCycleState* {
        return new WAIT_FOR_RESET(status, machine, new CYCLE_READY(status, machine));
    });
    mMachine->mSetupValid = false;
    mPanel->Queue(NCycleMessage::RES_OK);
    mTray->JobDataReady.SetValue(true);
    // The counter is found by the material label of the right lens, the lens that this test treats
    // as being in work.
    NMaterialCounter* counter =
        mMachine->mCounters->mMaterialCounters.GetMaterialCounter(mTray->RightLens.Material.GetLabel());
    // One lens is marked as pending, and the count so far is kept so that the test can ask for
    // exactly one more stop.
    counter->mPending = 1;
    const int stops = counter->StopCount.GetValue();
    Start();

    ASSERT_TRUE(InState("CYCLE_READY"));
    EXPECT_EQ(States(), (std::vector<std::string>{"WAIT_FOR_RESET", "RESET", "CYCLE_READY"}));
    ASSERT_EQ(mPanel->Questions().size(), 1u);
    EXPECT_EQ(mPanel->Questions()[0], "One or more of the machine setup files are invalid.");
    // The lens in work when the cycle stopped counts as stopped.
    EXPECT_EQ(counter->StopCount.GetValue(), stops + 1);
    // The pending mark and its id are cleared as well, so the same lens cannot be counted as
    // stopped again by a later reset.
    EXPECT_EQ(counter->mPending, 0);
    EXPECT_EQ(counter->mPendingId, -1);
    EXPECT_TRUE(Eventually([&] { return mPanel->Screens().size() >= 2; }));
    EXPECT_EQ(mPanel->Screens(), (std::vector<int>{SCREEN_HOME, SCREEN_CYCLE_READY}));
}

TEST_F(StatesTest, AMachineStopThatNeverRunsIsShownAndTriedAgainBeforeTheReset)
{
    Build([](NBlockerCycleStatus* status, NMachine* machine) -> NCycleState* {
        return new WAIT_FOR_RESET(status, machine, nullptr);
    });
    // A scheduler that does not run yet: the first stop is never carried out.
    NScheduler stalled;
    // The machine's own scheduler is kept so that it can be put back at the end. The swap has to
    // come before Start, because the first state already asks for a stop.
    NScheduler* scheduler = mMachine->mMachineParts->mScheduler;
    mMachine->mMachineParts->mScheduler = &stalled;
    mPanel->Queue(NCycleMessage::RES_OK);
    Start();
    ASSERT_TRUE(Eventually([&] { return mPanel->Questions().size() == 1; }));
    EXPECT_EQ(mPanel->Questions()[0], "The machine could not be stopped. Press OK to try again");
    // Resumed only after the question has been seen, which proves that the first attempt failed
    // before the scheduler could run.
    stalled.Resume();

    // The second waiting state's stop runs; only then comes the reset.
    ASSERT_TRUE(InState("READY"));
    // WAIT_FOR_RESET is entered twice but listed once, so a retry does not show up in this list;
    // the two log lines below are what tell both attempts apart.
    EXPECT_EQ(States(), (std::vector<std::string>{"WAIT_FOR_RESET", "RESET", "READY"}));
    EXPECT_EQ(mPanel->Questions().size(), 1u);
    EXPECT_TRUE(LogHas(NLog::LOG_MACHINE, "Failed to stop machine from scheduler"));
    EXPECT_TRUE(LogHas(NLog::LOG_MACHINE, "Scheduled stop done."));
    // The cycle is ended first because it may still use the scheduler. The stalled one is a local
    // variable that dies with this test, while the machine lives on, so its pointer must be put
    // back before then.
    EndCycle();
    mMachine->mMachineParts->mScheduler = scheduler;
}

TEST_F(StatesTest, TheResetGivesUpAMachineStopThatNeverEnds)
{
    // Cuts the wait for a running stop to 300 ms, so that the test reaches the give-up path
    // quickly.
    RESET::mStopWaitLimitMs = 300;
    Build([](NBlockerCycleStatus* status, NMachine* machine) -> NCycleState* {
        return new RESET(status, machine, nullptr);
    });
    // A stop task that is running and that nothing will end.
    mMachine->mMachineParts->mStopState = 1;
    // The stop state is already 1 when the reset begins, so the reset finds a stop in progress and
    // has to wait for it until the limit runs out.
    Start();
    ASSERT_TRUE(InState("READY"));
    EXPECT_TRUE(LogHas(NLog::LOG_CYCLE, "Machine stop did not end"));
    // Giving up also sets the stop state back to 0, so the stop that never ended no longer counts
    // as running once READY is reached.
    EXPECT_EQ(mMachine->mMachineParts->mStopState, 0);
}

} // namespace
