#pragma once

#include <atomic>
#include <vector>

#include "NLogSource.h"
#include "NSchedulerTask.h"
#include "NWException.h"

class NPart;

// The machine stop: stops every command and the hardware of every part. The stop
// state reads 1 while it runs and 2 once every part has stopped; a failure on the
// way leaves it at 1.
class NSchedulerTask_STOP_MACHINE : public NSchedulerTask
{
public:
    enum STOP_STATE
    {
        STOP_NONE = 0,
        STOP_REQUESTED = 1,
        STOP_COMPLETED = 2
    };

    // The parts, the stop state and the log source are the parts container's and
    // outlive the task; the cause (not owned, may be null) goes to every command.
    NSchedulerTask_STOP_MACHINE(const std::vector<NPart*>& parts, std::atomic<int>& stopState,
                                const NLogSource& logSource, NUtils::NWException* cause);

    void Execute() override;

private:
    const std::vector<NPart*>& mParts;
    std::atomic<int>& mStopState;
    const NLogSource& mLogSource;
    NUtils::NWException* mCause;
};
