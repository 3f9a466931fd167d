// The panel-to-cycle interface: page changes and command texts of the panel's two
// system values turned into cycle commands, stops, resumes and calibration
// requests, and the restart question with its sync before the reboot.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CycleMessagePeers.h"
#include "HmiCycleInterface.h"
#include "NBlockerCycle.h"
#include "NBlockerCycleStatus.h"
#include "NCycleMessage.h"
#include "NCycleState.h"
#include "NUserManagement.h"
#include "NWClassID.h"
#include "NWStringID.h"
#include "PanelTest.h"

using hmitest::IdleState;
using hmitest::MessageAnswer;
using hmitest::RestartRecord;
using hmitest::WaitUntil;

namespace
{
// The interface with a clock the test sets.
class ClockedInterface : public HmiCycleInterface
{
public:
    using HmiCycleInterface::HmiCycleInterface;
    uint64_t NowMs() const override { return now; }
    uint64_t now = 1000;
};

// One cycle and one interface for the whole program: the interface's system values
// are bound under fixed URIs, and the panel's writes go to the first binding made.
struct System
{
    System()
        : status(new NBlockerCycleStatus(nullptr)), cycle(new IdleState(status), status, nullptr), interface(&cycle)
    {
        // Never the machine's own sync and reboot: tests that answer a restart
        // question put their recording stand-ins here.
        interface.mRestartPrograms = {{"true"}};
    }
    NBlockerCycleStatus* status; // owned by the cycle
    NBlockerCycle cycle;
    ClockedInterface interface;
};

System& TheSystem()
{
    static System* system = new System();
    return *system;
}

class CycleInterfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        System& system = TheSystem();
        mCycle = &system.cycle;
        mStatus = system.status;
        mInterface = &system.interface;
        // Each test starts with no command pending and no stop requested.
        mCycle->mCommandObject.newCommand.SetValue(false);
        mCycle->mCommandObject.commandId.SetValue(-1);
        mCycle->mCommandObject.intParameterA.SetValue(0);
        mStatus->StopRequested.SetValue(false);
        mStatus->ResumeRequested.SetValue(false);
        mCycle->GetMessage().state.SetValue(0);
        NUserManagement::GetInstance()->UserLevel.SetValue(1);
    }

    void TearDown() override { NUserManagement::GetInstance()->UserLevel.SetValue(0); }

    // The command id handed to the cycle since the last call, -1 for none.
    int Taken()
    {
        NBlockerCycleCommand& command = mCycle->mCommandObject;
        if (!command.newCommand.GetValue())
            return -1;
        command.newCommand.SetValue(false);
        return command.commandId.GetValue();
    }

    NBlockerCycle* mCycle = nullptr;
    NBlockerCycleStatus* mStatus = nullptr;
    ClockedInterface* mInterface = nullptr;
};

TEST(CycleInterfaceNamesTest, CommandIdsAndPartCommandTexts)
{
    HmiCycleInterface& interface = TheSystem().interface;
    const std::vector<std::pair<std::string, int>> ids = {
        {"ShowScreen", 0},       {"DownloadJob", 1},    {"StartProcess", 3},
        {"StopProcess", 4},      {"RunDiagnostics", 5}, {"StartCalibration", 6},
        {"CleanPolsihWheel", 8}, {"MachineSetup", 9},   {"ExecutePartCommand", 10},
        {"CYCLE_START", -10000}, {"", -10000},          {"startprocess", -10000}};
    for (const auto& id : ids)
        EXPECT_EQ(interface.GetCommandID(id.first), id.second) << id.first;

    const NUtils::NWClassID part("A", "B");
    const NUtils::NWClassID commands("X", "Y");
    EXPECT_EQ(
        HmiCycleInterface::PartCommandText(NUtils::NWStringID(&part, "C"), NUtils::NWStringID(&commands, "D E:F")),
        "A_B_C_D_E_F");
}

