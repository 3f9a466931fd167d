#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "ControllerScript.h"
#include "MachineTestSupport.h"
#include "NBlockChuck_RevA.h"
#include "NBlockChuck_Simulated.h"
#include "NPartCommand.h"
#include "NThread.h"

using namespace vqxtest;
using namespace std::chrono_literals;

namespace
{
using Strings = std::vector<std::string>;

NUtils::NWException FailureOf(NPartCommand* command)
{
    try
    {
        command->Do(true);
    }
    catch (const NUtils::NWException& e)
    {
        return e;
    }
    ADD_FAILURE() << command->GetLogName() << " did not fail";
    return NUtils::NWException();
}

std::string SettingsFile(int extendTimeout, double extendSpeed)
{
    return "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<root>\n"
           "\t<extendTimeoutMs valid=\"yes\" empty=\"no\">" +
           std::to_string(extendTimeout) +
           "</extendTimeoutMs>\n"
           "\t<extendSpeedPercent valid=\"yes\" empty=\"no\">" +
           std::to_string(extendSpeed) + "</extendSpeedPercent>\n</root>\n";
}

using ChuckTest = PartTest;

TEST_F(ChuckTest, ThePartShowsItsStatusesAndSettingsAndLoadsTheStoredOnes)
{
    WriteSetupFile("chuck_settings.xml", SettingsFile(15000, 70));
    auto* chuck = Make<NBlockChuck_Simulated>(mSimulator.get());
    EXPECT_EQ(chuck->GetUID(), "CHUCK");
    EXPECT_TRUE(chuck->IsInSimulation());
    EXPECT_EQ(chuck->mExtendTimeout.GetValue(), 15000);
    EXPECT_DOUBLE_EQ(chuck->mExtendSpeed.GetValue(), 70);
    EXPECT_EQ(chuck->mRetractTimeout.GetValue(), 20000);
    EXPECT_DOUBLE_EQ(chuck->mRetractSpeed.GetValue(), 85);

    Strings statuses, settings, commands;
    for (const auto& status : chuck->GetStatuses())
        statuses.push_back(status->GetLabel().GetId());
    for (const auto& setting : chuck->GetSettings())
        settings.push_back(setting->GetLabel().GetId());
    for (NPartCommand* command : chuck->GetListedCommands())
        commands.push_back(command->GetCommandId().GetId());
    EXPECT_EQ(statuses, (Strings{"REVISION", "IS_EXTENDED", "CURR_STATE", "REQ_STATE", "RETRACT_SENSOR", "EXTEND_SENSOR"}));
    EXPECT_EQ(settings, (Strings{"EXTEND_TIMEOUT", "RETRACT_TIMEOUT", "EXTEND_%", "RETRACT_%"}));
    EXPECT_EQ(commands, (Strings{"COMMAND_EXTEND", "COMMAND_RETRACT", "COMMAND_MACHINE_TEST", "COMMAND_RESET"}));
}

TEST_F(ChuckTest, IsExtendedFollowsTheStateAndTheLimitSwitches)
{
    auto* chuck = Make<NBlockChuck_Simulated>(mSimulator.get());
    struct Case
    {
        const char* state;
        bool extendedSensor;
        bool retractedSensor;
        bool before;
        bool after;
    };
    for (const Case& c : {Case{"OFF", false, false, true, false}, Case{"OFF", true, false, false, true},
                          Case{"EXTENDED", false, true, true, false}, Case{"EXTENDING", false, false, true, true},
                          Case{"RETRACTING", false, false, false, false}})
    {
        chuck->mIsExtended.SetValue(c.before);
        chuck->mCurrentState.SetValue(c.state);
        chuck->mExtendedSensor.SetValue(c.extendedSensor);
        chuck->mRetractedSensor.SetValue(c.retractedSensor);
        EXPECT_FALSE(chuck->SlowUpdate(false));
        EXPECT_EQ(chuck->mIsExtended.GetValue(), c.after) << c.state << " " << c.extendedSensor << c.retractedSensor;
    }
}

TEST_F(ChuckTest, TheSimulatedChuckExtendsRetractsAndResets)
{
    auto* chuck = Make<NBlockChuck_Simulated>(mSimulator.get());
    chuck->GetExtendCommand()->Do(false);
    EXPECT_EQ(chuck->mRequestedState.GetValue(), "EXTENDED");
    chuck->GetExtendCommand()->WaitIsDone();
    EXPECT_EQ(chuck->mCurrentState.GetValue(), "EXTENDED");
    EXPECT_TRUE(chuck->mExtendedSensor.GetValue());
    EXPECT_FALSE(chuck->mRetractedSensor.GetValue());
    EXPECT_TRUE(chuck->mIsExtended.GetValue());

    chuck->GetRetractCommand()->Do(true);
    EXPECT_EQ(chuck->mCurrentState.GetValue(), "RETRACTED");
    EXPECT_TRUE(chuck->mRetractedSensor.GetValue());
    EXPECT_FALSE(chuck->mIsExtended.GetValue());

    chuck->GetResetCommand()->Do(true);
    EXPECT_EQ(chuck->mRequestedState.GetValue(), "OFF");
    EXPECT_EQ(chuck->mCurrentState.GetValue(), "OFF");
}

TEST_F(ChuckTest, TheSimulatedMachineTestFromExtendedWaitsTheFullTimeAndFails)
{
    auto* chuck = Make<NBlockChuck_Simulated>(mSimulator.get());
    chuck->GetExtendCommand()->Do(true);
    const std::uint64_t start = NThread::GetTickMs();
    const NUtils::NWException error = FailureOf(chuck->GetMachineTestCommand());
    EXPECT_GE(NThread::GetTickMs() - start, 5000u);
    EXPECT_EQ(IdChain(error), (Strings{"ERROR_MACHINE_TEST", "TIMEOUT_MACHINE_TEST", "ERR_NOT_MACHINE_TEST"}));
    EXPECT_EQ(chuck->mCurrentState.GetValue(), "RETRACTED");
    EXPECT_TRUE(chuck->mIsExtended.GetValue());
}

// The real chuck over the test run's broker, with a script in the I/O
// controller's place.
class RealChuckTest : public PartTest
{
protected:
    void SetUp() override
    {
        PartTest::SetUp();
        VQX_REQUIRE_BROKER(mBroker);
        mRoot = UniqueName("vqx_chuck_");
        mController = std::make_unique<ControllerScript>(mBroker, mRoot);
        ASSERT_TRUE(mController->WaitSubscribed());
    }

