/*
 * Runs the cycle engine on scripted states and checks what it does with failures, stops, commands
 * and messages. A test creates the shared status first, hangs lambdas on a Step, builds the NCycle
 * and, where a panel is wanted, a CyclePanel on the cycle's message, and only then calls Resume.
 * From there the states run beside the test thread, so a test waits for a state name, a question
 * or a flag before it checks results. What the engine did is read from the status, the command,
 * the panel's record and the error history log. Scripts carry their hooks as std::function
 * members, so one class serves every scenario.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CyclePanel.h"
#include "CycleTestFolder.h"
#include "NCycle.h"
#include "NCycleCommand.h"
#include "NCycleMessage.h"
#include "NCycleState.h"
#include "NCycleStatus.h"
#include "NLog.h"
#include "NThread.h"
#include "NWException.h"

namespace
{
// A state whose work and decisions the test scripts. Step<N> names it "Step<N>".
class Script : public NCycleState
{
public:
    explicit Script(NCycleStatus* status) : NCycleState(status) {}

    // A hook left unset does nothing, so a test sets only the ones its scenario needs.
    void ExecuteState() override
    {
        if (execute)
            execute(*this);
    }
    void HandleExit() override { exited = true; }
    NCycleState* HandleStop(bool force) override { return onStop ? onStop(force) : nullptr; }
    NCycleState* HandleError(std::string text) override { return onError ? onError(text) : nullptr; }
    // Null means the cycle stays in this state; Waiting relies on that until a command arrives,
    // and a Step without this hook is a resting place a test can wait for.
    NCycleState* GetNextState(NCycleCommand* command) override { return next ? next(command) : nullptr; }
    NMachine* GetMachinePointer() override { return nullptr; }
    void SendStopToMachine() override
    {
        if (stopMachine)
            stopMachine();
    }

    std::function<void(Script&)> execute;
    // Stands in for the machine, since GetMachinePointer returns null; a test can block in it to
    // act out a slow stop.
    std::function<void()> stopMachine;
    std::function<NCycleState*(bool)> onStop;
    std::function<NCycleState*(std::string)> onError;
    std::function<NCycleState*(NCycleCommand*)> next;
    // Static, so a test can ask whether an exit was handled without holding a pointer to the state
    // that handled it. It is atomic because the cycle writes it while the test thread reads it.
    static std::atomic<bool> exited;
};
std::atomic<bool> Script::exited{false};

// Each N makes a distinct class, which is how one script type can appear under several state
// names.
template <int N>
class Step : public Script
{
public:
    using Script::Script;
};

// A worker whose run fails, as a part's thread may.
class FailingWorker : public NThread
{
public:
    FailingWorker() : NThread(this, 1, "failing worker") {}
    // The exception leaves the thread's work function, so it is up to NThread to catch it and
    // raise mErrorFlag, which the test waits for.
    void Execute() override { throw NUtils::NWException(std::string("worker broke")); }
};

class EngineTest : public CycleTestFolder
{
protected:
    void SetUp() override
    {
        CycleTestFolder::SetUp();
        // The flag is static and would otherwise carry over from an earlier test in the same
        // process.
        Script::exited = false;
    }

    void TearDown() override
    {
        if (mCycle)
        {
            // The panel was built on a message that belongs to the cycle, so it has to go first.
            // The cycle goes before the base class cleans up, so that it no longer runs by then.
            mPanel.reset();
            mCycle.reset();
        }
        CycleTestFolder::TearDown();
    }

    // An engine on a first state; the panel observes its message.
    void Build(Script* first, bool withPanel = true)
    {
        mStatus = new NCycleStatus();
        first->mStatus = mStatus;
        mCycle = std::make_unique<NCycle>("TestCycle", first, mStatus, &mCommand);
        if (withPanel)
            mPanel = std::make_unique<CyclePanel>(mCycle->GetMessage());
    }

    template <int N>
    Step<N>* Make()
    {
        // Takes mStatus as it is at the time of the call, so the test must have assigned it before
        // making a state through this helper.
        return new Step<N>(mStatus);
    }

    // A state that waits for any command and then goes to Step<99>.
    template <int N>
    Step<N>* Waiting()
    {
        Step<N>* state = Make<N>();
        state->next = [this](NCycleCommand* command) -> NCycleState* {
            if (!command->newCommand.GetValue())
                return nullptr;
            // Takes the command, so that the next state does not find the same one still pending.
            command->newCommand.SetValue(false);
            return Make<99>();
        };
        return state;
    }

    std::vector<std::string> HistoryLines()
    {
        // Only text that ends in a newline counts as a line: "a\nb\n" gives two entries, while
        // "a\nb" gives just "a". A line break kept inside a logged text would therefore show up as
        // an extra entry.
        std::vector<std::string> lines;
        std::string text = ReadFile("logs/ErrorHistory.csv");
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    bool InState(const std::string& id)
    {
        // Compares the current name only, so a state that is left at once may be missed. Tests
        // wait for states that stay put.
        return Eventually([&] { return mStatus->CycleState.GetValue() == id; });
    }

    // Declared before mCycle, which is given its address, so it outlives the cycle when the
    // fixture is destroyed.
    NCycleCommand mCommand;
    // The cycle and its states share this one object; the fixture itself never deletes it.
    NCycleStatus* mStatus = nullptr;
    std::unique_ptr<NCycle> mCycle;
    std::unique_ptr<CyclePanel> mPanel;
};

// The date takes 10 characters, the time 12 and their two commas 2, 24 in all. That is why the
// tests use substr(24) to reach the error column.
const std::regex kStamp(R"(^\d\d/\d\d/\d{4},\d\d:\d\d:\d\d\.\d{3},)");

TEST_F(EngineTest, FailureIsLoggedInEnglishShownAndHandedToTheStateHandler)
{
    const auto language = NUtils::NWTranslator::mCurrentLanguage.load();
    // A language other than English is set before the failure, so an English log entry cannot be a
    // mere result of the current setting.
    NUtils::NWTranslator::mCurrentLanguage = NUtils::NWTranslator::LANG_DE;
    mStatus = new NCycleStatus();
    auto* first = new Step<1>(mStatus);
    first->execute = [](Script&) { throw NUtils::NWException(std::string("Bad, \"quoted\"\nvalue")); };
    first->onError = [this](std::string) -> NCycleState* { return Waiting<2>(); };
    mCycle = std::make_unique<NCycle>("TestCycle", first, mStatus, &mCommand);
    mPanel = std::make_unique<CyclePanel>(mCycle->GetMessage());
    // The answer is queued before the cycle starts, so the error message does not hold up the way
    // to Step<2>.
    mPanel->Queue(NCycleMessage::RES_OK);
    mCycle->Resume();

    ASSERT_TRUE(InState("Step<2>"));
    NUtils::NWTranslator::mCurrentLanguage = language;
    const std::vector<std::string> lines = HistoryLines();
    // One header and one entry: the line break in the thrown text became a space, otherwise there
    // would be three lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Date,Time,Error(s)");
    EXPECT_TRUE(std::regex_search(lines[1], kStamp)) << lines[1];
    // The text keeps its comma and quote inside one quoted column and is English.
    EXPECT_EQ(lines[1].substr(24), "\"Bad, \"\"quoted\"\" value\"");
    ASSERT_EQ(mPanel->Questions().size(), 1u);
    EXPECT_EQ(mPanel->Messages().back().type, NCycleMessage::MSG_TYPE_ERROR);
    // The failure backup was taken.
    EXPECT_FALSE(std::filesystem::is_empty("backups"));

    // Waiting<2> moves on only if newCommand is set, so reaching Step<99> also shows that
    // SendCommand raised the flag.
    mCycle->SendCommand(DownloadJob, false);
    EXPECT_TRUE(InState("Step<99>"));
}

TEST_F(EngineTest, StopWhileAMessageWaitsGoesToTheStopHandlerWithoutAMessage)
{
    mStatus = new NCycleStatus();
    auto* first = new Step<1>(mStatus);
    std::atomic<int> localState{-1};
    first->execute = [&](Script& self) {
        NCycleMessage question;
        question.type.SetValue(NCycleMessage::MSG_TYPE_INPUT);
        question.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK);
        question.text.SetValue("Go on?");
        try
        {
            self.SendCycleMessage(question);
        }
        catch (...)
        {
            // Reads the state's own copy of the message, which must be marked as given up just
            // like the shared one checked below. The rethrow matters: swallowing the exception
            // here would hide the stop from the engine.
            localState = question.state.GetValue();
            throw;
        }
    };
    // Starts as true, so the later check for false also proves that the stop handler ran.
    std::atomic<bool> forced{true};
    first->onStop = [&](bool force) -> NCycleState* {
        forced = force;
        return Waiting<2>();
    };
    mCycle = std::make_unique<NCycle>("TestCycle", first, mStatus, &mCommand);
    mPanel = std::make_unique<CyclePanel>(mCycle->GetMessage());
    mCycle->Resume();

    // The stop must arrive while the message is waiting; without this it could come before the
    // question is shown.
    ASSERT_TRUE(mPanel->WaitForQuestion());
    mCycle->Stop();
    ASSERT_TRUE(InState("Step<2>"));
    EXPECT_FALSE(forced);
    EXPECT_EQ(localState, NCycleMessage::MSG_STATE_GIVEN_UP);
    EXPECT_EQ(mCycle->GetMessage().state.GetValue(), NCycleMessage::MSG_STATE_GIVEN_UP);
    // The request has to be used up by the handler, or it would still stand in the next state.
    EXPECT_FALSE(mStatus->StopRequested.GetValue());
    const std::vector<std::string> lines = HistoryLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(24), "\"Cycle Stop Exception\"");
    EXPECT_EQ(mPanel->Messages().size(), 1u); // the question only
}

// Stopping the machine may take seconds; meanwhile the panel still reaches the
// engine, and the cycle goes on to its next state only once the stop has ended.
TEST_F(EngineTest, AStopWaitingForTheMachineLeavesTheEngineToOthers)
{
    mStatus = new NCycleStatus();
    Step<1>* first = Waiting<1>();
    // Whether the stop or the command is seen first, the cycle goes on to Step<99>.
    first->onStop = [this](bool) -> NCycleState* { return Make<99>(); };
    std::promise<void> entered;
    std::promise<void> machineStopped;
    std::shared_future<void> stopped = machineStopped.get_future().share();
    std::atomic<bool> stateAlive{false};
    first->stopMachine = [&, first] {
        // A promise can be set only once and throws on a second try, so this hook must run a
        // single time.
        entered.set_value();
        stopped.wait();
        // Still the cycle's: a state deleted under the stop would be read freed.
        stateAlive = first->mStatus == mStatus;
    };
    mCycle = std::make_unique<NCycle>("TestCycle", first, mStatus, &mCommand);
    mPanel = std::make_unique<CyclePanel>(mCycle->GetMessage());
    mCycle->Resume();
    ASSERT_TRUE(InState("Step<1>"));

    // Stop may block until machineStopped is set, which the test thread does further down, so it
    // needs a thread of its own.
    std::thread stopper([&] { mCycle->Stop(); });
    // From here on the stop is known to be inside the hook, so the calls below truly overlap with
    // it.
    entered.get_future().wait();
    // The async policy forces a separate thread. A deferred call would not start until waited for,
    // and wait_for could then not tell whether the engine is held up.
    auto cleared = std::async(std::launch::async, [&] {
        mCycle->ClearStop();
        mCommand.newCommand.SetValue(true);
        mCycle->SendCommand(DownloadJob, false);
    });
    // Only stored here and checked after the join. The stop must be released first in either case,
    // so that both threads can end; the 60 seconds are an upper limit, not a delay.
    const bool notHeldUp = cleared.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    machineStopped.set_value();
    stopper.join();
    cleared.wait();
    EXPECT_TRUE(notHeldUp);
    ASSERT_TRUE(InState("Step<99>"));
    EXPECT_TRUE(stateAlive);
}

TEST_F(EngineTest, AFailedWorkerThreadIsRaisedOnceInTheCycle)
{
    FailingWorker worker;
    worker.Resume();
    // The failure is in place before the cycle starts, so the cycle can meet it in its first
    // state.
    ASSERT_TRUE(Eventually([&] { return worker.mErrorFlag.GetValue(); }));

    mStatus = new NCycleStatus();
    auto* first = new Step<1>(mStatus);
    std::atomic<int> errors{0};
    first->onError = [&](std::string text) -> NCycleState* {
        ++errors;
        EXPECT_NE(text.find("worker broke"), std::string::npos);
        return Waiting<2>();
    };
    // Without the worker's error the cycle would go to Step<3>. Reaching Step<2> shows that the
    // error is raised before the next state is chosen.
    first->next = [this](NCycleCommand*) -> NCycleState* { return Waiting<3>(); };
    mCycle = std::make_unique<NCycle>("TestCycle", first, mStatus, &mCommand);
    mPanel = std::make_unique<CyclePanel>(mCycle->GetMessage());
    mPanel->Queue(NCycleMessage::RES_OK);
    mCycle->Resume();

    ASSERT_TRUE(InState("Step<2>"));
    EXPECT_EQ(errors, 1);
    // Raising the error clears the worker's flag, which keeps the same failure from being raised
    // again.
    EXPECT_FALSE(worker.mErrorFlag.GetValue());
    ASSERT_EQ(mPanel->Questions().size(), 1u);
    EXPECT_NE(mPanel->Questions()[0].find("worker broke"), std::string::npos);
}

// One kind of exception that is not an NWException, with the full text the panel must show and the
// quoted column the history must hold.
struct FatalCase
{
    const char* name;
    std::function<void()> fail;
    const char* shown;
    const char* history;
};

// EngineTest is a plain fixture, so the parameter comes in through WithParamInterface.
class FatalErrorTest : public EngineTest, public ::testing::WithParamInterface<FatalCase>
{
};

TEST_P(FatalErrorTest, ShowsTheHaltTextWithoutWaitingAndGoesToTheErrorHandler)
{
    mStatus = new NCycleStatus();
    auto* first = new Step<1>(mStatus);
    first->execute = [](Script&) { GetParam().fail(); };
    first->onError = [this](std::string) -> NCycleState* { return Waiting<2>(); };
    mCycle = std::make_unique<NCycle>("TestCycle", first, mStatus, &mCommand);
    mPanel = std::make_unique<CyclePanel>(mCycle->GetMessage());
    // No answer is queued, so the cycle can reach Step<2> only if the halt message does not wait
    // for one.
    mCycle->Resume();

    ASSERT_TRUE(InState("Step<2>"));
    ASSERT_FALSE(mPanel->Messages().empty());
    const CyclePanel::Shown shown = mPanel->Messages().front();
    EXPECT_EQ(shown.type, NCycleMessage::MSG_TYPE_INPUT);
    EXPECT_EQ(shown.buttons, NCycleMessage::MSG_BUTTONS_NONE);
    EXPECT_EQ(shown.text, GetParam().shown);
    EXPECT_EQ(mStatus->StateInfo.GetValue(), GetParam().shown);
    // Index 0 is the header, so the entry is at 1; at() throws and fails the test if nothing was
    // logged.
    EXPECT_EQ(HistoryLines().at(1).substr(24), GetParam().history);
}

// An int is not a std::exception and carries no text, so its message has no "Exception:" part and
// the history says "Unknown". The runtime_error brings its what() text into both. The last lambda
// turns the name into the test's suffix, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FatalErrorTest,
    ::testing::Values(
        FatalCase{"unknown", [] { throw 42; },
                  "An unhandled <unknown> occurred.\r\n\r\nState:\r\nStep<1>\r\n\r\nCycle is halted.", "\"Unknown\""},
        FatalCase{"standard", [] { throw std::runtime_error("disk full"); },
                  "An unhandled std::exception occurred.\r\n\r\nState:\r\nStep<1>\r\n\r\nException:\r\ndisk "
                  "full\r\n\r\nCycle is halted.",
                  "\"disk full\""}),
    [](const ::testing::TestParamInfo<FatalCase>& info) { return std::string(info.param.name); });

TEST_F(EngineTest, AMessageWithoutPanelEndsTheCycle)
{
    mStatus = new NCycleStatus();
    std::vector<std::string> states;
    struct Recorder : NObserver
    {
        std::vector<std::string>* states;
        NStringParam* param;
        void UpdateObserver(NObservable*, void*) override { states->push_back(param->GetValue()); }
    } recorder;
    recorder.states = &states;
    recorder.param = &mStatus->CycleState;
    // Attached before the cycle exists, so that the record covers every state name from the start.
    mStatus->CycleState.AddObserver(&recorder);

    auto* first = new Step<1>(mStatus);
    first->execute = [](Script& self) {
        NCycleMessage question;
        question.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK);
        self.SendCycleMessage(question);
    };
    // Offers a way on to Step<2> that must not be taken: the missing panel ends the cycle instead
    // of moving it along.
    first->next = [this](NCycleCommand*) -> NCycleState* { return Make<2>(); };
    mCycle = std::make_unique<NCycle>("TestCycle", first, mStatus, &mCommand);
    mCycle->Resume();

    ASSERT_TRUE(Eventually([&] { return Script::exited.load(); }));
    // The cycle writes to the plain vector without a lock, so it is read only once the cycle no
    // longer runs.
    ASSERT_TRUE(Eventually([&] { return !mCycle->IsRunning(); }));
    EXPECT_EQ(states.back(), "");
    EXPECT_EQ(std::count(states.begin(), states.end(), "Step<2>"), 0);
    EXPECT_EQ(HistoryLines().at(1).substr(24), "\"No Message Observer (UI)\"");
}

TEST_F(EngineTest, CommandsAreDroppedWhileAMessageIsShownAndRepeatsAreSeen)
{
    mStatus = new NCycleStatus();
    auto* first = new Step<1>(mStatus);
    first->execute = [](Script& self) {
        NCycleMessage question;
        question.buttons.SetValue(NCycleMessage::MSG_BUTTONS_OK);
        self.SendCycleMessage(question);
    };
    first->next = [this](NCycleCommand*) -> NCycleState* { return Make<2>(); };
    mCycle = std::make_unique<NCycle>("TestCycle", first, mStatus, &mCommand);
    mPanel = std::make_unique<CyclePanel>(mCycle->GetMessage());
    mCycle->Resume();
    ASSERT_TRUE(mPanel->WaitForQuestion());

    // The caller learns of it and can tell the operator.
    mCommand.newCommand.SetValue(true);
    // The refusal also lowers the flag raised just above and leaves the id at 0, so the dropped
    // command cannot take effect after the answer.
    EXPECT_FALSE(mCycle->SendCommand(DownloadJob, false));
    EXPECT_FALSE(mCommand.newCommand.GetValue());
    EXPECT_EQ(mCommand.commandId.GetValue(), 0);
    mPanel->Answer(NCycleMessage::RES_OK);
    ASSERT_TRUE(InState("Step<2>"));

    std::vector<int> seen;
    struct Recorder : NObserver
    {
        std::vector<int>* seen;
        NIntParam* param;
        void UpdateObserver(NObservable*, void*) override { seen->push_back(param->GetValue()); }
    } recorder;
    recorder.seen = &seen;
    recorder.param = &mCommand.commandId;
    // Attached only now, in Step<2>, so the record holds just the two sends that follow.
    mCommand.commandId.AddObserver(&recorder);
    EXPECT_TRUE(mCycle->SendCommand(StartProcess, false));
    mCycle->SendCommand(StartProcess, false);
    mCommand.commandId.RemoveObserver(&recorder);
    // The 0 between the two sends is what lets an observer notice a repeat, as the id would
    // otherwise not change. No 0 comes before the first send because the id was 0 already.
    EXPECT_EQ(seen, (std::vector<int>{StartProcess, 0, StartProcess}));
    // Step<2> has no next hook, so nothing has taken the command.
    EXPECT_TRUE(mCommand.newCommand.GetValue());
}

// A screen switch goes through the message handshake too, but asks nothing of the
// operator: a job typed while the panel has not yet followed it is kept.
TEST_F(EngineTest, ACommandSentWhileTheCycleSwitchesTheScreenIsKept)
{
    mStatus = new NCycleStatus();
    auto* first = new Step<1>(mStatus);
    first->execute = [](Script& self) {
        NCycleMessage screen;
        screen.type.SetValue(NCycleMessage::MSG_TYPE_SHOW_SCREEN);
        screen.intValueA.SetValue(1);
        self.SendCycleMessage(screen);
    };
    first->next = [this](NCycleCommand*) -> NCycleState* { return Make<2>(); };
    mCycle = std::make_unique<NCycle>("TestCycle", first, mStatus, &mCommand);
    // A page that has not got round to the switch yet.
    struct SlowPage : NObserver
    {
        // Doing nothing is the point: the page counts as an observer, so the message is accepted,
        // but its state stays at shown until the test changes it.
        void UpdateObserver(NObservable*, void*) override {}
    } page;
    NCycleMessage& shared = mCycle->GetMessage();
    shared.AddObserver(&page);
    mCycle->Resume();
    ASSERT_TRUE(Eventually([&] { return shared.state.GetValue() == NCycleMessage::MSG_STATE_SHOWN; }));

    EXPECT_TRUE(mCycle->SendCommand(DownloadJob, false));
    EXPECT_TRUE(mCommand.newCommand.GetValue());
    EXPECT_EQ(mCommand.commandId.GetValue(), DownloadJob);
    // The test plays the panel's part here and ends the wait of the state's SendCycleMessage.
    shared.state.SetValue(NCycleMessage::MSG_STATE_ANSWERED);
    ASSERT_TRUE(InState("Step<2>"));
    EXPECT_TRUE(mCommand.newCommand.GetValue());
    // The page is a local object and must be detached before it goes out of scope, as the cycle
    // lives on until TearDown.
    shared.RemoveObserver(&page);
}

TEST_F(EngineTest, ANoticeWaitsForTheStateToWaitForACommandAndIsShownOnce)
{
    mStatus = new NCycleStatus();
    auto* first = new Step<1>(mStatus);
    first->execute = [](Script& self) {
        NCycleMessage question;
        question.type.SetValue(NCycleMessage::MSG_TYPE_INPUT);
        question.buttons.SetValue(NCycleMessage::MSG_BUTTONS_YES_NO);
        question.text.SetValue("Go on?");
        self.SendCycleMessage(question);
    };
    // Unlike a hook that moves on at once, this one keeps the state waiting for a command, which
    // is the moment the notice is meant for.
    first->next = [this](NCycleCommand* command) -> NCycleState* {
        if (!command->newCommand.GetValue())
            return nullptr;
        command->newCommand.SetValue(false);
        return Make<2>();
    };
    mCycle = std::make_unique<NCycle>("TestCycle", first, mStatus, &mCommand);
    mPanel = std::make_unique<CyclePanel>(mCycle->GetMessage());
    mCycle->Resume();
    ASSERT_TRUE(mPanel->WaitForQuestion());

    // Posted from another thread while the state's own question waits: that question
    // keeps the panel until it is answered.
    std::thread([this] { mCycle->PostNotice("The disk is full."); }).join();
    // That something does not appear can only be checked after some time; the pause gives a notice
    // shown too early the chance to turn up.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(mPanel->Questions(), std::vector<std::string>{"Go on?"});
    mPanel->Answer(NCycleMessage::RES_YES);

    // The count must reach 2 before the next answer, so that OK goes to the notice and not to the
    // first question.
    ASSERT_TRUE(Eventually([&] { return mPanel->Questions().size() == 2; }));
    ASSERT_TRUE(mPanel->WaitForQuestion());
    const CyclePanel::Shown notice = mPanel->Messages().back();
    EXPECT_EQ(notice.text, "The disk is full.");
    EXPECT_EQ(notice.type, NCycleMessage::MSG_TYPE_ERROR);
    EXPECT_EQ(notice.buttons, NCycleMessage::MSG_BUTTONS_OK);
    mPanel->Answer(NCycleMessage::RES_OK);

    // The state still takes its command, and the notice is not shown again.
    mCycle->SendCommand(DownloadJob, false);
    ASSERT_TRUE(InState("Step<2>"));
    // Still two after the state change: the state's question and the notice, each shown once.
    EXPECT_EQ(mPanel->Questions().size(), 2u);
}

} // namespace
