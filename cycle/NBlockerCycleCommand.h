#pragma once

#include "NCycleCommand.h"

class NPartCommand;

// The blocker's command: also carries the part command that the diagnostics
// screen asks the cycle to run.
class NBlockerCycleCommand : public NCycleCommand
{
public:
    NBlockerCycleCommand();
    ~NBlockerCycleCommand() override;

    // Not owned; set by the panel bridge before it hands over ExecutePartCommand.
    NPartCommand* mPartCommand;
};
