// The two parameter brokers between the parameters and the panel, with the Python
// panel peer on the other side of the run's RabbitMQ node.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "HmiTestSupport.h"
#include "NAngle.h"
#include "NListItem.h"
#include "NStringParam.h"
#include "NThread.h"
#include "NUIAngleParam.h"
#include "NUIBoolParam.h"
#include "NUIButtonParam.h"
#include "NUIDoubleParam.h"
#include "NUIIntParam.h"
#include "NUIListParam.h"
#include "NUIStringParam.h"
#include "NUserManagement.h"
#include "NUxAngle.h"
#include "NUxBool.h"
#include "NUxCommand.h"
#include "NUxDouble.h"
#include "NUxInteger.h"
#include "NUxList.h"
#include "NUxString.h"
#include "PageFrame.h"
#include "PanelTest.h"
#include "ThriftBody.h"

using hmitest::WaitUntil;

namespace
{
// A setter that records what the broker hands it.
class Recorder
{
public:
    // Stores the parameter's name, not the URI, with the text. The lock is needed because the
    // broker runs setters on threads of their own, so two calls may overlap.
    static void Record(NParam* param, std::string text)
    {
        std::lock_guard<std::mutex> lock(sMutex);
        sCalls.emplace_back(param->GetName(), std::move(text));
    }

    // Stands for a setter that fails, to show that the broker catches the exception and goes on
    // with later writes.
    static void Throw(NParam*, std::string) { throw std::runtime_error("setter failed"); }

    // Returns a copy taken under the lock, in the order the setters ran. That order may differ
    // from the order of the writes, so tests that expect several texts sort them first.
    static std::vector<std::string> TextsOf(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(sMutex);
        std::vector<std::string> texts;
        for (const auto& call : sCalls)
        {
            if (call.first == name)
                texts.push_back(call.second);
        }
        return texts;
    }

    // Made for polling with WaitUntil: a write is recorded some time after it was sent or handed
    // to the broker.
    static bool Received(const std::string& name, const std::string& text)
    {
        const auto texts = TextsOf(name);
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

private:
    static inline std::mutex sMutex;
    // Shared by the whole program and not emptied between tests, so each test has to name its
    // recorded parameters differently from the others.
    static inline std::vector<std::pair<std::string, std::string>> sCalls;
};

class BrokerTest : public PanelTest
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP leaves only the base SetUp, so the next line runs for a skipped test too. It
        // needs the broker alone, not the panel.
        PanelTest::SetUp();
        mBroker = HmiToParamBroker::GetInstance();
    }

    // A parameter (named as given) whose writes the recorder receives.
    NStringParam& Recorded(const std::string& uri, const std::string& name)
    {
        // The broker is handed a raw pointer, so each parameter is allocated on its own: its
        // address stays the same when the vector grows with later calls.
        mParams.emplace_back(std::make_unique<NStringParam>());
        mParams.back()->Init("", name);
        mBroker->WatchForEvent(uri, mParams.back().get(), &Recorder::Record);
        return *mParams.back();
    }

    HmiToParamBroker* mBroker = nullptr;
    std::vector<std::unique_ptr<NStringParam>> mParams;
};

// The machine's light asks for the panel's last write from its own thread while the
// main thread builds the panel: first calls from several threads make one broker each way.
TEST(BrokerInstanceTest, FirstCallsFromSeveralThreadsMakeOneBroker)
{
    // Holds the threads back until all eight exist, so that their first calls overlap instead of
    // following one another as the threads are created.
    std::atomic<bool> go{false};
    std::vector<HmiToParamBroker*> fromPanel(8);
    std::vector<ParamToHmiBroker*> toPanel(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < fromPanel.size(); ++i)
        threads.emplace_back([&, i] {
            while (!go)
                std::this_thread::yield();
            // Each thread writes only its own elements, so the vectors need no lock; the joins
            // below make the results visible to the main thread.
            fromPanel[i] = HmiToParamBroker::GetInstance();
            toPanel[i] = ParamToHmiBroker::GetInstance();
        });
    go = true;
    for (auto& thread : threads)
        thread.join();
    for (size_t i = 0; i < fromPanel.size(); ++i)
    {
        EXPECT_EQ(fromPanel[i], HmiToParamBroker::GetInstance());
        EXPECT_EQ(toPanel[i], ParamToHmiBroker::GetInstance());
    }
}