struct CommandCase
{
    std::string text;
    int commandId;    // handed to the cycle, -1 for none
    std::string left; // what stays in "Command"
};

TEST_F(CycleInterfaceTest, CommandTextsBecomeCycleCommandsAndRequests)
{
    NStringParam& command = mInterface->Command;
    mStatus->StopRequested.SetValue(true);
    command.SetValue("CYCLE_START");
    EXPECT_FALSE(mStatus->StopRequested.GetValue()) << "the stop request is cleared before the start";
    EXPECT_EQ(Taken(), 3);
    EXPECT_EQ(command.GetValue(), "");

    command.SetValue("CYCLE_RESUME");
    EXPECT_TRUE(mStatus->ResumeRequested.GetValue());
    EXPECT_EQ(Taken(), -1);
    EXPECT_EQ(command.GetValue(), "");

    command.SetValue("CAMERA_CALIBRATION");
    EXPECT_TRUE(mStatus->CameraCalibration.GetValue());
    EXPECT_EQ(Taken(), 6);
    EXPECT_EQ(command.GetValue(), "");
    mStatus->CameraCalibration.SetValue(false);

    const CommandCase cases[] = {{"StartProcess", 3, ""},
                                 {"RunDiagnostics", 5, ""},
                                 {"ExecutePartCommand", 10, ""},
                                 {"NOT_A_COMMAND", -1, "NOT_A_COMMAND"},
                                 {"cycle_start", -1, "cycle_start"}};
    for (const CommandCase& c : cases)
    {
        command.SetValue(c.text);
        EXPECT_EQ(Taken(), c.commandId) << c.text;
        EXPECT_EQ(command.GetValue(), c.left) << c.text;
    }
    EXPECT_EQ(mCycle->mCommandObject.mPartCommand, nullptr) << "typed as text, no part command is chosen";

    for (const char* text : {"STOP", "EXIT"})
    {
        mStatus->StopRequested.SetValue(false);
        command.SetValue(text);
        EXPECT_TRUE(mStatus->StopRequested.GetValue()) << text;
        EXPECT_EQ(Taken(), -1) << text;
        EXPECT_EQ(command.GetValue(), "") << text;
    }
}

TEST_F(CycleInterfaceTest, CalibrationsAndPartCommandsNeedATechnician)
{
    NStringParam& command = mInterface->Command;
    NUIIntParam& level = NUserManagement::GetInstance()->UserLevel;
    level.SetValue(0);
    for (const char* text :
         {"CAMERA_CALIBRATION", "OVERLAY_ALIGN_CALIBRATION", "StartCalibration", "ExecutePartCommand"})
    {
        command.SetValue(text);
        EXPECT_EQ(Taken(), -1) << text;
        EXPECT_EQ(command.GetValue(), "") << text << ": refused and cleared, so a press after a log-in is a change";
    }
    EXPECT_FALSE(mStatus->CameraCalibration.GetValue());
    EXPECT_FALSE(mStatus->CalibrateOverlay.GetValue());
    // Other commands stay the operator's.
    command.SetValue("StartProcess");
    EXPECT_EQ(Taken(), 3);

    level.SetValue(2);
    command.SetValue("CAMERA_CALIBRATION");
    EXPECT_TRUE(mStatus->CameraCalibration.GetValue());
    EXPECT_EQ(Taken(), 6);
    mStatus->CameraCalibration.SetValue(false);
}

TEST_F(CycleInterfaceTest, StopPressesCloserThanATenthOfASecondStopOnce)
{
    NStringParam& command = mInterface->Command;
    struct Press
    {
        uint64_t at;
        bool stops;
    };
    // The first press after start-up counts whenever no stop is requested.
    const Press presses[] = {{5000, true}, {5050, false}, {5100, false}, {5101, true}, {5150, false}, {5300, true}};
    for (const Press& press : presses)
    {
        mStatus->StopRequested.SetValue(false);
        mInterface->now = press.at;
        command.SetValue("CYCLE_STOP");
        EXPECT_EQ(mStatus->StopRequested.GetValue(), press.stops) << press.at;
        EXPECT_EQ(command.GetValue(), "") << press.at;
    }
    // While a stop is requested the text is not acted on and stays.
    mInterface->now = 9000;
    command.SetValue("CYCLE_STOP");
    EXPECT_EQ(command.GetValue(), "CYCLE_STOP");
    command.SetValue("");
}

