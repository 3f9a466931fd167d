#pragma once

#include <atomic>
#include <list>

#include "NLogSource.h"
#include "NSemaphore.h"
#include "NThread.h"

class NSchedulerTask;

// The machine's task thread: runs queued tasks in queue order, one pass every
// 10 ms, and deletes each task in the pass in which it ran. The queue lock is held
// while tasks run, so a task that blocks holds up every requester.
class NScheduler : public NThread
{
public:
    // Created suspended; the owner resumes it.
    NScheduler();
    // Deletes every queued task, run or not, and waits for the thread's end before
    // the queue and its lock go.
    ~NScheduler() override;

    void Execute() override;

    // Takes ownership; the task runs in the next pass.
    void AddTask(NSchedulerTask* task);
    // True while the task is queued and has not run. A task no longer queued has
    // run and been deleted: the requester must not touch it then.
    bool IsWaiting(const NSchedulerTask* task);
    // Looks up to `looks` times, pausing `pauseMs` after each look that finds the
    // task still waiting, then once more. True once the task has run; false when it
    // is still waiting, in which case it stays queued and runs later.
    bool WaitForTask(const NSchedulerTask* task, int looks, int pauseMs);
    // Takes a task that has not run out of the queue and deletes it: true when it
    // did, false when the task has run (or runs) meanwhile. Tasks run under the
    // queue lock, so a withdrawn task never runs.
    bool Withdraw(const NSchedulerTask* task);
    // Runs one task; whatever it raises is logged and the task counts as done.
    void TryToExecuteTask(NSchedulerTask* task);

private:
    std::list<NSchedulerTask*> mQueue;
    NSemaphore mQueueLock;
    NLogSource mLogSource;
    std::atomic<bool> mStop;
};
