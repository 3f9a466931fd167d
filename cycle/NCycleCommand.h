#pragma once

#include "NBoolParam.h"
#include "NDoubleParam.h"
#include "NIntParam.h"
#include "NParamGroup.h"
#include "NStringParam.h"

// Ids of the commands the panel hands the cycle ("commandId").
enum CYCLE_COMMANDS
{
    ShowScreen = 0,
    DownloadJob = 1,
    StartProcess = 3,
    StopProcess = 4,
    RunDiagnostics = 5,
    StartCalibration = 6,
    CleanPolsihWheel = 8,
    MachineSetup = 9,
    ExecutePartCommand = 10
};

// Screen ids of a ShowScreen command and of a screen-switch message.
enum ScreenType
{
    SCREEN_PRODUCTION = 1,
    SCREEN_CYCLE_READY = 2,
    SCREEN_TOOL = 3,
    SCREEN_CALIBRATION = 4,
    SCREEN_DIAGNOSTIC = 5,
    SCREEN_MAINTENANCE = 6,
    SCREEN_HOME = 7,
    SCREEN_CYCLE_MESSAGE = 8
};

// What the operator asks of the cycle, group "command". The caller fills the
// parameters, then the cycle's SendCommand raises "newCommand"; a state takes the
// command in its next-state decision and clears the flag.
class NCycleCommand
{
public:
    NCycleCommand();
    virtual ~NCycleCommand();

    NCycleCommand(const NCycleCommand&) = delete;
    NCycleCommand& operator=(const NCycleCommand&) = delete;

    NUtils::NParamGroup mGroup;

    NIntParam commandId;
    NIntParam intParameterA;
    NIntParam intParameterB;
    NIntParam intParameterC;
    NDoubleParam doubleParameterA;
    NDoubleParam doubleParameterB;
    NDoubleParam doubleParameterC;
    NStringParam stringParameterA;
    NBoolParam newCommand;
};