TEST_F(BrokerTest, QueuedChangesMergePerUriAndLeaveInTheOrderTheirUrisFirstCame)
{
    ParamToHmiBroker* broker = ParamToHmiBroker::GetInstance();
    // Without a connector the changes stay queued, which lets the test fill the queue completely
    // before anything leaves.
    broker->SetConnector(nullptr);
    broker->PublishEvent("merge_A", "1");
    broker->PublishEvent("amqp://merge_B", "2");
    // Merges into the first entry of this URI: the value becomes 3, but the place stays ahead of
    // merge_B. Hence "3" is expected first, and "1" is not sent.
    broker->PublishEvent("merge_A", "3");
    // The prefix is added only when sending: with and without it are two entries.
    broker->PublishEvent("amqp://merge_A", "4");
    broker->PublishEvent("page:amqp://merge_C", "5");
    broker->PublishEvent("merge_D", "");
    // Setting the connector again releases the queue, and later tests need it as well.
    broker->SetConnector(mPanel->connector.get());

    const std::vector<std::pair<std::string, std::string>> expected = {{"amqp://merge_A", "3"},
                                                                       {"amqp://merge_B", "2"},
                                                                       {"amqp://merge_A", "4"},
                                                                       {"page:amqp://merge_C", "5"},
                                                                       {"amqp://merge_D", ""}};
    for (const auto& sent : expected)
    {
        // The marker matches every URI of this test, so a message out of order or one too many
        // shows up as a mismatch instead of being skipped.
        auto got = mPanel->NextValue("merge_");
        EXPECT_EQ(got["uri"], sent.first);
        EXPECT_EQ(got["valueString"], sent.second);
    }
    EXPECT_TRUE(mPanel->NextValue("merge_", 0.5).empty());
}

TEST_F(BrokerTest, PanelWriteLandsThroughTheSetterAndComesBackToThePanelOnce)
{
    // The write goes from the peer through the connector to HmiToParamBroker, whose setter changes
    // the parameter; the binding then publishes the new value through ParamToHmiBroker back to the
    // peer.
    NUIIntParam speed;
    speed.Init(5, 0, 100, "Speed");
    NUxInteger binding(&speed, "amqp://roundtrip");
    mPanel->peer->Send("amqp://roundtrip_Speed_Value", "42");
    ASSERT_TRUE(WaitUntil([&] { return speed.GetValue() == 42; }));
    auto echoed = mPanel->NextValue("roundtrip_");
    EXPECT_EQ(echoed["uri"], "amqp://roundtrip_Speed_Value");
    EXPECT_EQ(echoed["valueString"], "42");
    EXPECT_TRUE(mPanel->NextValue("roundtrip_", 0.5).empty());
    // The setter's thread may still be using the parameter and its binding after the value has
    // arrived, so it must end before these locals are destroyed.
    EXPECT_TRUE(HmiToParamBroker::WaitForSetters(std::chrono::seconds(10)));
}