TEST_F(CycleInterfaceTest, PageChangesToCycleScreensSendShowScreen)
{
    NStringParam& page = mInterface->CurrentPage;
    struct Change
    {
        std::string page;
        int screen; // -1: no command
    };
    const Change changes[] = {{"production", 1}, {"production", -1}, {"maintenance", -1}, {"production", 1},
                              {"diagnostic", 5}, {"", -1},           {"home", 7}};
    for (const Change& change : changes)
    {
        page.SetValue(change.page);
        const int taken = Taken();
        EXPECT_EQ(taken, change.screen < 0 ? -1 : 0) << change.page;
        if (change.screen >= 0)
        {
            EXPECT_EQ(mCycle->mCommandObject.intParameterA.GetValue(), change.screen) << change.page;
        }
    }
    // While the cycle waits for an answer to its message no screen is asked for,
    // and the page counts as seen.
    mCycle->GetMessage().state.SetValue(1);
    page.SetValue("calibration");
    EXPECT_EQ(Taken(), -1);
    mCycle->GetMessage().state.SetValue(0);
    page.SetValue("calibration");
    EXPECT_EQ(Taken(), -1);
    page.SetValue("cyclemessage");
    EXPECT_EQ(Taken(), 0);
    EXPECT_EQ(mCycle->mCommandObject.intParameterA.GetValue(), 8);
}

// A page change reaches the cycle as a screen command only while no other command
// waits: a job typed a moment before the cycle asked for a screen (the cycle
// ending a failed download, or entering READY) must not be overwritten by the page
// change that follows. An earlier screen not yet taken is replaced.
TEST_F(CycleInterfaceTest, APageChangeLeavesAnotherCommandNotYetTaken)
{
    mInterface->CurrentPage.SetValue("home");
    Taken();
    mCycle->mCommandObject.stringParameterA.SetValue("4711");
    mCycle->mCommandObject.intParameterA.SetValue(3);
    mCycle->SendCommand(DownloadJob, true);
    mInterface->CurrentPage.SetValue("production");
    EXPECT_EQ(mCycle->mCommandObject.intParameterA.GetValue(), 3);
    EXPECT_EQ(Taken(), DownloadJob);
    EXPECT_EQ(mCycle->mCommandObject.stringParameterA.GetValue(), "4711");

    mInterface->CurrentPage.SetValue("home");
    mInterface->CurrentPage.SetValue("calibration");
    EXPECT_EQ(Taken(), ShowScreen);
    EXPECT_EQ(mCycle->mCommandObject.intParameterA.GetValue(), 4);
}

