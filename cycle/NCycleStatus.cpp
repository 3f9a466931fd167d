/*
 * Gives each status value its start value and name, then registers part of them with the "status"
 * group. A fresh status has no request pending, no cycle running, and may be started or resumed
 * but not stopped.
 */
#include "NCycleStatus.h"

#include <climits>

NCycleStatus::NCycleStatus() : mGroup("status", nullptr, 0)
{
    CycleState.Init("", "CycleState");
    StateInfo.Init("", "StateInfo");
    EstimatedCycleTime.Init(0, 0, INT_MAX, "EstimatedCycleTime");
    LastEstimate.Init(0, 0, INT_MAX, "LastEstimate");
    ElapsedTime.Init(0, 0, INT_MAX, "ElapsedTime");
    CanBeStopped.Init(false, "CanBeStopped");
    CanBeResumed.Init(true, "CanBeResumed");
    CanBeStarted.Init(true, "CanBeStarted");
    PauseModeActive.Init(false, "PauseModeActive");
    ShowPauseBtn.Init(false, "ShowPauseBtn");
    CycleControlErrorText.Init("", "CycleControlErrorText");
    ExitRequested.Init(false, "ExitRequested");
    StopRequested.Init(false, "StopRequested");
    ResumeRequested.Init(false, "ResumeRequested");
    CycleRunning.Init(false, "CycleRunning");

    // The group receives addresses of members, so these must stay in place while it is used.
    // Values not added here, such as ElapsedTime, are outside the group.
    mGroup.Add(&CycleState);
    mGroup.Add(&ExitRequested);
    mGroup.Add(&StopRequested);
    mGroup.Add(&ResumeRequested);
    mGroup.Add(&CycleRunning);
    mGroup.Add(&StateInfo);
    mGroup.Add(&EstimatedCycleTime);
}

NCycleStatus::~NCycleStatus() = default;
