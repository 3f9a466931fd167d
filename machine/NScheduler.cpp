/*
 * Works through a queue of owned tasks on its own thread. Requesters add, poll and withdraw tasks
 * by pointer under the same lock that is held while tasks run, so they find a task either waiting
 * or done, not halfway through. The done flag set after a run marks the task for deletion.
 */
#include "NScheduler.h"

#include <chrono>
#include <thread>

#include "NLog.h"
#include "NSchedulerTask.h"
#include "NSemaphoreLock.h"
#include "NWException.h"
#include "NWTranslator.h"

NScheduler::NScheduler()
    : NThread(this, 1, "NPartCommandProcessor"), mQueueLock("SCHEDULER", 1, 1), mLogSource("Scheduler"), mStop(false)
{
}

NScheduler::~NScheduler()
{
    // Raised before the lock is taken, so the loop ends after its current pass; a task already
    // running finishes first.
    mStop = true;
    {
        NSemaphoreLock lock(mQueueLock);
        for (NSchedulerTask* task : mQueue)
            delete task;
        mQueue.clear();
    }
    // The thread uses the queue and its lock until its loop ends.
    if (IsResumed())
    {
        WaitUntilEnded();
    }
}

void NScheduler::Execute()
{
    NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_DEBUG, "started");
    while (!mStop)
    {
        {
            NSemaphoreLock lock(mQueueLock);
            for (NSchedulerTask* task : mQueue)
            {
                if (task->ShouldExecute())
                    TryToExecuteTask(task);
            }
        }
        {
            // The lock was free for a moment, so a requester can meet a done task still queued;
            // IsWaiting and Withdraw test the flag for that reason.
            NSemaphoreLock lock(mQueueLock);
            for (auto it = mQueue.begin(); it != mQueue.end();)
            {
                if ((*it)->IsDone())
                {
                    delete *it;
                    it = mQueue.erase(it);
                }
                else
                {
                    ++it;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_DEBUG, "ended");
}

void NScheduler::AddTask(NSchedulerTask* task)
{
    NSemaphoreLock lock(mQueueLock);
    mQueue.push_back(task);
}

bool NScheduler::IsWaiting(const NSchedulerTask* task)
{
    NSemaphoreLock lock(mQueueLock);
    for (const NSchedulerTask* queued : mQueue)
    {
        // Only addresses are compared, so a task already deleted is not dereferenced.
        if (queued == task)
            return !queued->IsDone();
    }
    return false;
}

bool NScheduler::WaitForTask(const NSchedulerTask* task, int looks, int pauseMs)
{
    // With 50 looks and a pause of 20, a task that stays queued gives false after at least 1000
    // ms.
    for (int i = 0; i < looks && IsWaiting(task); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    return !IsWaiting(task);
}

bool NScheduler::Withdraw(const NSchedulerTask* task)
{
    NSemaphoreLock lock(mQueueLock);
    for (auto it = mQueue.begin(); it != mQueue.end(); ++it)
    {
        if (*it == task)
        {
            if ((*it)->IsDone())
                return false;
            delete *it;
            mQueue.erase(it);
            return true;
        }
    }
    return false;
}

void NScheduler::TryToExecuteTask(NSchedulerTask* task)
{
    try
    {
        task->Execute();
    }
    catch (const NUtils::NWException& e)
    {
        NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_ERROR, "Error: %s",
                  e.GetStringTranslated(NUtils::NWTranslator::LANG_EN).c_str());
    }
    catch (...)
    {
        NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_ERROR, "System Error.");
    }
    // Reached after a failure too, so a task that throws is removed in this pass instead of
    // running again.
    task->SetDone();
}