// The page's thread types jobs while the cycle's thread keeps changing the screen
// and a third takes the commands, polling as a state does: every job reaches the
// cycle.
TEST_F(CycleInterfaceTest, EveryJobTypedWhileTheScreenChangesIsTaken)
{
    constexpr int kJobs = 40;
    // The first page change publishes through a fresh panel connection.
    mInterface->CurrentPage.SetValue("home");
    Taken();
    std::atomic<bool> typing{true};
    std::atomic<int> downloads{0};
    std::thread taker([&] {
        NBlockerCycleCommand& command = mCycle->mCommandObject;
        while (typing || command.newCommand.GetValue())
        {
            if (command.newCommand.GetValue())
            {
                if (command.commandId.GetValue() == DownloadJob)
                    ++downloads;
                command.newCommand.SetValue(false);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::thread screens([&] {
        for (int i = 0; typing; ++i)
        {
            mInterface->CurrentPage.SetValue(i % 2 == 0 ? "production" : "home");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    for (int job = 0; job < kJobs; ++job)
        mCycle->SendCommand(DownloadJob, true);
    typing = false;
    screens.join();
    taker.join();
    EXPECT_EQ(downloads, kJobs);
}

class CycleInterfacePanelTest : public CycleInterfaceTest
{
protected:
    void SetUp() override
    {
        mPanel = hmitest::Panel::Get();
        if (mPanel == nullptr)
            GTEST_SKIP() << hmitest::kNoBroker;
        CycleInterfaceTest::SetUp();
    }

    hmitest::Panel* mPanel = nullptr;
};

TEST_F(CycleInterfacePanelTest, PanelWritesReachTheCycleAndTheCommandValueIsClearedOnThePanel)
{
    mInterface->CurrentPage.SetValue("home");
    Taken();
    mPanel->peer->Send("amqp://system_CurrentPage_Value", "diagnostic");
    ASSERT_TRUE(WaitUntil([&] { return mCycle->mCommandObject.newCommand.GetValue(); }));
    EXPECT_EQ(Taken(), 0);
    EXPECT_EQ(mCycle->mCommandObject.intParameterA.GetValue(), 5);

    // Whatever earlier changes of the command value are still on their way go
    // first.
    mInterface->Command.SetValue("");
    while (!mPanel->NextValue("amqp://system_Command_Value", 0.5).empty())
    {
    }
    mStatus->ResumeRequested.SetValue(false);
    mPanel->peer->Send("amqp://system_Command_Value", "CYCLE_RESUME");
    ASSERT_TRUE(WaitUntil([&] { return mStatus->ResumeRequested.GetValue(); }));
    // The panel ends up with the empty text, so the next press of the same button
    // is a change again.
    vqxtest::PanelPeerProcess::Fields sent;
    do
        sent = mPanel->NextValue("amqp://system_Command_Value");
    while (!sent.empty() && !sent["valueString"].empty());
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent["valueString"], "");
    EXPECT_EQ(mInterface->Command.GetValue(), "");
}

TEST(RestartTest, WithoutAStateTheMessagesOwnAnswerDecidesAndTheRebootWaitsForTheSync)
{
    TheSystem(); // its interface holds the panel's system values, not this one
    RestartRecord record;
    HmiCycleInterface bare(nullptr);
    record.UseIn(bare);
    NCycleMessage message;
    for (int answer : {NCycleMessage::RES_YES, NCycleMessage::RES_CANCEL, NCycleMessage::RES_NONE})
    {
        message.responseId.SetValue(answer);
        bare.SendRestartMessage(message);
    }
    EXPECT_EQ(record.Text(), "");
    message.responseId.SetValue(NCycleMessage::RES_OK);
    bare.SendRestartMessage(message);
    EXPECT_EQ(record.Text(), "sync\nsystemctl reboot\n");
}

TEST_F(CycleInterfaceTest, RestartQuestionRebootsOnlyWhenTheOperatorAnswersOk)
{
    RestartRecord record;
    record.UseIn(*mInterface);
    for (int answer : {NCycleMessage::RES_YES, NCycleMessage::RES_CANCEL, NCycleMessage::RES_OK})
    {
        NCycleMessage question;
        question.text.SetValue("Restart now?");
        question.buttons.SetValue(answer == NCycleMessage::RES_YES ? NCycleMessage::MSG_BUTTONS_YES_NO
                                                                   : NCycleMessage::MSG_BUTTONS_OK_CANCEL);
        MessageAnswer panel(mCycle->GetMessage(), answer);
        mInterface->SendRestartMessage(question);
        EXPECT_EQ(question.responseId.GetValue(), answer);
        EXPECT_EQ(record.Text(), answer == NCycleMessage::RES_OK ? "sync\nsystemctl reboot\n" : "") << answer;
    }
    EXPECT_EQ(mCycle->GetMessage().text.GetValue(), "Restart now?");
}
} // namespace