    // The chuck comes up after the controller has published its tree.
    NBlockChuck_RevA* StartChuck()
    {
        auto* chuck = Make<NBlockChuck_RevA>();
        mApplication = std::make_unique<ApplicationTree>(mBroker, mRoot, std::vector<DataGroup*>{chuck});
        EXPECT_TRUE(mApplication->Start());
        StartUpdates({chuck});
        return chuck;
    }

    // Publishes a state as the controller does and waits until the part has it.
    void Report(NBlockChuck* chuck, const std::string& state)
    {
        ASSERT_TRUE(mController->Publish("chuck", "_currentState", state));
        ASSERT_TRUE(WaitFor([&] { return chuck->mCurrentState.GetValue() == state; }));
    }

    void StopHelpers() override
    {
        PartTest::StopHelpers();
        mApplication.reset();
    }

    MqttBrokerSettings mBroker;
    std::string mRoot;
    std::unique_ptr<ControllerScript> mController;
    std::unique_ptr<ApplicationTree> mApplication;
};

TEST_F(RealChuckTest, ExtendRunsTheChuckToItsLimitSwitch)
{
    auto* chuck = StartChuck();
    Report(chuck, "OFF");
    auto extended = std::async(std::launch::async, [&] { chuck->GetExtendCommand()->Do(true); });
    ASSERT_TRUE(mController->Expect("chuck", "_requestedState", "EXTENDED"));
    ASSERT_TRUE(mController->Publish("chuck", "_currentState", "EXTENDING"));
    ASSERT_TRUE(mController->Publish("chuck", "chuckRetractedSensor", "false"));
    ASSERT_TRUE(mController->Publish("chuck", "chuckExtendedSensor", "true"));
    ASSERT_TRUE(mController->Publish("chuck", "_currentState", "EXTENDED"));
    EXPECT_NO_THROW(extended.get());
    EXPECT_TRUE(chuck->mIsExtended.GetValue());
}

TEST_F(RealChuckTest, ACommandThatTimesOutStopsTheMoveItGaveUpOn)
{
    auto* chuck = StartChuck();
    ASSERT_TRUE(mController->Publish("chuck", "chuckExtendedSensor", "true"));
    Report(chuck, "EXTENDED");
    ASSERT_TRUE(WaitFor([&] { return chuck->mIsExtended.GetValue(); }));

    // The controller starts the move but the retracted switch never closes; its
    // own time-out would let the motor run on for up to 30 s.
    auto retracted = std::async(std::launch::async, [&] { return FailureOf(chuck->GetRetractCommand()); });
    ASSERT_TRUE(mController->Expect("chuck", "_requestedState", "RETRACTED"));
    ASSERT_TRUE(mController->Publish("chuck", "_currentState", "RETRACTING"));
    const NUtils::NWException error = retracted.get();
    EXPECT_EQ(IdChain(error), (Strings{"ERROR_RETRACT", "TIMEOUT_RETRACT", "ERR_NOT_RETRACT"}));
    EXPECT_EQ(chuck->mRequestedState.GetValue(), "OFF");
    EXPECT_TRUE(mController->Expect("chuck", "_requestedState", "OFF"));
}

TEST_F(RealChuckTest, AChuckInErrorIsResetWithARequestTheControllerAccepts)
{
    auto* chuck = StartChuck();
    ASSERT_TRUE(mController->Publish("chuck", "_lastError", "Timeout extending the chuck"));
    Report(chuck, "ERROR");
    auto reset = std::async(std::launch::async, [&] { chuck->GetResetCommand()->Do(true); });
    ASSERT_TRUE(mController->Expect("chuck", "_requestedState", "OFF"));
    ASSERT_TRUE(mController->Publish("chuck", "_currentState", "OFF"));
    EXPECT_NO_THROW(reset.get());
}

TEST_F(RealChuckTest, StoredSettingsOutliveTheControllersDefaults)
{
    WriteSetupFile("chuck_settings.xml", SettingsFile(15000, 70));
    // The controller runs already and has published its defaults.
    for (const auto& value : {std::pair<const char*, const char*>{"extendTimeoutMs", "20000"},
                              {"retractTimeoutMs", "20000"},
                              {"extendSpeedPercent", "95.000000"},
                              {"retractSpeedPercent", "95.000000"}})
        ASSERT_TRUE(mController->Publish("chuck", value.first, value.second));

    auto* chuck = StartChuck();
    EXPECT_TRUE(mController->Expect("chuck", "extendTimeoutMs", "15000"));
    EXPECT_TRUE(mController->Expect("chuck", "extendSpeedPercent", "70.000000"));
    EXPECT_TRUE(mController->Expect("chuck", "retractSpeedPercent", "85.000000"));

    // The controller comes back with its defaults: it is given the settings again.
    ASSERT_TRUE(mController->Publish("chuck", "extendTimeoutMs", "20000"));
    ASSERT_TRUE(mController->Publish("chuck", "extendSpeedPercent", "95.000000"));
    EXPECT_TRUE(mController->Expect("chuck", "extendTimeoutMs", "15000"));
    EXPECT_TRUE(mController->Expect("chuck", "extendSpeedPercent", "70.000000"));
    EXPECT_EQ(chuck->mExtendTimeout.GetValue(), 15000);
    EXPECT_DOUBLE_EQ(chuck->mExtendSpeed.GetValue(), 70);

    NSetupSystem::Save(true);
    const std::string stored = ReadFile((mFolder / "chuck_settings.xml").string());
    EXPECT_NE(stored.find(">15000</extendTimeoutMs>"), std::string::npos) << stored;
    EXPECT_NE(stored.find(">70.000000</extendSpeedPercent>"), std::string::npos) << stored;
}
} // namespace
