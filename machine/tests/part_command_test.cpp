/*
 * Checks how a command of a machine part is started, waited for, stopped and refused, and how a
 * part stops its hardware and resets its error. The fixture ties one command to the part's
 * end-state parameter; a test starts it with Do, and a helper thread sets the end state or calls
 * Stop while Do(true) is blocked. Counters in the command then show which steps were run. A hook
 * has to be installed before Do, and a helper thread must be joined before the objects it uses are
 * gone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "MachineTestSupport.h"
#include "NCycleStopException.h"
#include "NMachineInitException.h"
#include "NThread.h"
#include "TestPart.h"

using namespace vqxtest;
using namespace std::chrono_literals;

namespace
{
using Strings = std::vector<std::string>;

// A test part with one command installed as every part installs its commands:
// it runs even when done and follows the part's end-state parameter.
class PartCommandTest : public testing::Test
{
protected:
    PartCommandTest() : mCommand(new TestCommand(&mPart)) { mPart.InstallCommand(mCommand, &mPart.mReached); }

    // Destroying a thread that was not joined ends the whole program, and these threads still use
    // the part and the command. JoinLater empties the list, so a test may call it earlier without
    // joining twice.
    ~PartCommandTest() override { JoinLater(); }

    void JoinLater()
    {
        for (std::thread& thread : mLater)
            thread.join();
        mLater.clear();
    }

    std::uint64_t Elapsed(std::uint64_t since) const { return NThread::GetTickMs() - since; }

    // Runs the action on a thread of its own once the command has started its
    // first execution.
    void OnFirstExecution(std::chrono::milliseconds delay, std::function<void()> action)
    {
        // The flag lives inside the stored function, so a later execution of the same command
        // starts no second thread. The stop test depends on this when it runs its command again.
        mCommand->mOnExecute = [this, delay, action, fired = false]() mutable {
            if (fired)
                return;
            fired = true;
            mLater.emplace_back([delay, action] {
                std::this_thread::sleep_for(delay);
                action();
            });
        };
    }

    // Runs Do(true) and returns the exception it raised.
    NUtils::NWException DoAndCatch()
    {
        try
        {
            mCommand->Do(true);
        }
        catch (const NUtils::NWException& e)
        {
            return e;
        }
        ADD_FAILURE() << "Do did not fail";
        return NUtils::NWException();
    }

    // Declared before the command, which receives the part's address while the fixture is being
    // constructed.
    TestPart mPart;
    TestCommand* mCommand;
    std::vector<std::thread> mLater;
};

TEST_F(PartCommandTest, EndStateNeverReachedFailsWithTheThreeIdsAndStopsTheAction)
{
    const std::uint64_t start = NThread::GetTickMs();
    const NUtils::NWException error = DoAndCatch();
    // The chain reads from the outermost message to the cause: the command failed, because its
    // wait timed out, because the end state was not reached.
    EXPECT_EQ(IdChain(error), (Strings{"ERROR_MOVE", "TIMEOUT_MOVE", "ERR_NOT_MOVED"}));
    EXPECT_GE(Elapsed(start), 300u);
    EXPECT_EQ(mCommand->mExecuted, 1);
    // The action the command gave up on is ended before the failure is reported.
    EXPECT_EQ(mCommand->mStopped, 1);
    EXPECT_FALSE(mCommand->mRunning.GetValue());
    EXPECT_FALSE(mCommand->mDone.GetValue());
    EXPECT_TRUE(MachineLogHas("Error while executing: <Move> with error"));
}

TEST_F(PartCommandTest, ReachingTheEndStateEndsTheWait)
{
    // With a timeout of 10 seconds, finishing in under 5 can only be due to the end state, not to
    // the wait running out.
    mCommand->mTimeoutMs = 10000;
    OnFirstExecution(20ms, [this] { mPart.mReached.SetValue(true); });
    const std::uint64_t start = NThread::GetTickMs();
    mCommand->Do(true);
    EXPECT_LT(Elapsed(start), 5000u);
    EXPECT_TRUE(mCommand->mDone.GetValue());
    EXPECT_FALSE(mCommand->mRunning.GetValue());
    EXPECT_EQ(mCommand->mPostExecuted, 1);
}

TEST_F(PartCommandTest, DoWithoutWaitRunsUntilThePartReportsTheEndState)
{
    mCommand->Do(false);
    EXPECT_TRUE(mCommand->mRunning.GetValue());
    EXPECT_FALSE(mCommand->mCanDo.GetValue());

    // A second Do while it runs is refused, and clears the running state.
    const NUtils::NWException error = DoAndCatch();
    // No timeout message stands between the two, as the refusal comes before any waiting. Because
    // it also clears the running state, the next Do is accepted.
    EXPECT_EQ(IdChain(error), (Strings{"ERROR_MOVE", "ERR_RUNNING"}));
    EXPECT_FALSE(mCommand->mRunning.GetValue());

    mCommand->Do(false);
    mPart.mReached.SetValue(true);
    EXPECT_FALSE(mCommand->mRunning.GetValue());
    EXPECT_TRUE(mCommand->mDone.GetValue());
    EXPECT_TRUE(mCommand->mCanDo.GetValue());
}

TEST_F(PartCommandTest, StopWithoutCauseEndsAWaitWithTheCycleStopUntilCleared)
{
    mCommand->mTimeoutMs = 20000;
    OnFirstExecution(50ms, [this] { mCommand->Stop(nullptr); });
    const std::uint64_t start = NThread::GetTickMs();
    EXPECT_THROW(mCommand->Do(true), NCycleStopException);
    EXPECT_LT(Elapsed(start), 10000u);
    EXPECT_FALSE(mCommand->mRunning.GetValue());
    EXPECT_GE(mCommand->mStopped, 1);

    // Refused at once until the stop is cleared, even with the end state reached.
    mPart.mReached.SetValue(true);
    // The stop request outlasts the Do it ended. The count stays at 1, so the refusal comes before
    // the action is started.
    EXPECT_THROW(mCommand->Do(true), NCycleStopException);
    EXPECT_FALSE(mCommand->mCanDo.GetValue());
    EXPECT_EQ(mCommand->mExecuted, 1);

    mCommand->ClearStopRequest();
    EXPECT_TRUE(mCommand->mCanDo.GetValue());
    mCommand->Do(true);
    EXPECT_EQ(mCommand->mExecuted, 2);
}

TEST_F(PartCommandTest, StopWithACauseFailsWithTheMachineErrorAboveTheCause)
{
    // The helper thread only refers to this local object, which therefore has to outlive it. Its
    // plain text has no ID, hence NON_TRANSLATED_ERROR at the end of the chain.
    NUtils::NWException cause("motor driver fault");
    mCommand->mTimeoutMs = 20000;
    OnFirstExecution(50ms, [this, &cause] { mCommand->Stop(&cause); });
    const NUtils::NWException error = DoAndCatch();
    EXPECT_EQ(IdChain(error), (Strings{"ERROR_MOVE", "TIMEOUT_MOVE", "ERR_MACHINE_EXCEPTION", "NON_TRANSLATED_ERROR"}));
    EXPECT_NE(error.ToString().find("motor driver fault"), std::string::npos);
    EXPECT_GE(mCommand->mStopped, 1);
    // The cause is not the command's: the thread that stopped with it ends first.
    JoinLater();
}

TEST_F(PartCommandTest, AStopOutsideARunLeavesTheActionAlone)
{
    mCommand->Stop(nullptr);
    EXPECT_EQ(mCommand->mStopped, 0);
    // The action is left alone, yet the request is remembered.
    EXPECT_TRUE(mCommand->IsStopRequested());
}

TEST_F(PartCommandTest, ADoneCommandRunsAgainOnlyWhenAskedTo)
{
    mPart.mReached.SetValue(true);
    mCommand->Do(true);
    EXPECT_EQ(mCommand->mExecuted, 1);

    mCommand->SetRunEvenIfDone(false);
    mCommand->Update();
    EXPECT_FALSE(mCommand->mCanDo.GetValue());
    // Returns normally without executing: having nothing to do is logged, not raised as an error.
    // SetForce below overrides this even though the command is still done.
    mCommand->Do(true);
    EXPECT_EQ(mCommand->mExecuted, 1);
    EXPECT_TRUE(MachineLogHas("Nothing to do for: <Move>"));

    mCommand->SetForce(true);
    mCommand->Do(true);
    EXPECT_EQ(mCommand->mExecuted, 2);
}

TEST_F(PartCommandTest, AnInitRequestPassesUnchanged)
{
    mCommand->mOnInit = [] { throw NMachineInitException(NUtils::NWStringID(&TestPartOwner(), "ERR_NOT_MOVED")); };
    try
    {
        mCommand->Do(true);
        ADD_FAILURE() << "Do did not fail";
    }
    catch (const NMachineInitException& e)
    {
        // The chain holds the thrown ID alone: this exception type gets no command message put
        // above it, so a caller can catch it by its type.
        EXPECT_EQ(IdChain(e), (Strings{"ERR_NOT_MOVED"}));
    }
    EXPECT_EQ(mCommand->mExecuted, 0);
}

TEST_F(PartCommandTest, APowerLineThatIsOffForbidsTheCommand)
{
    NBoolParam power;
    power.Init(false, "power");
    mCommand->SetPowerParam(&power);
    mCommand->SetCheckPower(true);
    mCommand->Update();
    EXPECT_FALSE(mCommand->mCanDo.GetValue());
    power.SetValue(true);
    // No Update is called after the power changes, so the command must follow the parameter by
    // itself.
    EXPECT_TRUE(mCommand->mCanDo.GetValue());
    // The parameter is a local that ends before the fixture's command does, so it is detached
    // first.
    mCommand->SetPowerParam(nullptr);
}

TEST(PartTest, SimulationFollowsTheRevisionText)
{
    // The first three letters decide, with case respected: "Sim" is enough, "Si" is too short and
    // "sim" does not match.
    const std::vector<std::pair<std::string, bool>> cases = {{"Simulated", true}, {"Sim", true}, {"A", false},
                                                             {"Si", false},       {"", false},   {"sim", false}};
    for (const auto& c : cases)
        EXPECT_EQ(TestPart(c.first).IsInSimulation(), c.second) << c.first;
}

TEST(PartTest, StopHardwareRunsOnlyTheHardwareStops)
{
    TestPart part;
    auto* plain = new TestCommand(&part);
    auto* hardwareStop = new TestCommand(&part);
    hardwareStop->SetHardwareStop(true);
    hardwareStop->mOnExecute = [] { throw NUtils::NWException("brake failed"); };
    auto* second = new TestCommand(&part);
    second->SetHardwareStop(true);
    part.AddCommand(plain, true);
    part.AddCommand(hardwareStop, false);
    part.AddCommand(second, true);
    // The flag given to AddCommand decides whether a command is listed, not whether it runs: the
    // failing stop was added with false and is still executed below.
    EXPECT_EQ(part.GetListedCommands().size(), 2u);

    part.StopHardware();
    EXPECT_EQ(plain->mExecuted, 0);
    EXPECT_EQ(hardwareStop->mExecuted, 1);
    EXPECT_EQ(hardwareStop->mPostExecuted, 0);
    // A failing stop does not keep the next one from running.
    EXPECT_EQ(second->mExecuted, 1);
    EXPECT_EQ(second->mPostExecuted, 1);
    EXPECT_TRUE(MachineLogHas("Error while stopping with using command <Move>: Error = brake failed"));
}

TEST(PartTest, ClearErrorResetsTheErrorState)
{
    TestPart part;
    EXPECT_EQ(part.GetLastError().GetMessage().GetId().GetId(), "ERR_MACHINE_EXCEPTION");
    part.mHasError.SetValue(true);
    part.ClearError();
    EXPECT_FALSE(part.mHasError.GetValue());
    // Clearing does not bring back the error a new part starts with; it puts UNKNOWN_ERROR in its
    // place.
    EXPECT_EQ(part.GetLastError().GetMessage().GetId().GetId(), "UNKNOWN_ERROR");
}
} // namespace
