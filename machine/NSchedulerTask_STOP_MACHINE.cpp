/*
 * Stops the parts one after another on the scheduler thread and reports progress through a state
 * shared with the parts container.
 */
#include "NSchedulerTask_STOP_MACHINE.h"

#include "NLog.h"
#include "NPart.h"
#include "NPartCommand.h"

NSchedulerTask_STOP_MACHINE::NSchedulerTask_STOP_MACHINE(const std::vector<NPart*>& parts, std::atomic<int>& stopState,
                                                         const NLogSource& logSource, NUtils::NWException* cause)
    : NSchedulerTask("STOP_MACHINE"), mParts(parts), mStopState(stopState), mLogSource(logSource), mCause(cause)
{
}

void NSchedulerTask_STOP_MACHINE::Execute()
{
    mStopState = STOP_REQUESTED;
    NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_DETAIL, "Stop requested");
    for (NPart* part : mParts)
    {
        // All commands of a part are stopped before its hardware, so a later Do on them already
        // fails when StopHardware runs.
        for (NPartCommand* command : part->GetCommands())
            command->Stop(mCause);
        part->StopHardware();
    }
    NLog::Log(&mLogSource, NLog::LOG_MACHINE, NLog::LOG_DETAIL, "Stop completed");
    mStopState = STOP_COMPLETED;
}