// The panel shows what it wrote until it is sent something else: every write that
// sends nothing back (refused, or leaving the parameter as it was) is answered once
// with the value the machine holds, and a value the parameter cannot hold as valid
// never replaces the one it has.
TEST_F(BrokerTest, WritesThatChangeNothingAreAnsweredWithTheValueHeld)
{
    NUIIntParam timeout;
    timeout.Init(5, -1, 30, "Timeout");
    NUIIntParam locked;
    locked.Init(1, 0, 100, "Locked");
    locked.SetEnabled(false);
    NUIDoubleParam shift;
    shift.Init(1.5, -10, 10, "Shift");
    NUIAngleParam axis;
    // The angle is set up in radians but travels to and from the panel in degrees: the start value
    // is answered as 90.000000, and 200 is refused against 0 to 180.
    axis.InitAngle(NAngle(M_PI / 2), NAngle(0), NAngle(M_PI), "Axis");
    NUIListParam method;
    method.SetName("Method");
    method.AddItem(new NListItem("Frame", "", 1, true, nullptr));
    // Switched off by its fourth argument, so the list holds ID 2 but does not offer it.
    method.AddItem(new NListItem("Optical", "", 2, false, nullptr));
    // Enabled like entries 1 and 7, yet a write of ID 4 is refused as not offered; its text in
    // parentheses sets it apart.
    method.AddItem(new NListItem("(Hidden)", "", 4, true, nullptr));
    method.AddItem(new NListItem("Cross", "", 7, true, nullptr));
    NStringParam state;
    state.Init("IDLE", "State");
    // Refuses every panel write of this parameter, here even before the binding that makes its
    // URIs exists.
    mBroker->KeepFromPanel(&state);
    NUxInteger timeoutBinding(&timeout, "amqp://answer");
    NUxInteger lockedBinding(&locked, "amqp://answer");
    NUxDouble shiftBinding(&shift, "amqp://answer");
    NUxAngle axisBinding(&axis, "amqp://answer");
    NUxList methodBinding(&method, "amqp://answer");
    NUxString stateBinding(&state, "amqp://answer");

    struct Case
    {
        std::string field;
        std::string written;
        std::string answer;
        std::string refusal; // empty: taken, but it leaves the value as it was
    };
    // 4294967301 is 2^32 + 5: cut to 32 bits it would become 5, the value already held, and pass
    // unnoticed, so the range must be checked before narrowing. 1e999 overflows a double and
    // counts as no number. 5.0 is whole and taken, while 12.5 is refused although it lies within
    // -1 to 30. 1.5000001 is taken but prints as 1.500000 with six decimals.
    const std::vector<Case> cases{
        {"Timeout", "5", "5", ""},
        {"Timeout", "5.0", "5", ""},
        {"Timeout", "x", "5", "the value \"x\" is not a number"},
        {"Timeout", "", "5", "the value \"\" is not a number"},
        {"Timeout", "45", "5", "the value \"45\" is outside -1 to 30"},
        {"Timeout", "1e999", "5", "the value \"1e999\" is not a number"},
        {"Timeout", "12.5", "5", "the value \"12.5\" is not a whole number of 32 bits"},
        {"Timeout", "4294967301", "5", "the value \"4294967301\" is outside -1 to 30"},
        {"Locked", "7", "1", "the parameter is disabled"},
        {"Shift", "nan", "1.500000", "the value \"nan\" is not a number"},
        {"Shift", "1e999", "1.500000", "the value \"1e999\" is not a number"},
        {"Shift", "-11", "1.500000", "the value \"-11\" is outside -10 to 10"},
        {"Shift", "1.5000001", "1.500000", ""},
        {"Axis", "200", "90.000000", "the value \"200\" is outside 0 to 180"},
        {"Method", "9", "1", "the value \"9\" names no entry of the list"},
        {"Method", "2", "1", "the value \"2\" names an entry the list does not offer"},
        {"Method", "4", "1", "the value \"4\" names an entry the list does not offer"},
        {"State", "READY", "IDLE", "only the application sets it"},
    };
    // One tap serves all cases. Its text only grows and WaitFor searches all of it, which works
    // because each refusal line names a different pair of URI and value.
    hmitest::TraceTap trace;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.field + " <- \"" + c.written + "\"");
        const std::string uri = "amqp://answer_" + c.field + "_Value";
        mPanel->peer->Send(uri, c.written);
        // Waiting for the answer keeps the writes apart. The marker covers all fields, so a second
        // answer to one case would be read by the next and fail there.
        EXPECT_EQ(Sent("answer_"), std::make_pair(uri, c.answer));
        if (!c.refusal.empty())
        {
            EXPECT_TRUE(trace.WaitFor("refused a write of " + uri + ": " + c.refusal + "\n"));
        }
    }
    EXPECT_TRUE(NothingMoreSent("answer_"));
    EXPECT_EQ(timeout.GetValue(), 5);
    EXPECT_TRUE(timeout.IsValid());
    EXPECT_EQ(locked.GetValue(), 1);
    EXPECT_TRUE(shift.IsValid());
    // The written 1.5000001 may have been stored, so the comparison leaves room for it.
    EXPECT_NEAR(shift.GetValue(), 1.5, 1e-6);
    EXPECT_DOUBLE_EQ(axis.GetDegrees(), 90);
    EXPECT_EQ(method.GetId(), 1);
    EXPECT_EQ(state.GetValue(), "IDLE");

    // A value it can hold is taken and comes back once, from the binding.
    mPanel->peer->Send("amqp://answer_Method_Value", "7");
    // The binding publishes the change itself. If the broker answered taken writes too, the panel
    // would receive the value twice, which the next check would catch.
    EXPECT_EQ(Sent("answer_"), std::make_pair(std::string("amqp://answer_Method_Value"), std::string("7")));
    EXPECT_TRUE(NothingMoreSent("answer_"));
    EXPECT_EQ(method.GetId(), 7);
    EXPECT_TRUE(HmiToParamBroker::WaitForSetters(std::chrono::seconds(10)));
}

