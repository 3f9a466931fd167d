// The cycle control block of the cycle message page: its fields and buttons with
// and without a cycle status, the progress, the elapsed-time ticker, and what the
// panel receives when the status changes.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "NBlockerCycleStatus.h"
#include "NUxCycleControl.h"
#include "PanelTest.h"

using hmitest::WaitUntil;

namespace
{
// Every control in these tests gets this URI as its third constructor argument, and ExpectButtons
// requires each button to carry it as its value_URI, so all presses write to one system value and
// differ only in the text they send.
const std::string kSystemCommandUri = "amqp://system_Command_Value";
// Tests that drive the ticker's passes themselves keep its own from coming.
constexpr std::chrono::hours kNoTicks(24);

// The expected look of one button. The command text is stored once because it must appear both as
// the label and as the value a press writes. The running icon has no field of its own, since it
// must equal the touched one.
struct ButtonLook
{
    std::string command;
    std::string normal;
    std::string touched;
    std::string disabled;
};

// Compares the buttons with the expected looks by position, so the looks must be listed in the
// control's order: start, pause, resume, stop. The size check comes first because the loop indexes
// the control's commands by the looks' count. If it fails, it leaves only this helper and the
// calling test goes on.
void ExpectButtons(const NUxCycleControl& control, const std::vector<ButtonLook>& looks)
{
    ASSERT_EQ(control.commands.size(), looks.size());
    for (size_t i = 0; i < looks.size(); ++i)
    {
        const UxCommand& button = control.commands[i];
        SCOPED_TRACE(looks[i].command);
        EXPECT_EQ(button.commandType, UxCommandType::SET_VALUE);
        EXPECT_EQ(button.value_URI, kSystemCommandUri);
        EXPECT_EQ(button.label.value, looks[i].command);
        EXPECT_EQ(button.valueData.value, looks[i].command);
        EXPECT_EQ(button.iconNormal.value, looks[i].normal);
        EXPECT_EQ(button.iconTouched.value, looks[i].touched);
        EXPECT_EQ(button.iconRunning.value, looks[i].touched);
        EXPECT_EQ(button.iconDisabled.value, looks[i].disabled);
    }
}

TEST(CycleControlTest, WithoutStatusIsAStaticBlockUnderFixedUris)
{
    NUxCycleControl control(nullptr, "amqp://ccstatic", kSystemCommandUri);
    const std::string b = "amqp://ccstatic_";
    // Each entry points into the control itself and pairs the field with its expected URI and
    // value. Without a status, pause is hidden and resume is visible, while start, stop and resume
    // are all enabled.
    const std::vector<std::pair<const UxBool*, std::pair<std::string, bool>>> flags = {
        {&control.commands[3].disable, {b + "CYCLE_STOP", false}},
        {&control.commands[0].disable, {b + "CYCLE_START", false}},
        {&control.commands[2].disable, {b + "CYCLE_RESUME", false}},
        {&control.commands[1].visible, {b + "CYCLE_PAUSE_VIS", false}},
        {&control.commands[2].visible, {b + "CYCLE_RESUME_VIS", true}}};
    for (const auto& flag : flags)
    {
        EXPECT_EQ(flag.first->value_URI, flag.second.first);
        EXPECT_EQ(flag.first->value, flag.second.second) << flag.second.first;
    }
    EXPECT_EQ(control.processName.value_URI, b + "CYCLE_NAME");
    EXPECT_EQ(control.processStatus.value_URI, b + "CYCLE_STATUS");
    EXPECT_EQ(control.elapsedTimeSec.value_URI, b + "CYCLE_ELAPSED_TIME");
    EXPECT_EQ(control.estimatedTotalTimeSec.value_URI, b + "CYCLE_ESTIMATED_TIME");
    EXPECT_EQ(control.progressPercent.value_URI, b + "CYCLE_PROGRESS");
    EXPECT_EQ(control.progressPercent.value, 0.0);
    EXPECT_TRUE(control.__isset.warningAlarm);
    EXPECT_EQ(control.warningAlarm.message.value, "");
    // In the static block the start, resume and stop buttons use the same icon normally and when
    // touched. With a status their normal icons are the separate "_act" ones.
    ExpectButtons(
        control, {{"CYCLE_START", "file://icons/start.svg", "file://icons/start.svg", "file://icons/start_dis.svg"},
                  {"CYCLE_PAUSE", "file://icons/pause_dis.svg", "file://icons/pause.svg", "file://icons/pause_dis.svg"},
                  {"CYCLE_RESUME", "file://icons/pause.svg", "file://icons/pause.svg", "file://icons/pause_dis.svg"},
                  {"CYCLE_STOP", "file://icons/stop.svg", "file://icons/stop.svg", "file://icons/stop_dis.svg"}});
}

TEST(CycleControlTest, WithStatusFieldsFollowTheStatusUnderTheirUris)
{
    NBlockerCycleStatus status(nullptr);
    // The control keeps working on the status it is given by pointer, so the status is declared
    // first and is destroyed last.
    NUxCycleControl control(&status, "amqp://ccbound", kSystemCommandUri, kNoTicks);
    const std::string b = "amqp://ccbound_";
    const UxCommand& start = control.commands[0];
    EXPECT_EQ(start.disable.value_URI, b + "CYCLE_START_CanBeStarted_Value");
    EXPECT_TRUE(start.disable.value);
    EXPECT_TRUE(start.visible.value);
    // Start is shown in every state, so its visibility is a plain true with no URI, unlike that of
    // pause and resume, which follow the status.
    EXPECT_FALSE(start.visible.__isset.value_URI);
    EXPECT_EQ(control.commands[1].visible.value_URI, b + "CYCLE_PAUSE_BTN_VIS_PauseBtnVisible_Value");
    EXPECT_EQ(control.commands[1].running.value_URI, b + "PAUSE_ACTIVE_PauseModeActive_Value");
    EXPECT_EQ(control.commands[2].visible.value_URI, b + "CYCLE_PAUSE_BTN_VIS_ResumeBtnVisible_Value");
    EXPECT_EQ(control.commands[2].disable.value_URI, b + "CYCLE_RESUME_CanBeResumed_Value");
    EXPECT_EQ(control.commands[3].disable.value_URI, b + "CYCLE_STOP_CanBeStopped_Value");
    // The progress has a URI even before there is an estimate, and its value starts at 0. The
    // panel test below listens on the same form of URI, including the "(none)" part.
    EXPECT_EQ(control.progressPercent.value_URI, b + "CYCLE_PROGRESS_(none)_Value");
    EXPECT_EQ(control.progressPercent.value, 0.0);
    EXPECT_FALSE(control.processName.__isset.value_URI);
    EXPECT_FALSE(control.elapsedTimeSec.__isset.value_URI);

    EXPECT_EQ(control.warningAlarm.type, ALARM_TYPE::ALARM_WARNING);
    EXPECT_EQ(control.warningAlarm.message.value, "Recut");
    // The recut text is fixed, so only the acknowledged flag is bound to the status. The error
    // alarm differs: both its text and its acknowledged flag have URIs.
    EXPECT_FALSE(control.warningAlarm.message.__isset.value_URI);
    EXPECT_TRUE(control.warningAlarm.acknowledged.value);
    EXPECT_EQ(control.warningAlarm.acknowledged.value_URI, b + "CYCLE_RECUT_ALARM_HideRecut_Value");
    EXPECT_EQ(control.errorAlarm.type, ALARM_TYPE::ALARM_ERROR);
    EXPECT_EQ(control.errorAlarm.message.value, "Error");
    EXPECT_EQ(control.errorAlarm.message.value_URI, b + "CYCLE_ERROR_CycleControlErrorText_Value");
    EXPECT_EQ(control.errorAlarm.acknowledged.value_URI, b + "CYCLE_ERROR_ALARM_HideError_Value");
    ExpectButtons(
        control,
        {{"CYCLE_START", "file://icons/start_act.svg", "file://icons/start.svg", "file://icons/start_dis.svg"},
         {"CYCLE_PAUSE", "file://icons/pause_dis.svg", "file://icons/pause.svg", "file://icons/pause_dis.svg"},
         {"CYCLE_RESUME", "file://icons/resume_act.svg", "file://icons/pause.svg", "file://icons/pause_dis.svg"},
         {"CYCLE_STOP", "file://icons/stop_act.svg", "file://icons/stop.svg", "file://icons/stop_dis.svg"}});
}

// One pass of the ticker: the state and the two times before it, then both times expected after
// it.
struct TickCase
{
    const char* state;
    int estimated;
    int elapsed;
    int estimatedAfter;
    int elapsedAfter;
};

// A pass adds one second unless the cycle is paused, and drops the estimate to 0 once the new
// elapsed time is greater than it. So 9 of 10 becomes 10 and keeps the estimate, while 60 of 60
// becomes 61 and clears it. With no estimate, the next pass sets the elapsed time back to 0.
TEST(CycleControlTest, APassCountsTheElapsedTimeUnlessPausedAndEndsARunOutEstimate)
{
    NBlockerCycleStatus status(nullptr);
    NUxCycleControl control(&status, "amqp://cctick", kSystemCommandUri, kNoTicks);
    const TickCase cases[] = {{"READY", 60, 0, 60, 1},
                              {"READY", 60, 2, 60, 3},
                              {"READY", 60, 60, 0, 61},
                              {"READY", 0, 61, 0, 0},
                              {"READY", 0, 0, 0, 0},
                              {"PAUSE_PHASE", 60, 5, 60, 5},
                              {"DIAGNOSTICS_READY", 10, 9, 10, 10}};
    for (const TickCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.state) + " " + std::to_string(c.estimated) + "/" + std::to_string(c.elapsed));
        // All three inputs are set anew for every row, so no row depends on what the pass before
        // it left behind.
        status.CycleState.SetValue(c.state);
        status.EstimatedCycleTime.SetValue(c.estimated);
        status.ElapsedTime.SetValue(c.elapsed);
        control.AdvanceTime();
        EXPECT_EQ(status.EstimatedCycleTime.GetValue(), c.estimatedAfter);
        EXPECT_EQ(status.ElapsedTime.GetValue(), c.elapsedAfter);
    }
}

