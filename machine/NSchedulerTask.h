#pragma once

#include <atomic>
#include <string>

// A machine-wide job that the scheduler runs on its own thread, away from the
// thread that asks for it.
class NSchedulerTask
{
public:
    explicit NSchedulerTask(std::string name);
    virtual ~NSchedulerTask();

    NSchedulerTask(const NSchedulerTask&) = delete;
    NSchedulerTask& operator=(const NSchedulerTask&) = delete;

    virtual void Execute() = 0;
    // Asked on every pass; a task that answers false stays queued.
    virtual bool ShouldExecute() const;

    const std::string& GetName() const { return mName; }
    // Set by the scheduler once Execute has returned or failed.
    bool IsDone() const { return mDone; }
    void SetDone() { mDone = true; }

private:
    std::string mName;
    std::atomic<bool> mDone;
};