// Far beyond the broker thread's own ticks, so that only the test's calls take
// waiting writes.
TEST_F(BrokerTest, WriteWithin250MsOfTheLastAcceptedOneWaitsAndTheNewestWaitingOneIsTaken)
{
    Recorded("spacing_A", "A");
    Recorded("spacing_B", "B");
    Recorded("spacing_C", "C");
    Recorded("spacing_D", "D");
    const uint64_t t0 = 5000000;
    hmitest::TraceTap trace;
    // A write is accepted only when more than 250 ms have passed since the last accepted one. The
    // write at 250 therefore waits, and the one at 251 is taken and replaces it.
    mBroker->ReceiveWrite("spacing_A", "first", t0);
    mBroker->ReceiveWrite("spacing_A", "at250", t0 + 250);
    // Taken at once, and the older waiting one is dropped.
    mBroker->ReceiveWrite("spacing_A", "at251", t0 + 251);
    // 0 is taken and 200 waits; 400 comes 400 ms after the accepted 0, so it is taken and 200 is
    // dropped. 600 then waits, only 200 ms after 400, until 800 is taken and drops it. What
    // remains is 0, 400 and 800.
    for (uint64_t at : {0, 200, 400, 600, 800})
        mBroker->ReceiveWrite("spacing_B", std::to_string(at), t0 + at);
    // The clock went back: accepted.
    mBroker->ReceiveWrite("spacing_C", "late", t0 + 1000);
    // Its tick is 500 ms before the accepted one. Without this rule a clock set back would block
    // the URI until the time had caught up.
    mBroker->ReceiveWrite("spacing_C", "early", t0 + 500);
    // A burst: the newest waiting write is taken once 250 ms have passed.
    for (int i = 1; i <= 5; ++i)
        mBroker->ReceiveWrite("spacing_D", "d" + std::to_string(i), t0 + 10 * i);
    // d1 was accepted at t0 + 10, and d2 to d5 replaced one another as the waiting write. Exactly
    // 250 ms after d1, d5 is not yet due.
    mBroker->TakeDueWrites(t0 + 10 + 250);
    // Holds the tick of the newest write received, d5 at t0 + 50, even though that write is still
    // waiting; TakeDueWrites does not move it.
    EXPECT_EQ(mBroker->mLastHmiTick, t0 + 50);

    EXPECT_TRUE(trace.WaitFor("Skip update for spacing_A and value at250 Because too frequent"));
    EXPECT_TRUE(trace.WaitFor("Skip update for spacing_B and value 200 Because too frequent"));
    EXPECT_TRUE(trace.WaitFor("Skip update for spacing_B and value 600 Because too frequent"));
    EXPECT_TRUE(trace.WaitFor("Skip update for spacing_D and value d4 Because too frequent"));
    // The setters run on other threads, so the results are waited for and not read at once.
    ASSERT_TRUE(WaitUntil([] { return Recorder::Received("C", "early"); }));
    ASSERT_TRUE(WaitUntil([] { return Recorder::TextsOf("B").size() == 3; }));
    ASSERT_TRUE(WaitUntil([] { return Recorder::TextsOf("A").size() == 2; }));
    EXPECT_FALSE(Recorder::Received("D", "d5"));

    // One millisecond more makes d5 due, and this tick becomes the start of the next interval.
    mBroker->TakeDueWrites(t0 + 10 + 251);
    ASSERT_TRUE(WaitUntil([] { return Recorder::Received("D", "d5"); }));
    // The taken write counts as the last accepted one: the next waits again.
    mBroker->ReceiveWrite("spacing_D", "d6", t0 + 10 + 251 + 250);
    // d6 came exactly 250 ms after d5 was taken, so this call must leave it waiting. Measured from
    // d5's arrival at t0 + 50 it would already be due.
    mBroker->TakeDueWrites(t0 + 10 + 251 + 250);
    // Lets any setter that was started wrongly finish, so that the check below cannot pass merely
    // because d6 was recorded late.
    EXPECT_TRUE(HmiToParamBroker::WaitForSetters(std::chrono::seconds(10)));
    EXPECT_FALSE(Recorder::Received("D", "d6"));
    mBroker->TakeDueWrites(t0 + 10 + 251 + 251);
    ASSERT_TRUE(WaitUntil([] { return Recorder::Received("D", "d6"); }));

    auto a = Recorder::TextsOf("A");
    auto b = Recorder::TextsOf("B");
    // Setters of different writes may finish in either order, so only the set of texts is
    // compared.
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, (std::vector<std::string>{"at251", "first"}));
    EXPECT_EQ(b, (std::vector<std::string>{"0", "400", "800"}));
    EXPECT_EQ(Recorder::TextsOf("C").size(), 2u);
    auto d = Recorder::TextsOf("D");
    std::sort(d.begin(), d.end());
    EXPECT_EQ(d, (std::vector<std::string>{"d1", "d5", "d6"}));
}

