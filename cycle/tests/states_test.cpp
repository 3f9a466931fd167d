#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CALIBRATION_READY.h"
#include "CYCLE_READY.h"
#include "CycleMachine.h"
#include "NCounters.h"
#include "NMaterialCounter.h"
#include "NUserManagement.h"
#include "READY.h"
#include "RESET.h"
#include "WAIT_FOR_RESET.h"

using namespace NBlockerCycleStates;

namespace
{
class StatesTest : public CycleMachineTest
{
protected:
    void SetUp() override
    {
        CycleMachineTest::SetUp();
    }

    static NCycleState* Ready(NBlockerCycleStatus* status, NMachine* machine) { return new READY(status, machine, false); }

    static void WriteSized(const std::string& path, std::size_t size)
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(size, 'x');
    }
};

TEST_F(StatesTest, SetupOnCommandNeedsTheTechLevel)
{
    Build(Ready);
    Start();
    ASSERT_TRUE(InState("READY"));
    NUserManagement::GetInstance()->UserLevel.SetValue(0);
    Command(MachineSetup);
    ASSERT_TRUE(Eventually([&] { return !mCycle->GetCommand()->newCommand.GetValue(); }));
    EXPECT_EQ(mStatus->CycleState.GetValue(), "READY");

    NUserManagement::GetInstance()->UserLevel.SetValue(1);
    Command(MachineSetup);
    ASSERT_TRUE(InState("MACHINE_SETUP"));
    ASSERT_TRUE(mPanel->WaitForQuestion());
    mPanel->Answer(NCycleMessage::RES_OK, "SN-1", true);
    ASSERT_TRUE(mPanel->WaitForQuestion());
    mPanel->Answer(NCycleMessage::RES_OK, "2468", true);
    ASSERT_TRUE(InState("READY"));
    NUserManagement::GetInstance()->UserLevel.SetValue(0);
    EXPECT_NE(NUserManagement::GetInstance()->TechPassE.GetValue().find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(ReadFile(NLog::GetLogFileName(NLog::LOG_UI)).find("2468"), std::string::npos);
}

TEST_F(StatesTest, ReadyTurnsCommandsIntoStates)
{
    Build(Ready);
    Start();
    ASSERT_TRUE(InState("READY"));

    Command(ShowScreen, SCREEN_TOOL);
    ASSERT_TRUE(Eventually([&] { return !mCycle->GetCommand()->newCommand.GetValue(); }));
    EXPECT_EQ(mStatus->CycleState.GetValue(), "READY");

    Command(ShowScreen, SCREEN_CYCLE_READY);
    ASSERT_TRUE(InState("CYCLE_READY"));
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
    EXPECT_EQ(mPanel->Screens().back(), SCREEN_DIAGNOSTIC);
    Command(ShowScreen, SCREEN_PRODUCTION);
    ASSERT_TRUE(InState("READY"));
    const std::vector<std::string> states = States();
    EXPECT_EQ(std::vector<std::string>(states.end() - 3, states.end()),
              (std::vector<std::string>{"WAIT_FOR_RESET", "RESET", "READY"}));
}

TEST_F(StatesTest, AnInvalidSetupIsReportedAndTheResetEndsInTheWaitingState)
{
    Build([](NBlockerCycleStatus* status, NMachine* machine) -> NCycleState* {
        return new WAIT_FOR_RESET(status, machine, new CYCLE_READY(status, machine));
    });
    mMachine->mSetupValid = false;
    mPanel->Queue(NCycleMessage::RES_OK);
    mTray->JobDataReady.SetValue(true);
    NMaterialCounter* counter =
        mMachine->mCounters->mMaterialCounters.GetMaterialCounter(mTray->RightLens.Material.GetLabel());
    counter->mPending = 1;
    const int stops = counter->StopCount.GetValue();
    Start();

    ASSERT_TRUE(InState("CYCLE_READY"));
    EXPECT_EQ(States(), (std::vector<std::string>{"WAIT_FOR_RESET", "RESET", "CYCLE_READY"}));
    ASSERT_EQ(mPanel->Questions().size(), 1u);
    EXPECT_EQ(mPanel->Questions()[0], "One or more of the machine setup files are invalid.");
    // The lens in work when the cycle stopped counts as stopped.
    EXPECT_EQ(counter->StopCount.GetValue(), stops + 1);
    EXPECT_EQ(counter->mPending, 0);
    EXPECT_EQ(counter->mPendingId, -1);
    EXPECT_EQ(mPanel->Screens(), (std::vector<int>{SCREEN_HOME, SCREEN_CYCLE_READY}));
}

TEST_F(StatesTest, TheResetGivesUpAMachineStopThatNeverEnds)
{
    RESET::mStopWaitLimitMs = 300;
    Build([](NBlockerCycleStatus* status, NMachine* machine) -> NCycleState* {
        return new RESET(status, machine, nullptr);
    });
    // A stop task that is running and that nothing will end.
    mMachine->mMachineParts->mStopState = 1;
    Start();
    ASSERT_TRUE(InState("READY"));
    EXPECT_TRUE(LogHas(NLog::LOG_CYCLE, "Machine stop did not end"));
    EXPECT_EQ(mMachine->mMachineParts->mStopState, 0);
}

} // namespace
