// The controller's whole assembly and 10 ms loop on the simulated motion board
// (vqx_plc_sim) against a real mosquitto of the test's own, seen from outside as
// the application sees it: through mosquitto_pub and mosquitto_sub.
#include "MqttTestSupport.h"
#include "PlcSimPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace vqxtest;

// Each test has its own broker and runs the controller as a separate process, so topics retained
// by one test cannot reach the next.
class ControllerSystemTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(mBroker.Start()); }

    // Starts the controller and waits until its whole tree is on the broker.
    std::unique_ptr<PlcSim> StartController(int travelMs = 600)
    {
        PlcSim::Options options = Options();
        options.travelMs = travelMs;
        auto plc = std::make_unique<PlcSim>(VQX_PLC_SIM, options);
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and
        // cannot be used in a function that returns one. After a failed start the test therefore
        // goes on with the controller it gets.
        EXPECT_TRUE(plc->WaitReady());
        EXPECT_TRUE(WaitForControllerTree(mBroker.GetBroker()));
        return plc;
    }

    PlcSim::Options Options() const
    {
        PlcSim::Options options;
        options.broker = mBroker.GetBroker();
        return options;
    }

    // Gives the result of mosquitto_pub, which callers compare with 0.
    int Publish(const std::string& topic, const std::string& payload)
    {
        return MosquittoPub(mBroker.GetBroker(), topic, payload, true);
    }

    PrivateBroker mBroker;
};

// Waits until every topic has shown its payload, in whatever order: a pass
// publishes a group's values in name order, "_currentState" before "isPressed".
bool WaitForAll(MosquittoSub& sub, std::map<std::string, std::string> wanted,
                std::chrono::milliseconds timeout = std::chrono::seconds(10))
{
    // One deadline covers all the messages, so a stream of unrelated ones cannot prolong the wait.
    const auto deadline = Clock::now() + timeout;
    while (!wanted.empty())
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Time left may be negative once the deadline has passed, so it is cut to 0.
        const auto message = sub.Next(std::max(left, std::chrono::milliseconds(0)));
        if (!message)
            return false;
        const auto it = wanted.find(message->topic);
        // Another payload on a wanted topic is skipped, so an older value does not end the wait. A
        // topic that has matched once is settled, whatever it shows later. Messages read here are
        // used up and are not seen by later waits on the same subscription.
        if (it != wanted.end() && it->second == message->payload)
            wanted.erase(it);
    }
    return true;
}

// Every topic the controller publishes, 116 in all. The first-pass test compares the sets for
// equality, so a value added to or removed from the controller has to be changed here too.
std::set<std::string> ExpectedTree()
{
    const std::vector<std::string> machine = {"_currentState", "_requestedState", "_lastError", "_errorCount",
                                              "_errorStormCount"};
    const std::vector<std::string> digital = {"state-logical", "state-hardware", "isInput", "isReverse"};
    const std::vector<std::string> analog = {"value-logical", "value-hardware", "max", "min", "isReverse"};
    const std::vector<std::string> pwm = {"minFrequencyHz", "maxFrequencyHz", "frequencyHz"};
    std::set<std::string> tree;
    auto add = [&](const std::string& path, const std::vector<std::string>& names) {
        for (const std::string& name : names)
            tree.insert(path + "/" + name);
    };
    add("vqx/runners/vqx",
        {"stopRequested", "currentState", "loopTimeMs", "loopTimeMs-measured", "slowWarning", "SemVersion", "Version"});
    const std::string chips = "vqx/hardware/i2cBus/vqx/";
    add(chips + "PCA9557@0x1a", machine);
    // Each pin is a group of its own with 4 topics, which with the machine's 5 makes 37 for this
    // chip.
    for (int pin = 0; pin < 8; ++pin)
        add(chips + "PCA9557@0x1a/dio[" + std::to_string(pin) + "]", digital);
    add(chips + "PCA9531@0x63", machine);
    for (int bank = 0; bank < 2; ++bank)
    {
        // A PWM bank shows the topics of an analog output and its frequency settings in the same
        // group, 8 in all.
        add(chips + "PCA9531@0x63/pwm[" + std::to_string(bank) + "]", analog);
        add(chips + "PCA9531@0x63/pwm[" + std::to_string(bank) + "]", pwm);
    }
    add(chips + "DAC121C081@0x0d", machine);
    add(chips + "DAC121C081@0x0d/analogOutput", analog);
    add("vqx/hardware/A3959@chuck", machine);
    add("vqx/hardware/A3959@chuck", {"speedPercent", "maxCurrentPercent", "directionForward"});
    add("vqx/logic/chuck", machine);
    add("vqx/logic/chuck", {"extendTimeoutMs", "retractTimeoutMs", "chuckRetractedSensor", "chuckExtendedSensor",
                            "extendSpeedPercent", "retractSpeedPercent"});
    add("vqx/logic/light", machine);
    add("vqx/logic/light", {"lightIntencityPercent"});
    add("vqx/logic/footSwitch", machine);
    add("vqx/logic/footSwitch", {"isPressed"});
    add("vqx/logic/networkLed", machine);
    add("vqx/program/FullTest", machine);
    return tree;
}

