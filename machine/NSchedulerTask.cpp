/*
 * Gives tasks their default readiness: run in the next pass.
 */
#include "NSchedulerTask.h"

NSchedulerTask::NSchedulerTask(std::string name) : mName(std::move(name)), mDone(false) {}

NSchedulerTask::~NSchedulerTask() = default;

bool NSchedulerTask::ShouldExecute() const
{
    return true;
}
