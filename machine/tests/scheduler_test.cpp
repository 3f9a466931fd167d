/*
 * Queues tasks on a scheduler and checks what became of them: run order, exceptions, tasks held
 * back, and the stop of a machine's commands. Nothing runs before Resume(), so a test can fill the
 * queue first and know its state. Tasks are handed over as raw pointers and deleted by the
 * scheduler, so they leave their results in a record or fixture that outlives it. The tests wait
 * for such a result, or for the scheduler's destructor, before they compare.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "MachineTestSupport.h"
#include "NScheduler.h"
#include "NSchedulerTask.h"
#include "NSchedulerTask_STOP_MACHINE.h"
#include "TestPart.h"

using namespace vqxtest;

namespace
{
// Records that it ran and that it was deleted.
class RecordingTask : public NSchedulerTask
{
public:
    // Written by the tasks and read by the test. mDeleted is atomic so that it can be polled; mRan
    // is read without mLock, which holds because the tests look at it after the awaited deletions
    // or after the scheduler has gone.
    struct Record
    {
        std::mutex mLock;
        std::vector<std::string> mRan;
        std::atomic<int> mDeleted{0};
    };

    RecordingTask(const std::string& name, Record& record, bool shouldExecute = true)
        : NSchedulerTask(name), mRecord(record), mShouldExecute(shouldExecute)
    {
    }
    ~RecordingTask() override { ++mRecord.mDeleted; }

    void Execute() override
    {
        std::lock_guard<std::mutex> lock(mRecord.mLock);
        mRecord.mRan.push_back(GetName());
    }
    bool ShouldExecute() const override { return mShouldExecute; }

private:
    Record& mRecord;
    bool mShouldExecute;
};

class ThrowingTask : public RecordingTask
{
public:
    ThrowingTask(Record& record, bool systemError) : RecordingTask("throws", record), mSystemError(systemError) {}
    // Throws without calling the base Execute(), so the name does not reach mRan; the inherited
    // destructor still counts the deletion.
    void Execute() override
    {
        if (mSystemError)
            throw std::runtime_error("bad alloc");
        throw NUtils::NWException("x");
    }

private:
    bool mSystemError;
};

TEST(SchedulerTest, TasksRunInTheOrderAddedAndGoInThePassTheyRanIn)
{
    RecordingTask::Record record;
    NScheduler scheduler;
    auto* first = new RecordingTask("first", record);
    auto* second = new RecordingTask("second", record);
    scheduler.AddTask(first);
    scheduler.AddTask(second);
    EXPECT_TRUE(scheduler.IsWaiting(first));
    scheduler.Resume();

    EXPECT_TRUE(scheduler.WaitForTask(second, 500, 10));
    // A task pushes its name before its destructor counts, so a count of 2 means both names are
    // in.
    EXPECT_TRUE(WaitFor([&] { return record.mDeleted == 2; }));
    EXPECT_EQ(record.mRan, (std::vector<std::string>{"first", "second"}));
}

TEST(SchedulerTest, AFailingTaskIsLoggedAndCountsAsDone)
{
    RecordingTask::Record record;
    NScheduler scheduler;
    scheduler.AddTask(new ThrowingTask(record, false));
    scheduler.AddTask(new ThrowingTask(record, true));
    scheduler.AddTask(new RecordingTask("after", record));
    scheduler.Resume();

    EXPECT_TRUE(WaitFor([&] { return record.mDeleted == 3; }));
    EXPECT_EQ(record.mRan, (std::vector<std::string>{"after"}));
    // The NWException is logged with its own text, the runtime_error as a general system error.
    EXPECT_TRUE(MachineLogHas("Scheduler: Error: x"));
    EXPECT_TRUE(MachineLogHas("Scheduler: System Error."));
}

TEST(SchedulerTest, ATaskThatShouldNotRunStaysQueuedUntilTheSchedulerGoes)
{
    // Declared outside the block because the held tasks are deleted when the scheduler goes and
    // still count here.
    RecordingTask::Record record;
    {
        NScheduler scheduler;
        auto* held = new RecordingTask("held", record, false);
        scheduler.AddTask(held);
        scheduler.AddTask(new RecordingTask("other", record, false));
        scheduler.AddTask(new RecordingTask("third", record, false));
        scheduler.Resume();
        EXPECT_FALSE(scheduler.WaitForTask(held, 10, 20));
        EXPECT_TRUE(scheduler.IsWaiting(held));
    }
    EXPECT_TRUE(record.mRan.empty());
    // No wait here: the scheduler's destructor must have deleted the three tasks by the time it
    // returns.
    EXPECT_EQ(record.mDeleted, 3);
}

class StopMachineTest : public testing::Test
{
protected:
    StopMachineTest()
    {
        for (TestPart* part : {&mFirst, &mSecond})
        {
            auto* command = new TestCommand(part, 20000);
            part->InstallCommand(command, &part->mReached);
            // Same order as mParts: index 0 is the command of mFirst, index 1 that of mSecond.
            mCommands.push_back(command);
        }
    }

    TestPart mFirst;
    TestPart mSecond;
    std::vector<TestCommand*> mCommands;
    std::vector<NPart*> mParts{&mFirst, &mSecond};
    std::atomic<int> mStopState{NSchedulerTask_STOP_MACHINE::STOP_NONE};
    NLogSource mLogSource{"NMachineParts"};
};

TEST_F(StopMachineTest, StopsEveryCommandOfEveryPartAndReportsCompletion)
{
    NScheduler scheduler;
    scheduler.Resume();
    mCommands[1]->Do(false);

    auto* task = new NSchedulerTask_STOP_MACHINE(mParts, mStopState, mLogSource, nullptr);
    scheduler.AddTask(task);
    EXPECT_TRUE(scheduler.WaitForTask(task, 50, 100));
    EXPECT_EQ(mStopState, NSchedulerTask_STOP_MACHINE::STOP_COMPLETED);
    for (TestCommand* command : mCommands)
    {
        EXPECT_TRUE(command->IsStopRequested());
        // The stop clears mCanDo on the idle command as well as on the running one.
        EXPECT_FALSE(command->mCanDo.GetValue());
    }
    // Only the running command had an action to end.
    EXPECT_EQ(mCommands[0]->mStopped, 0);
    EXPECT_EQ(mCommands[1]->mStopped, 1);
    EXPECT_FALSE(mCommands[1]->mRunning.GetValue());
    EXPECT_TRUE(MachineLogHas("NMachineParts: Stop completed"));
}

TEST_F(StopMachineTest, AStopNotRunWithinTheWaitIsReportedAsNotDone)
{
    // The thread has not started: the stop cannot run yet.
    NScheduler scheduler;
    auto* task = new NSchedulerTask_STOP_MACHINE(mParts, mStopState, mLogSource, nullptr);
    scheduler.AddTask(task);
    EXPECT_FALSE(scheduler.WaitForTask(task, 5, 10));
    EXPECT_EQ(mStopState, NSchedulerTask_STOP_MACHINE::STOP_NONE);
    EXPECT_FALSE(mCommands[0]->IsStopRequested());

    // It stays queued and runs once the scheduler does.
    scheduler.Resume();
    // A wait that timed out does not use up the task: the same pointer can be waited for again.
    EXPECT_TRUE(scheduler.WaitForTask(task, 50, 100));
    EXPECT_EQ(mStopState, NSchedulerTask_STOP_MACHINE::STOP_COMPLETED);
}
} // namespace