TEST_F(ControllerSystemTest, FirstPassPublishesTheWholeTopicTreeWithItsDefaults)
{
    // Subscribed before the controller starts, so that values published empty
    // (which leave nothing retained) are seen too.
    MosquittoSub sub(mBroker.GetBroker(), "vqx/#");
    ASSERT_TRUE(sub.WaitSubscribed());
    // Started directly and not through StartController, which would only return after the tree is
    // already there.
    PlcSim plc(VQX_PLC_SIM, Options());
    ASSERT_TRUE(plc.WaitReady());
    // Last in name order: runners sorts after hardware, logic and program, and stopRequested after
    // slowWarning. Its arrival therefore marks the end of the first pass.
    const std::string last = "vqx/runners/vqx/stopRequested";
    const auto before = sub.Until(last, std::chrono::seconds(20));
    ASSERT_TRUE(before.has_value());

    std::map<std::string, std::string> first, latest;
    for (const Message& message : *before)
    {
        // emplace keeps the first payload of a topic and the assignment below it the newest. The
        // defaults are checked against the first, the idle states against the newest.
        first.emplace(message.topic, message.payload);
        latest[message.topic] = message.payload;
    }
    // The topic that ended the wait is added by hand; emplace changes nothing if the list already
    // holds it.
    first.emplace(last, "false");
    std::set<std::string> topics;
    for (const auto& entry : first)
        topics.insert(entry.first);
    EXPECT_EQ(topics, ExpectedTree());

    // A sample of the defaults, in the text form the broker carries: doubles have six decimals, so
    // 95 is 95.000000.
    const std::map<std::string, std::string> defaults = {
        {"vqx/runners/vqx/currentState", "RUNNING"},
        {"vqx/runners/vqx/loopTimeMs", "10"},
        {"vqx/runners/vqx/SemVersion", "1.4.0-0"},
        {"vqx/runners/vqx/Version", "1.4.0.0"},
        {"vqx/runners/vqx/slowWarning", ""},
        {"vqx/logic/chuck/extendTimeoutMs", "20000"},
        {"vqx/logic/chuck/retractSpeedPercent", "95.000000"},
        {"vqx/logic/light/lightIntencityPercent", "0.000000"},
        {"vqx/logic/footSwitch/isPressed", "false"},
        {"vqx/hardware/i2cBus/vqx/PCA9531@0x63/pwm[0]/maxFrequencyHz", "152"},
    };
    // A topic that did not arrive reads as empty here, which would match slowWarning. The
    // comparison of the whole tree above is what reports a missing topic.
    for (const auto& [topic, payload] : defaults)
        EXPECT_EQ(first[topic], payload) << topic;
    // The chips come up on the simulated bus, the machines reach their idle
    // states: in the first pass already, or in a later one.
    std::map<std::string, std::string> idle = {{"vqx/logic/chuck/_currentState", "OFF"},
                                               {"vqx/logic/light/_currentState", "OFF"},
                                               {"vqx/logic/footSwitch/_currentState", "CLEARED"},
                                               {"vqx/hardware/i2cBus/vqx/PCA9557@0x1a/_currentState", "READY"}};
    // States already reached are struck off, because their messages have been taken from the
    // subscription and would not come again. If none is left, the wait below returns true at once.
    for (auto it = idle.begin(); it != idle.end();)
        it = latest[it->first] == it->second ? idle.erase(it) : std::next(it);
    EXPECT_TRUE(WaitForAll(sub, idle));
}

TEST_F(ControllerSystemTest, ChuckRequestRunsTheMotorToItsSwitchAndReportsTheState)
{
    // Slow enough that polling sees the motor run even on a loaded machine.
    auto plc = StartController(1500);
    MosquittoSub sub(mBroker.GetBroker(), "vqx/logic/chuck/_currentState");
    ASSERT_TRUE(sub.WaitSubscribed());

    // The member pointer selects the switch that must be closed at the end of each move, so one
    // loop body serves both directions.
    const std::vector<std::tuple<std::string, std::string, bool PlcChuckStatus::*>> moves = {
        {"EXTENDED", "extending", &PlcChuckStatus::extended}, {"RETRACTED", "retracting", &PlcChuckStatus::retracted}};
    for (const auto& [request, motion, atSwitch] : moves)
    {
        ASSERT_EQ(Publish("vqx/logic/chuck/_requestedState", request), 0);
        // The motor text is captured by an initialiser of its own, because C++17 does not let a
        // lambda capture a structured binding directly.
        EXPECT_TRUE(WaitUntil([&, motion = motion] { return plc->Chuck()->motor == motion; })) << request;
        EXPECT_TRUE(sub.WaitFor("vqx/logic/chuck/_currentState", request)) << request;
        // The state goes out in the loop that asks the driver to stop, which it does
        // in its next loop.
        EXPECT_TRUE(WaitUntil([&] {
            const auto chuck = plc->Chuck();
            return chuck && chuck->motor == "off";
        })) << request;
        // Read again, since the status inside the lambda is gone. This also shows that the motor
        // stayed off after the wait.
        const auto chuck = plc->Chuck();
        ASSERT_TRUE(chuck.has_value());
        EXPECT_EQ(chuck->motor, "off") << request;
        EXPECT_TRUE((*chuck).*atSwitch) << request;
    }
}