// Records the values a parameter takes, on whatever thread.
class IntRecorder : public NObserver
{
public:
    // Holds the parameter by reference and registers with it, so a recorder must be destroyed
    // before its parameter.
    explicit IntRecorder(NIntParam& param) : mParam(param) { mParam.AddObserver(this); }
    ~IntRecorder() override { mParam.RemoveObserver(this); }
    // Reads the value from the parameter rather than from the notification's arguments. The lock
    // is needed because the ticker's thread appends here while the test's thread polls Values().
    void UpdateObserver(NObservable*, void*) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        mValues.push_back(mParam.GetValue());
    }
    // Returns a copy taken under the lock, so the caller can compare it while further values
    // arrive.
    std::vector<int> Values()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mValues;
    }

private:
    NIntParam& mParam;
    std::mutex mLock;
    std::vector<int> mValues;
};

TEST(CycleControlTest, TickerCountsToPastTheEstimateThenStartsOverAndEndsWithTheControl)
{
    NBlockerCycleStatus status(nullptr);
    status.CycleState.SetValue("READY");
    status.EstimatedCycleTime.SetValue(3);
    // Attached before the control starts its ticker, so the first second is not missed, and
    // declared outside the control's scope so that it is still there for the last pass.
    IntRecorder elapsed(status.ElapsedTime);
    {
        NUxCycleControl control(&status, "amqp://ccticker", kSystemCommandUri, std::chrono::milliseconds(5));
        ASSERT_TRUE(WaitUntil([&] { return elapsed.Values().size() >= 5; }));
        // The control goes while its ticker waits for the next pass.
    }
    // With an estimate of 3 the count goes on to 4, which clears the estimate, and the next pass
    // resets it to 0. The exact list also demands that any later pass records nothing more.
    EXPECT_EQ(elapsed.Values(), (std::vector<int>{1, 2, 3, 4, 0}));
    EXPECT_EQ(status.EstimatedCycleTime.GetValue(), 0);
}