// As an operator slides over a field: the panel shows the last value of the burst,
// and that is the one the parameter ends with.
TEST_F(BrokerTest, LastWriteOfABurstFromThePanelReachesTheParameter)
{
    NUIIntParam level;
    level.Init(0, 0, 1000, "BurstLevel");
    NUxInteger binding(&level, "amqp://burst");
    mPanel->peer->Burst("amqp://burst_BurstLevel_Value", 200);
    // Most writes of a burst may be dropped on the way. The final one may have to wait for its
    // interval and is then taken by the broker's own thread, with no call from the test.
    EXPECT_TRUE(WaitUntil([&] { return level.GetValue() == 200; }));
    EXPECT_TRUE(HmiToParamBroker::WaitForSetters(std::chrono::seconds(10)));
    // Checked again once all setters have ended: an older write that finished late would have
    // replaced the 200.
    EXPECT_EQ(level.GetValue(), 200);
}

TEST_F(BrokerTest, OnlyTheFirstRegistrationOfAUriReceivesItsWrites)
{
    Recorded("twice", "first");
    // The same URI again with another parameter: this registration must neither replace the first
    // nor receive its writes.
    Recorded("twice", "second");
    mPanel->peer->Send("twice", "x");
    ASSERT_TRUE(WaitUntil([] { return Recorder::Received("first", "x"); }));
    // The marker write takes the same way after the one under test, which gives a call to the
    // second parameter time to show before its absence is checked.
    Recorded("twice_marker", "marker");
    mPanel->peer->Send("twice_marker", "m");
    ASSERT_TRUE(WaitUntil([] { return Recorder::Received("marker", "m"); }));
    EXPECT_TRUE(Recorder::TextsOf("second").empty());
}