TEST_F(ControllerSystemTest, LightReachesItsPwmRegisterAndTheFootSwitchItsTopic)
{
    auto plc = StartController();
    ASSERT_EQ(Publish("vqx/logic/light/lightIntencityPercent", "30"), 0);
    ASSERT_EQ(Publish("vqx/logic/light/_requestedState", "ON"), 0);
    // 70 % of the inverted output: 255 x 70 / 100.
    EXPECT_TRUE(WaitUntil([&] { return plc->ReadRegister(0x63, 2) == 178; }));
    // 250 is clamped to 100 percent, and full light is 0 on the inverted output.
    ASSERT_EQ(Publish("vqx/logic/light/lightIntencityPercent", "250"), 0);
    EXPECT_TRUE(WaitUntil([&] { return plc->ReadRegister(0x63, 2) == 0; }));

    MosquittoSub sub(mBroker.GetBroker(), "vqx/logic/footSwitch/#");
    ASSERT_TRUE(sub.WaitSubscribed());
    ASSERT_TRUE(plc->PressFootSwitch());
    // The two topics may arrive in either order, and waiting for them one after the other could
    // use up the second while looking for the first.
    EXPECT_TRUE(WaitForAll(
        sub, {{"vqx/logic/footSwitch/isPressed", "true"}, {"vqx/logic/footSwitch/_currentState", "PRESSED"}}));
    ASSERT_TRUE(plc->ReleaseFootSwitch());
    // Releasing the switch ends isPressed only. The state stays PRESSED until CLEARED is
    // requested.
    EXPECT_TRUE(sub.WaitFor("vqx/logic/footSwitch/isPressed", "false"));
    ASSERT_EQ(Publish("vqx/logic/footSwitch/_requestedState", "CLEARED"), 0);
    EXPECT_TRUE(sub.WaitFor("vqx/logic/footSwitch/_currentState", "CLEARED"));
}

TEST_F(ControllerSystemTest, ChipThatDisappearsIsReportedWithoutHoldingUpTheLoop)
{
    auto plc = StartController();
    const std::string chip = "vqx/hardware/i2cBus/vqx/PCA9531@0x63/";
    // Covers the whole tree, because the test follows the chip and the foot switch on one
    // subscription.
    MosquittoSub sub(mBroker.GetBroker(), "vqx/#");
    ASSERT_TRUE(sub.WaitSubscribed());
    ASSERT_TRUE(plc->RemoveChip(0x63));
    // Each loop the chip fails ("ERROR") and is set to initialise again
    // ("INIT"); a pass between two loops sees the latter.
    EXPECT_TRUE(WaitForAll(
        sub, {{chip + "_lastError", "Unable to write a byte to a i2c register."}, {chip + "_currentState", "INIT"}}));

    // The other machines go on.
    ASSERT_TRUE(plc->PressFootSwitch());
    EXPECT_TRUE(sub.WaitFor("vqx/logic/footSwitch/isPressed", "true"));

    ASSERT_TRUE(plc->RestoreChip(0x63));
    // The READY retained from before the removal was already read past while waiting for the
    // error, so the one found here comes from the restored chip.
    EXPECT_TRUE(sub.WaitFor(chip + "_currentState", "READY"));
}

TEST_F(ControllerSystemTest, StopRequestSwitchesTheMotorOffAndEndsTheController)
{
    auto plc = StartController();
    // At 3 percent the chuck does not reach its switch before the stop request arrives, so it is
    // the request that stops the motor.
    ASSERT_EQ(Publish("vqx/logic/chuck/extendSpeedPercent", "3"), 0);
    ASSERT_EQ(Publish("vqx/logic/chuck/_requestedState", "EXTENDED"), 0);
    ASSERT_TRUE(WaitUntil([&] { return plc->Chuck()->motor == "extending"; }));

    ASSERT_EQ(MosquittoPub(mBroker.GetBroker(), "vqx/runners/vqx/stopRequested", "true"), 0);
    // The controller may end before the motor is polled again. Having no status then ends the wait
    // as well.
    EXPECT_TRUE(WaitUntil([&] {
        const auto chuck = plc->Chuck();
        return !chuck || chuck->motor == "off";
    }));
    const auto status = plc->Stop(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value());
    // The wait status must show a normal exit with code 0; an end by a signal fails the first
    // half.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

} // namespace
