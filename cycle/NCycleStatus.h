#pragma once

#include "NBoolParam.h"
#include "NIntParam.h"
#include "NParamGroup.h"
#include "NStringParam.h"

// The generic cycle status, group "status": the running state's name, the exit,
// stop and resume requests and the progress text. Pages and the panel bridge
// observe it; the cycle thread polls the requests.
class NCycleStatus
{
public:
    NCycleStatus();
    virtual ~NCycleStatus();

    NCycleStatus(const NCycleStatus&) = delete;
    NCycleStatus& operator=(const NCycleStatus&) = delete;

    NUtils::NParamGroup mGroup;

    // Name of the running state; "" once the cycle has ended.
    NStringParam CycleState;
    // The last text of a message without buttons.
    NStringParam StateInfo;
    NIntParam EstimatedCycleTime;
    NIntParam LastEstimate;
    NIntParam ElapsedTime;
    NBoolParam CanBeStopped;
    NBoolParam CanBeResumed;
    NBoolParam CanBeStarted;
    NBoolParam PauseModeActive;
    NBoolParam ShowPauseBtn;
    NStringParam CycleControlErrorText;
    NBoolParam ExitRequested;
    NBoolParam StopRequested;
    NBoolParam ResumeRequested;
    NBoolParam CycleRunning;
};