TEST_F(BrokerTest, AFailingSetterIsReportedWithoutItsSecretAndTheNextWriteIsApplied)
{
    NStringParam code;
    // Both failing parameters have the same type and setter and differ only in URI and name, yet
    // this one's value must appear as (hidden) and the other's in plain text.
    code.Init("", "TechCode");
    mBroker->WatchForEvent("failing_code", &code, &Recorder::Throw);
    NStringParam plain;
    plain.Init("", "Plain");
    mBroker->WatchForEvent("failing_plain", &plain, &Recorder::Throw);
    Recorded("failing_next", "next");

    hmitest::TraceTap trace;
    mPanel->peer->Send("failing_code", "514066");
    mPanel->peer->Send("failing_plain", "shown");
    // Sent after both failures: its arrival shows that an exception in a setter does not stop the
    // broker from handling later writes.
    mPanel->peer->Send("failing_next", "applied");
    EXPECT_TRUE(WaitUntil([] { return Recorder::Received("next", "applied"); }));
    // The text must match to the character, including the two spaces before the URI.
    EXPECT_TRUE(trace.WaitFor("Error issuing hmi to param update in thread for  failing_code with (hidden)"));
    EXPECT_TRUE(trace.WaitFor("Error issuing hmi to param update in thread for  failing_plain with shown"));
    // Searches everything tapped since before the first write, so the code must be absent from any
    // other trace line as well, not just from the error line.
    EXPECT_EQ(trace.Text().find("514066"), std::string::npos);
}

TEST_F(BrokerTest, SecretValuesStayOutOfTheSkipLine)
{
    NUIStringParam password;
    password.Init("", "Password");
    NUxString binding(&password, "amqp://secret");
    hmitest::TraceTap trace;
    // The first write is taken at once; the second waits and is dropped when the third replaces it
    // 200 ms after the first. That drop writes the skip line under test.
    mBroker->ReceiveWrite("amqp://secret_Password_Value", "628451", 7000000);
    mBroker->ReceiveWrite("amqp://secret_Password_Value", "628452", 7000100);
    mBroker->ReceiveWrite("amqp://secret_Password_Value", "628453", 7000200);
    EXPECT_TRUE(trace.WaitFor("Skip update for amqp://secret_Password_Value and value (hidden)"));
    ASSERT_TRUE(WaitUntil([&] { return password.GetValue() == "628451"; }));
    // 251 ms after the accepted write, the first tick at which the waiting 628453 is due.
    mBroker->TakeDueWrites(7000251);
    ASSERT_TRUE(WaitUntil([&] { return password.GetValue() == "628453"; }));
    // All three values begin with these digits, so one search covers the taken, the dropped and
    // the waiting one.
    EXPECT_EQ(trace.Text().find("62845"), std::string::npos);
    EXPECT_TRUE(HmiToParamBroker::WaitForSetters(std::chrono::seconds(10)));
}

TEST_F(BrokerTest, MessageWithoutTextAppliesTheEmptyText)
{
    NUIStringParam name;
    // Starts with a text, since an ignored message could not be told from an applied one if the
    // name were empty already.
    name.Init("filled", "JobName");
    NUxString binding(&name, "amqp://notext");
    UxGetSetValue message;
    message.uri = "amqp://notext_JobName_Value";
    // Encoded here and handed to the broker directly, because the message has to leave its text
    // unset and not carry an empty one.
    mBroker->ProcessMessage(Kestova::Services::Connector::EncodeBody(message));
    EXPECT_TRUE(WaitUntil([&] { return name.GetValue().empty(); }));
    // The write's thread still tells the binding after the value is stored.
    EXPECT_TRUE(HmiToParamBroker::WaitForSetters(std::chrono::seconds(10)));
}

TEST_F(BrokerTest, BodiesThatDoNotDecodeAreDroppedWithALine)
{
    // The lengths are given because the bodies contain zero bytes, at which a string built from
    // the literal alone would end. "amqp" is a literal of its own, since its "a" would otherwise
    // be read as another digit of the hex escape before it. The last body is one byte over the
    // limit.
    const std::vector<std::pair<std::string, std::string>> bodies = {
        {"cut short", std::string("\x0b\x00\x01\x00\x00\x00\x10"
                                  "amqp",
                                  11)},
        {"string of 2 GB", std::string("\x0b\x00\x01\x7f\xff\xff\xff", 7)},
        {"no uri", std::string("\x0b\x00\x05\x00\x00\x00\x01x\x00", 9)},
        {"past the body limit", std::string(Kestova::Services::Connector::kMaxBodyBytes + 1, '\0')},
    };
    for (const auto& body : bodies)
    {
        hmitest::TraceTap trace;
        // Called on the test's own thread, so an exception leaving ProcessMessage would fail the
        // test: a bad body must end in a trace line only.
        mBroker->ProcessMessage(body.second);
        EXPECT_TRUE(trace.WaitFor("HmiToParamBroker dropped a value message of " + std::to_string(body.second.size()) +
                                  " bytes that does not decode"))
            << body.first;
    }
}