using CycleControlPanelTest = PanelTest;

TEST_F(CycleControlPanelTest, PanelReceivesTheProgressAndTheStartButtonsState)
{
    NBlockerCycleStatus status(nullptr);
    NUxCycleControl control(&status, "amqp://ccpanel", kSystemCommandUri, kNoTicks);
    const std::string progressUri = "amqp://ccpanel_CYCLE_PROGRESS_(none)_Value";
    // No estimate yet: the progress stays 0 and nothing is sent.
    status.ElapsedTime.SetValue(30);
    // With 30 seconds elapsed, 120 gives 25 percent, 20 would give 150 and is capped at 100, 0
    // gives 0 instead of a division by zero, and 60 gives 50.
    const std::vector<std::pair<int, std::string>> estimates = {
        {120, "25.000000"}, {20, "100.000000"}, {0, "0.000000"}, {60, "50.000000"}};
    for (const auto& estimate : estimates)
    {
        status.EstimatedCycleTime.SetValue(estimate.first);
        EXPECT_EQ(Sent(progressUri), std::make_pair(progressUri, estimate.second)) << estimate.first;
    }
    // It moves with the elapsed time too.
    status.ElapsedTime.SetValue(45);
    // The estimate is still 60 from the last round, so 45 seconds make 75 percent.
    EXPECT_EQ(Sent(progressUri), std::make_pair(progressUri, std::string("75.000000")));

    // The start button was published disabled; it follows "CanBeStarted" from here.
    status.CanBeStarted.SetValue(false);
    const std::string startUri = "amqp://ccpanel_CYCLE_START_CanBeStarted_Value";
    // The flag is sent under the button's disable URI as it stands, not inverted.
    EXPECT_EQ(Sent(startUri), std::make_pair(startUri, std::string("false")));
    status.CanBeStarted.SetValue(true);
    EXPECT_EQ(Sent(startUri), std::make_pair(startUri, std::string("true")));
    // The prefix covers the progress and the button URIs alike, so each change above must have
    // sent its one message and no repeats.
    EXPECT_TRUE(NothingMoreSent("ccpanel_CYCLE_"));
}
} // namespace