TEST_F(BrokerTest, ThePanelNeverWritesUnboundUrisOrTheAttributesTheApplicationOwns)
{
    NUIIntParam limit;
    limit.Init(10, 0, 50, "Limit");
    limit.SetUILabel("Limit");
    limit.SetUnit(NUIParam::UNIT_MM);
    NUxInteger binding(&limit, "amqp://owned");

    hmitest::TraceTap trace;
    // The binding publishes these attributes to the panel but registers none of them for writing,
    // so the broker finds no parameter for their URIs.
    for (const char* field : {"Visible", "Disable", "UILabel", "Unit", "MinValue", "MaxValue"})
        mPanel->peer->Send(std::string("amqp://owned_Limit_") + field, "0");
    mPanel->peer->Send("amqp://owned_Nothing_Value", "1");
    // Sent last and the only write that is bound: once it has landed, the earlier ones have had
    // their turn, and the attributes can be checked.
    mPanel->peer->Send("amqp://owned_Limit_Value", "20");
    ASSERT_TRUE(WaitUntil([&] { return limit.GetValue() == 20; }));
    EXPECT_TRUE(limit.mVisible);
    EXPECT_TRUE(limit.mEnabled);
    EXPECT_EQ(limit.GetUILabel(), "Limit");
    EXPECT_EQ(limit.mUnit, NUIParam::UNIT_MM);
    EXPECT_EQ(limit.GetMinValue(), 0);
    EXPECT_EQ(limit.GetMaxValue(), 50);
    EXPECT_TRUE(trace.WaitFor("ignored a write of amqp://owned_Limit_Visible: no parameter is bound to it"));
    EXPECT_TRUE(trace.WaitFor("ignored a write of amqp://owned_Nothing_Value"));
    // The write's setter may still notify after the value is stored; the parameter
    // outlives it.
    EXPECT_TRUE(HmiToParamBroker::WaitForSetters(std::chrono::seconds(10)));
}

// Values a page only shows, and widgets published read-only: the panel's writes are
// refused with a line, while the same value offered for input elsewhere takes them.
TEST_F(BrokerTest, ValuesThePagesOnlyShowRefusePanelWrites)
{
    NStringParam state;
    state.Init("IDLE", "CycleState");
    NUxString stateBinding(&state, "amqp://shown");
    // Holds for the parameter and not for a single URI, so the writes of Value and of DefaultValue
    // are both refused; here it is called after the binding was made.
    mBroker->KeepFromPanel(&state);
    NUIDoubleParam depth;
    depth.Init(1.0, 0.0, 10.0, "Depth");
    NUxDouble inputBinding(&depth, "amqp://input");
    UxWidgetGroup group;
    PageFrame::MakeReadOnly(PageFrame::AddWidget(group, &depth, "amqp://readonly"));

    hmitest::TraceTap trace;
    mPanel->peer->Send("amqp://shown_CycleState_Value", "READY");
    mPanel->peer->Send("amqp://shown_CycleState_DefaultValue", "READY");
    mPanel->peer->Send("amqp://readonly_Depth_Value", "7.000000");
    EXPECT_TRUE(trace.WaitFor("refused a write of amqp://shown_CycleState_Value: only the application sets it"));
    EXPECT_TRUE(trace.WaitFor("refused a write of amqp://shown_CycleState_DefaultValue"));
    EXPECT_TRUE(trace.WaitFor("refused a write of amqp://readonly_Depth_Value: the panel shows it read-only"));
    // Sent after the refusals have been traced, so the 3 that arrives shows that the parameter
    // itself stayed writable.
    mPanel->peer->Send("amqp://input_Depth_Value", "3.000000");
    ASSERT_TRUE(WaitUntil([&] { return depth.GetValue() == 3.0; }));
    EXPECT_TRUE(HmiToParamBroker::WaitForSetters(std::chrono::seconds(10)));
    EXPECT_EQ(state.GetValue(), "IDLE");
    EXPECT_EQ(state.GetDefaultValue(), "IDLE");
}

TEST_F(BrokerTest, DisabledOrLockedParametersAndButtonsRefusePanelWrites)
{
    NUserManagement* users = NUserManagement::GetInstance();
    // The user management is a singleton that keeps the level of earlier tests, so the level is
    // set here instead of assumed.
    users->UserLevel.SetValue(0);
    NUIIntParam locked;
    locked.Init(1, 0, 100, "Locked");
    locked.mMinUserLevel = 1;
    NUIIntParam disabled;
    disabled.Init(1, 0, 100, "Disabled");
    disabled.SetEnabled(false);
    NStringParam command;
    command.Init("", "Command");
    NUIButtonParam reset;
    reset.SetName("ResetBtn");
    reset.SetActionValue("RESET");
    reset.mMinUserLevel = 2;
    NUxInteger lockedBinding(&locked, "amqp://access");
    NUxInteger disabledBinding(&disabled, "amqp://access");
    NUxString commandBinding(&command, "amqp://access");
    // Ties the button to the command's binding: a panel write of its action value RESET counts as
    // pressing it, and is refused while the button needs level 2.
    NUxCommand resetButton(&reset, "amqp://access", &commandBinding);

    NStringParam marker;
    marker.Init("", "Marker");
    NUxString markerBinding(&marker, "amqp://access");
    hmitest::TraceTap trace;
    mPanel->peer->Send("amqp://access_Locked_Value", "7");
    mPanel->peer->Send("amqp://access_Disabled_Value", "7");
    mPanel->peer->Send("amqp://access_Command_Value", "RESET");
    // Open to level 0 and sent last, so its arrival means that the three writes before it have
    // been handled.
    mPanel->peer->Send("amqp://access_Marker_Value", "done");
    ASSERT_TRUE(WaitUntil([&] { return marker.GetValue() == "done"; }));
    // Unchanged values alone could also mean that the writes were lost; the refusal lines below
    // show that they arrived and why each was turned down.
    EXPECT_EQ(locked.GetValue(), 1);
    EXPECT_EQ(disabled.GetValue(), 1);
    EXPECT_EQ(command.GetValue(), "");
    EXPECT_TRUE(
        trace.WaitFor("refused a write of amqp://access_Locked_Value: it needs user level 1, the current level is 0"));
    EXPECT_TRUE(trace.WaitFor("refused a write of amqp://access_Disabled_Value: the parameter is disabled"));
    EXPECT_TRUE(trace.WaitFor("refused a write of amqp://access_Command_Value: its button ResetBtn refuses it"));

    // Other texts in the same value name no locked button. The writes below come
    // with ticks of their own, past the spacing of the writes above.
    const uint64_t later = NThread::GetTickMs() + 100000;
    // Only the text RESET belongs to the button, so the same URI takes another text at level 0.
    mBroker->ReceiveWrite("amqp://access_Command_Value", "OTHER", later);
    EXPECT_TRUE(WaitUntil([&] { return command.GetValue() == "OTHER"; }));
    // Level 2 meets both the 1 that Locked needs and the 2 of the button, so the writes refused
    // before are now taken.
    users->UserLevel.SetValue(2);
    mBroker->ReceiveWrite("amqp://access_Locked_Value", "8", later);
    // Comes 1000 ms after OTHER on the same URI, well over the 250 ms, so it is taken at once and
    // does not wait.
    mBroker->ReceiveWrite("amqp://access_Command_Value", "RESET", later + 1000);
    EXPECT_TRUE(WaitUntil([&] { return locked.GetValue() == 8 && command.GetValue() == "RESET"; }));
    EXPECT_TRUE(HmiToParamBroker::WaitForSetters(std::chrono::seconds(10)));
    // Puts the shared level back to where this test started, for the tests that run after it.
    users->UserLevel.SetValue(0);
}
} // namespace
